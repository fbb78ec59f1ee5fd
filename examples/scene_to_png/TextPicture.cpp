// text.png: laid-out texts drawn through the renderable generator facade, one
// line per mode: texture text with a background and an underline, subpixel
// text, smooth (per-pixel curve coverage) text, and geometry text with an
// instance from the host's callback.

#include <memory>

#include "Example.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/nodes/SingleTextNode.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/styles/TextStyleCache.h"

namespace Example
{
namespace
{
using namespace Vyx::Text;

// The first three arguments go unused, so whatever node or effect asks, the answer is the same
// solid green.
bool HostInstance(ATextNode*, IRenderEffect*, const Objects::KString*, AVirtualDevice* device,
                  Objects::AutoPtr<EffectInstance>* instance)
{
    return SolidInto(*device, {0.1f, 0.5f, 0.2f}, instance);
}

// One row of the table in DrawText: what to write, how it looks and which mode draws it.
struct Line
{
    // Must end in a zero, because DrawLine measures the length from the string itself.
    const char16_t* text;
    float height;
    vec4<float> color, background;
    bool underline;
    // Two separate sets of bits: textFlags set up the facade once, renderFlags go along with each
    // generate call. The subpixel row differs from the texture row in renderFlags, the smooth and
    // geometry rows in textFlags.
    uint32_t textFlags, renderFlags;
    float x, y;
};

// Lays out one run by hand at (x, y) and draws what the facade makes of it.
int DrawLine(ADrawContext& dc, const Line& line)
{
    TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = line.height;
    style.Color = line.color;
    style.BackgroundColor = line.background;
    style.Underline = line.underline;
    // The node owns the text.
    Objects::AutoPtr<SingleTextNode> node(new SingleTextNode());
    auto* text = new SingleFullText();
    node->InternalRepresentation(text);
    // The text refers to its style by a key from the cache. It must be set before the metrics are
    // created below, since they are made for that same key.
    text->DefaultTextStyleKey(TextStyleCache::Instance()->Key(style));
    auto* run = new ATextRun();
    // The temporary string only counts the UTF-16 units without the final zero: 29 for "Texture
    // text from atlas pages".
    run->SetText(line.text, int(std::u16string(line.text).size()));
    text->SetTextRun(run);
    ATextRunMetrics* m = run->CreateTextRunMetrics(text->DefaultTextStyleKey());
    // The steps depend on this order, and the chain stops at the first that fails: glyph indices,
    // then metrics, then extents. The first two report success as 1, the last as true. A line that
    // fails here draws nothing and adds 0 to the count.
    if (!m || m->AcquireIndices() != 1 || m->CalculateMetrics(false, false, false) != 1 ||
        !m->CalculateExtents(0.0f, 0.0f, false, false))
        return 0;
    // The run was measured at the origin; this offset moves it to its place in the picture.
    m->OutlineOffset(vec2<float>{line.x, line.y});
    // Geometry text draws with the host's instance; the other modes with their own effects.
    if (line.textFlags & RenderableGeneratorFacade::eGeometryText)
        node->EffectInstanceCallback(&HostInstance);
    // The facade gets a plain pointer, so the node's holder has to outlive it; it does, being
    // declared earlier in this function. The callback is installed by now, before anything is
    // generated.
    RenderableGeneratorFacade facade(dc, node.Get());
    facade.Initialize(line.textFlags);
    // Two separate results let the loop below draw the background first and the glyphs over it.
    LodRenderableTextRun background, glyphs;
    facade.GenerateBackground(text, &background, line.renderFlags);
    facade.GenerateRenderable(text, 0, line.renderFlags, 1.0f, &glyphs, nullptr);
    int items = 0;
    // A result without a run list is skipped, as can happen when there is nothing to draw. The
    // item count rises together with the index, so it equals the number of Draw calls.
    for (LodRenderableTextRun* runs : {&background, &glyphs})
        if (runs->Runs)
            for (auto& entry : *runs->Runs)
                for (int i = 0; i < entry->Items.Count(); ++i, ++items)
                    entry->Items[i]->Draw(dc);
    return items;
}
} // namespace

Outcome DrawText(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    if (!TextSystem::Instance()->Initialize(device))
        return {false, "the text system did not start"};
    // No frame renderer is used here, so the targets, the viewport and the clear are set by hand
    // before any line is drawn.
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->Clear(eClearAll, white, 1.0f, 0);
    TextStates(*device, true);
    Objects::AutoPtr<ADrawContext> dc = Objects::MakeShared<ADrawContext>(device);
    Objects::AutoPtr<ARenderCamera> camera = PixelCamera(host);
    // The lines are drawn straight through this context, so the camera has to be active on it
    // first.
    camera->Activate(*dc);
    const float left = -float(host.width) / 2 + 30.0f;
    // clang-format off
    const Line lines[] = {
        {u"Texture text from atlas pages", 32.0f, {0.1f, 0.1f, 0.4f, 1}, {1.0f, 0.9f, 0.4f, 1}, true, 0, 0, left, 150},
        {u"Subpixel coverage per channel", 32.0f, {0.6f, 0.1f, 0.1f, 1}, {1, 1, 1, 0}, false, 0, 0x20, left, 60},
        {u"Smooth curves, any size", 44.0f, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 0}, false, 0x2, 0, left, -40},
        {u"Geometry text, host colour", 40.0f, {0, 0, 0, 1}, {1, 1, 1, 0}, false, 0x100, 0, left, -150},
    };
    // clang-format on
    int items = 0;
    for (const Line& line : lines)
        items += DrawLine(*dc, line);
    // Later pictures use the same device and should not inherit the text blending.
    device->SetBlendState(ABlendState());
    const bool saved = SavePicture(host, "text.png");
    // The camera and the context go before the text system and the font cache. The results are
    // judged only afterwards, so a failed picture is cleaned up in the same way.
    camera = nullptr;
    dc = nullptr;
    TextSystem::Release();
    FontDeviceCache::Release();
    if (!saved)
        return {false, "the picture could not be written"};
    // Four is one item for each row of the table; the background and underline of the first row
    // may add more.
    if (items < 4)
        return {false, "the texts gave too few render items"};
    return {true, std::to_string(items) + " text items in four modes"};
}

} // namespace Example
