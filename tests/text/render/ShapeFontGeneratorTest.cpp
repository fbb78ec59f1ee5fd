/*
 * Checks how runs of shape-font text become render items. A generator turns the strokes of a run
 * into a line-list mesh with a solid effect, and a facade shares out the runs of a text between
 * two targets by font kind. Each test writes a small font to its own directory and points the
 * global font directory list at it. Styles travel as keys from a shared style cache, and a run
 * must have its metrics, indices and extents worked out, in that order, before it is generated.
 * The tests then read the vertices, effect names and reports back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/text/ShapeFontTestFiles.h"
#include "tests/text/TextTestSupport.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/nodes/SingleTextNode.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"
#include "text/nodes/ATextNode.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/render/generators/SHBasedRenderableGenerator.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
// Gives an empty string when the instance or its name is null, so a comparison fails instead of
// crashing. Each character is cut to char, which is enough for the ASCII names compared here.
std::string NameOf(const Devices::EffectInstance* instance)
{
    std::string out;
    if (instance && instance->Name())
        for (const char16_t* c = instance->Name()->Text(); *c; ++c)
            out.push_back(char(*c));
    return out;
}

// The generator on a recording device, with "hi.shx" in a temporary
// shape-font directory.
class ShapeFontGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the running test, so tests do not share font files.
        dir = VyxTest::ScratchDir(std::string("shgen_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(VyxTextTest::WriteFile(dir / "hi.shx", VyxTextTest::ShapesFileBytes(VyxTextTest::HiShapes())));
        Devices::Sys::Initialize();
        // Detach leaves the test holding a plain reference to the device, and likewise to the
        // context below. TearDown gives both back with ReleaseRef.
        device = Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceDx11").Detach();
        context = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        ASSERT_TRUE(TextSystem::Instance()->Initialize(device));
        TextStringList& dirs = TextGlobalSetting::SHFontDirectories();
        // The list is global, so it is emptied first to leave the scratch directory as its only
        // entry. TearDown empties it again.
        dirs.Clear();
        const std::string d = dir.string();
        // Widens character by character, which holds for ASCII paths.
        std::u16string wide(d.begin(), d.end());
        dirs.Add(TextString(wide.c_str()));
    }
    void TearDown() override
    {
        // The runs go while the text system is still up. After it come the font cache, the
        // context, the device and the platform layer, so nothing is released after what it was
        // built on.
        runs.clear();
        TextGlobalSetting::SHFontDirectories().Clear();
        TextSystem::Release();
        FontDeviceCache::Release();
        context->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir, ignored);
    }
    // Makes a shape-font style and returns its cache key. The face is the font's file name without
    // the extension, "hi" for hi.shx. Tests call this again with equal values and rely on getting
    // the key of the same style.
    static uint32_t Key(const char16_t* face, float height, float width = 1.0f, vec4<float> color = {0, 0, 0, 1})
    {
        TextStyle s;
        s.IsSHX = true;
        s.Typeface = face;
        s.Height = height;
        s.Width = width;
        s.Color = color;
        return TextStyleCache::Instance()->Key(s);
    }
    // A run measured by hand, on `line` when given.
    ATextRun& Run(const char16_t* text, uint32_t key, TextLine* line = nullptr)
    {
        // Each run has its own allocation, so the returned reference stays valid when the vector
        // grows.
        runs.push_back(std::make_unique<ATextRun>());
        ATextRun& run = *runs.back();
        run.SetText(text, int(std::u16string(text).size()));
        // Set before measuring, because the line decides whether the characters are measured as
        // vertical.
        run.ParentLine(line);
        ATextRunMetrics* m = run.CreateTextRunMetrics(key);
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(m->Type(), 2);
        // The order matters: metrics are worked out from the acquired indices, and extents from
        // the metrics.
        m->AcquireIndices();
        m->CalculateMetrics(false, false, false);
        m->CalculateExtents(0.0f, 0.0f, false, false);
        return run;
    }
    // Returns null, with count and type untouched, when the item has no simple mesh or no vertex
    // buffer. Otherwise it returns stream 0 as floats, three per vertex, so vertex v starts at p[v
    // * 3]. The data belongs to the mesh, so read it only while the item is kept.
    static const float* Positions(Devices::IRenderItem* item, int& count, Objects::EPrimitiveType& type)
    {
        auto* mesh = dynamic_cast<Devices::SimpleMesh*>(item->RenderGeometry());
        if (!mesh || !mesh->VertexBuffer())
            return nullptr;
        count = mesh->VertexBuffer()->VertexCount();
        type = mesh->PrimitiveType();
        return reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
    }

    std::filesystem::path dir;
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    std::vector<std::unique_ptr<ATextRun>> runs;
};
} // namespace

TEST_F(ShapeFontGeneratorTest, StrokesBecomeOneScaledLineListPerRun)
{
    SHBasedRenderableGenerator generator(device);
    EXPECT_EQ(generator.SupportsMaxResolution(TextStyle()), INT_MAX);

    // "i": two lines and a circle of 23 segments.
    Devices::ListOfRenderables out;
    ASSERT_EQ(generator.GenerateRenderable(nullptr, Run(u"i", Key(u"hi", 8.0f)), Key(u"hi", 8.0f), 0, 1.0f, out), 1);
    ASSERT_EQ(out.Count(), 1);
    int count = 0;
    Objects::EPrimitiveType type{};
    const float* p = Positions(out[0], count, type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(type, Objects::EPRIMITIVE_LINELIST);
    // A line list shares no vertices between segments: 2 lines give 4 and 23 circle segments give
    // 46, 50 in all.
    EXPECT_EQ(count, 2 * 2 + 23 * 2);
    // Height 8 maps the font's 8 units to 8: the stem ends at 5, the dot's samples lie at
    // distance 1 from (0, 7).
    EXPECT_NEAR(p[4], 3.0f, 1e-4f);
    // Index 10 is 3 * 3 + 1, the y of vertex 3, where the second line ends. The circle's vertices
    // start at 4.
    EXPECT_NEAR(p[10], 5.0f, 1e-4f);
    for (int v = 4; v < count; ++v)
        EXPECT_NEAR(std::hypot(p[v * 3], p[v * 3 + 1] - 7.0f), 1.0f, 1e-3f) << v;

    // Height 4, width 0.5: the crossbar of "H" (4 units across at 4 up) runs from (0, 2) to
    // (1, 2), narrowed once (not again by the generator), the second character starts at the
    // advance of the first (6 units, halved).
    const uint32_t narrow = Key(u"hi", 4.0f, 0.5f);
    // Cleared so that the count below covers this run alone.
    out.Clear();
    ASSERT_EQ(generator.GenerateRenderable(nullptr, Run(u"Hi", narrow), narrow, 0, 1.0f, out), 1);
    ASSERT_EQ(out.Count(), 1);
    p = Positions(out[0], count, type);
    ASSERT_NE(p, nullptr);
    // A narrowed circle reaches the generator as the device's lines.
    EXPECT_GT(count, 3 * 2 + 4);
    // Height 4 over 8 font units scales by 0.5, and the width of 0.5 halves x once more. The
    // crossbar's 4 units become 4 * 0.5 * 0.5 = 1 and the advance of 6 becomes 1.5, while 4 units
    // up become 2. "H" has three strokes, so vertices 2 and 3 are its crossbar, vertex 4 starts
    // its third stroke and vertex 6 starts the "i".
    EXPECT_NEAR(p[2 * 3 + 0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[2 * 3 + 1], 2.0f, 1e-4f);
    EXPECT_NEAR(p[3 * 3 + 0], 1.0f, 1e-4f);
    EXPECT_NEAR(p[3 * 3 + 1], 2.0f, 1e-4f);
    EXPECT_NEAR(p[4 * 3 + 1], 4.0f, 1e-4f) << "the third stroke starts at the top";
    EXPECT_NEAR(p[6 * 3 + 0], 1.5f, 1e-4f) << "the stem of i at the advance of H";
    // The mesh box is the run's extent box.
    const Objects::_Box2& e = runs.back()->TextRunMetrics()->ExtentBox();
    const Objects::Box3& box = out[0]->RenderGeometry()->ModelBox();
    EXPECT_FLOAT_EQ(float(box.mMin.x), e.mMin.x);
    EXPECT_FLOAT_EQ(float(box.mMax.y), e.mMax.y);

    // Vertical lines pass vertical to the device for every character: "v" gains its
    // vertical-only stroke in each.
    TextColumn column;
    auto* block = new BlockStyle();
    block->IsHorizontal = false;
    column.Style(block);
    TextLine line;
    // The run finds its direction through its line, the line's parent block and that block's
    // style. The column is declared before the line and so outlives it.
    line.ParentBlock(&column);
    const uint32_t key = Key(u"hi", 8.0f);
    for (bool vertical : {false, true})
    {
        out.Clear();
        ATextRun& run = Run(u"vv", key, vertical ? &line : nullptr);
        ASSERT_EQ(generator.GenerateRenderable(nullptr, run, key, 0, 1.0f, out), 1);
        ASSERT_EQ(out.Count(), 1);
        ASSERT_NE(Positions(out[0], count, type), nullptr);
        // Each "v" gives one segment when horizontal and two when vertical: 2 characters * 2
        // segments * 2 vertices = 8, against 4.
        EXPECT_EQ(count, vertical ? 8 : 4) << vertical;
        // The fixture keeps the run until TearDown, but the line is local to this test, so the run
        // must not go on pointing at it.
        run.ParentLine(nullptr);
    }
}

TEST_F(ShapeFontGeneratorTest, InstancesAreKeyedAndBadRunsAddNothing)
{
    SHBasedRenderableGenerator generator(device);
    struct Case
    {
        vec4<float> color;
        uint32_t flags;
        bool extra;
        // The first number is the colour as a signed 32-bit value with alpha on top. Opaque black
        // is 0xFF000000, or -16777216; blue at opacity 0.5 is 0x7F0000FF, or 2130706687, since
        // 127.5 is cut to 127. Flag 0x2 adds "Inst" and 0x4 adds "IsDrawOrder". The last number is
        // the flags, with 1 added for the extra colour, so 0x4 gives 5.
        const char* name;
    } cases[] = {{{0, 0, 0, 1}, 0, false, "SolidSH_-16777216_0"},
                 {{1, 0, 0, 1}, 0x6, false, "SolidSH_-65536_Inst_IsDrawOrder_6"},
                 {{0, 0, 1, 0.5f}, 0x4, true, "SolidSH_2130706687_IsDrawOrder_5"}};
    for (const Case& c : cases)
    {
        TextStyle s;
        s.IsSHX = true;
        s.Typeface = u"hi";
        s.Height = 8.0f;
        s.Color = c.color;
        s.UseExtraColor = c.extra;
        const uint32_t key = TextStyleCache::Instance()->Key(s);
        Devices::ListOfRenderables out;
        ASSERT_EQ(generator.GenerateRenderable(nullptr, Run(u"H", key), key, c.flags, 1.0f, out), 1);
        ASSERT_EQ(out.Count(), 1);
        Devices::EffectInstance* instance = out[0]->EffectInst();
        EXPECT_EQ(NameOf(instance), c.name);
        auto* solid = static_cast<Devices::SolidEffectInstance*>(
            instance->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
        ASSERT_NE(solid, nullptr);
        EXPECT_FLOAT_EQ(solid->Color().x, c.color.x);
        EXPECT_FLOAT_EQ(solid->Opacity(), c.color.w);
        EXPECT_EQ(solid->UseDrawOrderZ(), (c.flags & 0x4) != 0);
        EXPECT_TRUE(solid->TextureAlphaFlag());
        // A second run of the style shares the instance.
        Devices::ListOfRenderables again;
        ASSERT_EQ(generator.GenerateRenderable(nullptr, Run(u"i", key), key, c.flags, 1.0f, again), 1);
        // Compares addresses, so a separate instance with equal settings would fail. The text
        // differs on purpose: only style and flags choose the instance.
        EXPECT_EQ(again[0]->EffectInst(), instance);
    }

    Devices::ListOfRenderables out;
    // Created before the failing calls so that it catches their reports.
    VyxTextTest::ReportCapture reports;
    // No metrics, or metrics not measured: status 0.
    ATextRun bare;
    bare.SetText(u"H", 1);
    EXPECT_EQ(generator.GenerateRenderable(nullptr, bare, Key(u"hi", 8.0f), 0, 1.0f, out), 0);
    // The metrics object now exists, but no indices, metrics or extents have been worked out for
    // it, so the status stays 0.
    bare.CreateTextRunMetrics(Key(u"hi", 8.0f));
    EXPECT_EQ(generator.GenerateRenderable(nullptr, bare, Key(u"hi", 8.0f), 0, 1.0f, out), 0);
    // Characters that draw nothing: success, no item.
    EXPECT_EQ(generator.GenerateRenderable(nullptr, Run(u"  ", Key(u"hi", 8.0f)), Key(u"hi", 8.0f), 0, 1.0f, out),
              1);
    EXPECT_EQ(out.Count(), 0);
    // A style whose shape font is not there.
    ATextRun& run = Run(u"H", Key(u"hi", 8.0f));
    // The run is measured with the font that exists, and only the key given to the generator names
    // the missing one. The failure therefore comes from acquiring the font device and not from the
    // run.
    EXPECT_EQ(generator.GenerateRenderable(nullptr, run, Key(u"nothere", 8.0f), 0, 1.0f, out), 0);
    EXPECT_TRUE(reports.Has("Error in SHBasedRenderableGenerator::GenerateRenderable: acquiring the font device fails."));
    // The list is shared by all the calls since the loop, so none of them left an item behind.
    EXPECT_EQ(out.Count(), 0);
}

TEST_F(ShapeFontGeneratorTest, TheFacadeSendsShapeFontRunsToItsShapeFontGenerator)
{
    AutoPtr<SingleTextNode> node(new SingleTextNode());
    // Whatever the flags, the facade must set up exactly one shape-font generator. Each pass uses
    // a new facade, so nothing carries over.
    for (uint32_t flags : {0u, 0x2u, 0x4u, 0x100u})
    {
        RenderableGeneratorFacade facade(*context, node.Get());
        facade.Initialize(flags);
        ASSERT_EQ(facade.ShapeFontGenerators().size(), 1u) << flags;
        EXPECT_NE(dynamic_cast<SHBasedRenderableGenerator*>(facade.ShapeFontGenerators()[0].get()), nullptr);
    }

    // A text of a TrueType run and a shape-font run.
    TextStyle plain;
    plain.Typeface = u"DejaVu Sans";
    plain.Height = 12.0f;
    const uint32_t trueType = TextStyleCache::Instance()->Key(plain);
    auto* text = new SingleFullText(); // owned by the node once laid out
    text->DefaultTextStyleKey(trueType);
    auto* first = new ATextRun();
    first->SetText(u"ab", 2);
    auto* second = new ATextRun();
    second->SetText(u"Hi", 2);
    // Each change must be accepted, as the returned 1 shows. Together they turn the TrueType
    // default into a slanted "hi" style for this run alone, still at height 12.
    ASSERT_EQ(second->AddTextStyleChange(AutoPtr<IStyleChangeDescriptor>(new IsSHXChangeDescriptor(true))), 1u);
    ASSERT_EQ(second->AddTextStyleChange(AutoPtr<IStyleChangeDescriptor>(new TypefaceChangeDescriptor(u"hi"))), 1u);
    // Slanted: the device slants the strokes, so the facade must not shear them again.
    ASSERT_EQ(second->AddTextStyleChange(AutoPtr<IStyleChangeDescriptor>(new ObliqueAngleChangeDescriptor(20.0f))), 1u);
    auto* list = new TextRunList();
    list->Add(first);
    list->Add(second);
    text->SetTextRunList(list);
    for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
    {
        // The run's own key is the base key with its style changes applied, so the first run is
        // measured as TrueType and the second as a shape font.
        ATextRunMetrics* m = run->CreateTextRunMetrics(run->GetTextStyleKey(trueType));
        ASSERT_NE(m, nullptr);
        m->AcquireIndices();
        m->CalculateMetrics(false, false, false);
        m->CalculateExtents(0.0f, 0.0f, false, false);
    }
    // The text is measured before the node receives it, and the facade is built on the node only
    // after that.
    node->InternalRepresentation(text);
    RenderableGeneratorFacade facade(*context, node.Get());
    facade.Initialize(0);
    LodRenderableTextRun target, shapes;
    ASSERT_EQ(facade.GenerateRenderable(text, 0, 0, 1.0f, &target, &shapes), 1);
    ASSERT_TRUE(target.Runs && shapes.Runs);
    // One run in each target shows the split: "ab" goes to target and "Hi" to shapes.
    ASSERT_EQ(target.Runs->size(), 1u);
    ASSERT_EQ(shapes.Runs->size(), 1u);
    ASSERT_EQ((*shapes.Runs)[0]->Items.Count(), 1);
    auto* mesh = dynamic_cast<Devices::SimpleMesh*>((*shapes.Runs)[0]->Items[0]->RenderGeometry());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->PrimitiveType(), Objects::EPRIMITIVE_LINELIST);
    Objects::SharedMatrix* world = (*shapes.Runs)[0]->Items[0]->WorldMatrix();
    ASSERT_NE(world, nullptr);
    // A shear would show in this element. It stays 0 because the vertices already carry the slant,
    // and a second one would lean the text twice.
    EXPECT_FLOAT_EQ(world->Matrix().M21(), 0.0f);
    // The stem of "H" leans: its top lies right of its foot.
    int count = 0;
    Objects::EPrimitiveType type{};
    const float* p = Positions((*shapes.Runs)[0]->Items[0], count, type);
    ASSERT_NE(p, nullptr);
    // p[0] and p[3] are the x of the first stroke's two ends. An upright stem would give 0, so the
    // limit proves the lean and its direction, not the exact angle.
    EXPECT_GT(p[3] - p[0], 0.5f);
    // Without a shape-font target the shape-font run is skipped.
    ASSERT_EQ(facade.GenerateRenderable(text, 0, 0, 1.0f, &target, nullptr), 1);
    // The target was already filled by the call before, so a count of 1 also shows that a call
    // does not add to the earlier runs.
    EXPECT_EQ(target.Runs->size(), 1u);
}
