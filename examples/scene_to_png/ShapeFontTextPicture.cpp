// shape_font_text.png: text in a shape font drawn through the renderable
// generator facade as line lists of pen strokes. The host writes a small
// compiled shape font of its own ("strokes.shx": H, O, T, E, L and space)
// into a temporary directory that the text settings search; three lines show
// it upright, slanted by 20 degrees and at half width.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Example.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/nodes/SingleTextNode.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Example
{
namespace
{
using namespace Vyx::Text;

// One entry of the font file. The number is the code of the character the shape draws, except for
// 0, whose entry carries the font's own name. The codes are written as they stand, so their
// closing 0 has to be in the table.
struct Shape
{
    uint32_t number;
    std::string name;
    std::vector<uint8_t> codes;
};

// A compiled shape font ("AutoCAD-86 shapes 1.0"), 8 units above the baseline.
std::vector<uint8_t> ShapeFont()
{
    const std::vector<Shape> shapes = {
        {0, "strokes", {8, 2, 0, 0}},
        {' ', "SPACE", {2, 0x60, 0}},
        {'H', "H", {1, 0x84, 2, 0x4C, 1, 0x40, 2, 0x44, 1, 0x8C, 2, 0x20, 0}},
        {'O', "O", {2, 8, 8, 4, 1, 10, 4, 0x00, 2, 8, 4, uint8_t(-4), 0}},
        {'T', "T", {2, 0x84, 1, 0x40, 2, 0x28, 1, 0x8C, 2, 0x40, 0}},
        {'E', "E", {1, 0x84, 0x40, 2, 0x4C, 0x48, 1, 0x30, 2, 0x4C, 0x38, 1, 0x40, 2, 0x20, 0}},
        {'L', "L", {1, 0x84, 2, 0x8C, 1, 0x40, 2, 0x20, 0}},
    };
    std::vector<uint8_t> b;
    // Two bytes, low byte first, whatever the host's byte order: 255 is written as FF 00.
    auto u16 = [&](uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    // The loop stops at the literal's terminating zero, which is not written, so the last byte of
    // the signature is 1A.
    for (const char* s = "AutoCAD-86 shapes 1.0\r\n\x1A"; *s; ++s)
        b.push_back(uint8_t(*s));
    u16(0);
    u16(255);
    u16(uint32_t(shapes.size()));
    for (const Shape& s : shapes)
    {
        u16(s.number);
        // The length covers the name, its zero and the codes, just what the second loop writes for
        // this shape: H has 1 + 1 + 13 = 15 bytes. The index holds no offsets, so both loops must
        // keep the same order, and a length that disagrees would shift the start of the shapes
        // after it.
        u16(uint32_t(s.name.size() + 1 + s.codes.size()));
    }
    for (const Shape& s : shapes)
    {
        b.insert(b.end(), s.name.begin(), s.name.end());
        b.push_back(0);
        b.insert(b.end(), s.codes.begin(), s.codes.end());
    }
    return b;
}

// One run laid out by hand at (x, y), drawn from the facade's shape-font items.
int DrawLine(ADrawContext& dc, const char16_t* characters, float height, float width, float oblique,
             const vec4<float>& color, float x, float y)
{
    TextStyle style;
    style.IsSHX = true;
    style.Typeface = u"strokes";
    style.Height = height;
    style.Width = width;
    style.ObliqueAngle = oblique;
    style.Color = color;
    // The node owns the text it draws.
    Objects::AutoPtr<SingleTextNode> node = Objects::MakeShared<SingleTextNode>();
    auto* text = new SingleFullText();
    node->InternalRepresentation(text);
    text->DefaultTextStyleKey(TextStyleCache::Instance()->Key(style));
    auto* run = new ATextRun();
    run->SetText(characters, int(std::u16string(characters).size()));
    text->SetTextRun(run);
    ATextRunMetrics* m = run->CreateTextRunMetrics(text->DefaultTextStyleKey());
    // The steps run in this order and stop at the first that fails. The line then counts 0 items,
    // which lowers the total that DrawShapeFontText tests.
    if (!m || m->AcquireIndices() != 1 || m->CalculateMetrics(false, false, false) != 1 ||
        !m->CalculateExtents(0.0f, 0.0f, false, false))
        return 0;
    m->OutlineOffset(vec2<float>{x, y});
    RenderableGeneratorFacade facade(dc, node.Get());
    facade.Initialize(0);
    LodRenderableTextRun glyphs, shapes;
    facade.GenerateRenderable(text, 0, 0, 1.0f, &glyphs, &shapes);
    int items = 0;
    // The shape-font items alone are drawn and counted. Whatever lands in glyphs is left out, so a
    // typeface that came out as an ordinary font would add nothing to the total.
    if (shapes.Runs)
        for (auto& entry : *shapes.Runs)
            for (int i = 0; i < entry->Items.Count(); ++i, ++items)
                entry->Items[i]->Draw(dc);
    return items;
}
} // namespace

Outcome DrawShapeFontText(Host& host)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vyx_scene_to_png_shx";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::vector<uint8_t> font = ShapeFont();
    FILE* f = std::fopen((dir / "strokes.shx").string().c_str(), "wb");
    // A file that did not open and a short write both give false. The file is closed before the
    // result is tested, so its contents are complete on disk when the text system looks for the
    // font.
    const bool written = f && std::fwrite(font.data(), 1, font.size(), f) == font.size();
    if (f)
        std::fclose(f);
    if (!written)
        return {false, "the shape font could not be written"};

    VirtualDeviceGLCore* device = host.device;
    if (!TextSystem::Instance()->Initialize(device))
        return {false, "the text system did not start"};
    // This list belongs to the global text settings, so it is emptied to leave the new directory
    // as the only entry, and emptied again at the end. It must be filled before the first DrawLine
    // asks for the typeface.
    TextStringList& dirs = TextGlobalSetting::SHFontDirectories();
    dirs.Clear();
    const std::string d = dir.string();
    const std::u16string wide(d.begin(), d.end());
    dirs.Add(TextString(wide.c_str()));
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->Clear(eClearAll, white, 1.0f, 0);
    TextStates(*device, false);
    Objects::AutoPtr<ADrawContext> dc = Objects::MakeShared<ADrawContext>(device);
    Objects::AutoPtr<ARenderCamera> camera = PixelCamera(host);
    camera->Activate(*dc);
    // The origin is the middle of the picture, so this is 40 pixels in from the left edge: a width
    // of 640 gives -280.
    const float left = -float(host.width) / 2 + 40.0f;
    int items = 0;
    items += DrawLine(*dc, u"HOTEL TOLE", 64.0f, 1.0f, 0.0f, {0.1f, 0.1f, 0.5f, 1}, left, 110);
    items += DrawLine(*dc, u"HOTEL TOLE", 64.0f, 1.0f, 20.0f, {0.6f, 0.1f, 0.1f, 1}, left, -20);
    items += DrawLine(*dc, u"HOTEL TOLE", 64.0f, 0.5f, 0.0f, {0.1f, 0.4f, 0.1f, 1}, left, -150);
    // The result is kept here and tested after the teardown, so that a failed save still releases
    // the text system and removes the directory.
    const bool saved = SavePicture(host, "shape_font_text.png");
    camera = nullptr;
    dc = nullptr;
    dirs.Clear();
    TextSystem::Release();
    FontDeviceCache::Release();
    std::filesystem::remove_all(dir, error);
    if (!saved)
        return {false, "the picture could not be written"};
    // One item from each line is the least expected. A failed line gives 0, so with one item from
    // each of the other two the total of 2 is refused.
    if (items < 3)
        return {false, "the shape-font texts gave too few render items"};
    return {true, std::to_string(items) + " shape-font line lists"};
}

} // namespace Example
