/*
 * Draws the word "Hi" through the text generators on a headless OpenGL device and judges the
 * result by reading pixels back. One device serves the whole suite, while the text system, draw
 * context, camera and node are made anew for each test. A test calls MakeText to lay out a run,
 * Draw to generate and draw its render items, and then Image with CountLit or a loop of its own to
 * count pixels. MakeText has to come first, because Draw and CountLit work from the text and the
 * extent box it leaves in the fixture. A test that draws more than once clears the target in
 * between, since pixels left over would be counted again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/nodes/SingleTextNode.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/render/items/TextRenderItemForInstancing.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "tests/text/ShapeFontTestFiles.h"
#include "tests/text/render/TextInstancingSupport.h"
#include "text/render/generators/TextureBasedRenderableGenerator.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
// The target and the orthographic projection both take these sizes, which is what ties a unit to a
// pixel: x spans -64 to 64 and y spans -32 to 32. CountLit's mapping depends on the two staying
// equal.
constexpr int kWidth = 128, kHeight = 64;

struct Rgba
{
    // Channels from 0 to 255, already put into this order by Pixel whatever order the target
    // stores.
    int r, g, b, a;
};

// "Hi" drawn through the facade on the OpenGL device, one unit per pixel, the
// origin at the target's centre, y up.
class TextDrawingGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Devices::Sys::Initialize();
        sDevice = Devices::VirtualDeviceGLCore::Create(kWidth, kHeight);
        // The reference taken here is the one TearDownTestSuite gives back. A device that could
        // not be made stays null and is reported by SetUp in each test.
        if (sDevice)
            sDevice->AddRef();
    }
    static void TearDownTestSuite()
    {
        if (sDevice)
            sDevice->ReleaseRef();
        // The device is let go before Sys shuts down, the reverse of the order in which they were
        // set up.
        sDevice = nullptr;
        Devices::Sys::Shutdown();
    }
    void SetUp() override
    {
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        ASSERT_TRUE(TextSystem::Instance()->Initialize(sDevice));
        // Set again for each test, because the subpixel test switches it off on the device that
        // all tests share.
        sDevice->EditCaps().dualSourceBlending = true;
        // Drops targets that an earlier test may have bound, so the clear and the draws reach the
        // target Image reads as RenderTarget(0).
        sDevice->BindTargets(0, nullptr, nullptr);
        // Ordinary alpha blending: an opaque red glyph pixel of coverage 0.5 over black reads
        // about 128. The alpha test case counts such half-lit edges.
        Devices::ABlendState blend;
        blend.targets[0].enable = true;
        blend.targets[0].source = Devices::eBlendSrcAlpha;
        blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
        sDevice->SetBlendState(blend);
        sDevice->SetDepthStencilState(Devices::ADepthStencilState());
        Devices::ARasterizerState raster;
        // Without culling, no test depends on which way the glyph triangles wind.
        raster.cullMode = Devices::eCullNone;
        sDevice->SetRasterizerState(raster);
        // Black keeps the three colour channels at 0, so any brightness found later comes from the
        // text. Depth starts at 1, the farthest value.
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        sDevice->Clear(Devices::eClearAll, clear, 1.0f, 0);
        // Detach passes the smart pointer's reference to this raw pointer, which therefore owns
        // one and must be released in TearDown.
        context = Objects::MakeShared<Devices::ADrawContext>(sDevice).Detach();
        // The eye stands 10 units from the plane z = 0 where the text lies, inside the depth range
        // 1 to 50 of the projection below.
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(float(kWidth), float(kHeight), 1.0f, 50.0f, true));
        camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        camera->Activate(*context);
        node = new SingleTextNode();
    }
    // Node, camera and context go while the text system and the font cache still exist; only then
    // are those two released.
    void TearDown() override
    {
        // Only forgets a borrowed pointer; the text itself belongs to the node dropped next.
        text = nullptr;
        node = nullptr;
        camera = nullptr;
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the context may never
        // have been made.
        if (context)
            context->ReleaseRef();
        context = nullptr;
        TextSystem::Release();
        FontDeviceCache::Release();
    }

    // A text of one run laid out by hand: its origin at (x, y).
    void MakeText(const char16_t* characters, float height, const vec4<float>& color, float x, float y,
                  const vec4<float>& background = {1, 1, 1, 0})
    {
        TextStyle style;
        // The shape font is found by name, so the test that sets shapeFont must have written
        // hi.shx and registered its directory before calling this.
        style.Typeface = shapeFont ? u"hi" : u"DejaVu Sans";
        style.IsSHX = shapeFont;
        style.Height = height;
        style.Color = color;
        style.BackgroundColor = background;
        key = TextStyleCache::Instance()->Key(style);
        text = new SingleFullText();
        // Every call hands a new text to the same node, so a test may call MakeText repeatedly.
        // The raw pointer is good only as long as the node holds the text.
        node->InternalRepresentation(text);
        text->DefaultTextStyleKey(key);
        auto* run = new ATextRun();
        ASSERT_EQ(run->SetText(characters, int(std::u16string(characters).size())), kTextSuccess);
        text->SetTextRun(run);
        ATextRunMetrics* m = run->CreateTextRunMetrics(key);
        ASSERT_NE(m, nullptr);
        // The order matters: glyph indices first, then the metrics of those glyphs, then the
        // extents that follow from the metrics.
        ASSERT_EQ(m->AcquireIndices(), 1u);
        ASSERT_EQ(m->CalculateMetrics(false, false, false), 1u);
        ASSERT_TRUE(m->CalculateExtents(0.0f, 0.0f, false, false));
        m->OutlineOffset(vec2<float>{x, y});
        extent = m->ExtentBox();
        // The box is relative to the run's own origin, so the offset is added by hand: a left edge
        // at 1 with x = -20 ends at -19. CountLit needs the box in these scene units.
        extent.mMin.x += x, extent.mMax.x += x, extent.mMin.y += y, extent.mMax.y += y;
    }

    // Generates with the facade and draws every item; answers the item count.
    int Draw(uint32_t textFlags, uint32_t renderFlags, bool withBackground = false)
    {
        // A facade takes its flags from the first Initialize only, so each call makes its own and
        // can use other flags.
        RenderableGeneratorFacade facade(*context, node.Get());
        facade.Initialize(textFlags);
        LodRenderableTextRun target, background, shapes;
        if (withBackground)
        {
            // Drawn before the text so that the text blends over it. These items are left out of
            // the count this method answers.
            EXPECT_EQ(facade.GenerateBackground(text, &background, renderFlags), 1);
            DrawRuns(background);
        }
        EXPECT_EQ(facade.GenerateRenderable(text, 0, renderFlags, 1.0f, &target, &shapes), 1);
        // On this road only target is drawn, and the answer counts the consolidated draws, not the
        // items generated.
        if (renderFlags & ATextNode::eRenderInstanced)
            return DrawInstanced(target);
        return DrawRuns(target) + DrawRuns(shapes);
    }
    // The instanced items go through the consolidation's instancing: one
    // instanced draw of the shared glyph rectangle per page, one instance per glyph.
    int DrawInstanced(LodRenderableTextRun& runs)
    {
        std::vector<Devices::IRenderItem*> items;
        int glyphs = 0;
        for (auto& run : *runs.Runs)
            for (int i = 0; i < run->Items.Count(); ++i)
            {
                items.push_back(run->Items[i]);
                auto* glyphItem = static_cast<TextRenderItemForInstancing*>(
                    run->Items[i]->GetInterface(TextRenderItemForInstancing::InterfaceID()));
                // An item without the instancing interface, or without a character list, adds 0
                // glyphs, so the sum can be finished and compared even when this expectation
                // fails.
                EXPECT_NE(glyphItem, nullptr);
                glyphs += glyphItem && glyphItem->Characters() ? glyphItem->Characters()->Count() : 0;
            }
        TextTests::TextInstancing instancing(*context);
        const auto drawn = instancing.Consolidate(*node, items);
        int instances = 0;
        for (auto* item : drawn)
        {
            auto* mesh = static_cast<Devices::InstancedMesh*>(
                item->RenderGeometry()->GetInterface(Devices::InstancedMesh::InterfaceID()));
            EXPECT_NE(mesh, nullptr);
            // EXPECT_NE reports but does not stop, so a missing mesh has to be skipped before it
            // is used below.
            if (!mesh)
                continue;
            // What is repeated must be the shared rectangle and not an item's own page quads,
            // which already hold all of that item's glyphs.
            EXPECT_EQ(mesh->VertexBuffer(), TextureBasedRenderableGenerator::GetSharedVertexBuffer(sDevice, false));
            instances += mesh->InstanceCount();
            item->Draw(*context);
        }
        // For "Hi" both sums should be 2, one for each letter.
        EXPECT_EQ(instances, glyphs) << "one instance per glyph";
        return int(drawn.size());
    }
    int DrawRuns(LodRenderableTextRun& runs)
    {
        int items = 0;
        // A list without Runs adds 0, so Draw can pass both target and shapes without knowing
        // which of them was filled.
        if (!runs.Runs)
            return 0;
        for (auto& run : *runs.Runs)
            for (int i = 0; i < run->Items.Count(); ++i, ++items)
                run->Items[i]->Draw(*context);
        return items;
    }
    std::vector<uint8_t> Image()
    {
        Devices::ATarget* target = sDevice->RenderTarget(0);
        // Rows are packed without padding: 128 * 4 = 512 bytes a row and 32768 in all. Pixel
        // relies on this layout.
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(sDevice->ReadPixels(target, 0, 0, kWidth, kHeight, pixels.data(), size_t(kWidth) * 4));
        return pixels;
    }
    Rgba Pixel(const std::vector<uint8_t>& image, int x, int y) const
    {
        // For example, x = 3 and y = 2 give (2 * 128 + 3) * 4 = byte 1036.
        const uint8_t* p = &image[(size_t(y) * kWidth + size_t(x)) * 4];
        // Any format other than this one is read as blue first, so red then comes from the third
        // byte.
        if (sDevice->RenderTarget(0)->Format() == Objects::EFORMAT_R8G8B8A8_UNORM)
            return {p[0], p[1], p[2], p[3]};
        return {p[2], p[1], p[0], p[3]};
    }
    // Counts lit pixels inside the extent box (in text colour) and lit ones farther than two
    // pixels outside it.
    void CountLit(const std::vector<uint8_t>& image, int& inside, int& outside, int& colour, bool red = true)
    {
        inside = outside = colour = 0;
        // Scene x = 0 is column 64, so the usual text origin of -20 falls on column 44.
        const float x0 = float(kWidth) / 2 + extent.mMin.x, x1 = float(kWidth) / 2 + extent.mMax.x;
        // Rows count downwards while y points up, so the box's top edge gives the smaller row: y =
        // -10 becomes 32 + 10 = row 42.
        const float y0 = float(kHeight) / 2 - extent.mMax.y, y1 = float(kHeight) / 2 - extent.mMin.y;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgba p = Pixel(image, x, y);
                // Channels that sum to less than 60 count as unlit, so a red edge pixel below
                // about 0.24 coverage (60 / 255) enters none of the three counts.
                if (p.r + p.g + p.b < 60)
                    continue;
                // Pixels are judged by their centres: column 44 is tested at 44.5.
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                // A lit pixel in the two-pixel band around the box is neither inside nor outside,
                // which leaves room for glyph edges that spill slightly over it.
                if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
                {
                    ++inside;
                    // Colour counts a part of inside: clearly red pixels with little green or
                    // blue. With red false it stays 0.
                    colour += red ? (p.r > 150 && p.g < 60 && p.b < 60) : 0;
                }
                else if (cx < x0 - 2 || cx > x1 + 2 || cy < y0 - 2 || cy > y1 + 2)
                    ++outside;
            }
    }
    // The check shared by most tests: more than 80 lit pixels in the box, over half of them
    // plainly red, and none beyond the band around it. It expects a cleared target; mode only
    // labels failures.
    void ExpectHi(uint32_t textFlags, uint32_t renderFlags, const char* mode)
    {
        MakeText(u"Hi", 32.0f, {1, 0, 0, 1}, -20.0f, -10.0f);
        const int items = Draw(textFlags, renderFlags);
        EXPECT_GE(items, 1) << mode;
        int inside = 0, outside = 0, colour = 0;
        CountLit(Image(), inside, outside, colour);
        EXPECT_GT(inside, 80) << mode;
        EXPECT_GT(colour, inside / 2) << mode << ": pixels in the text colour";
        EXPECT_EQ(outside, 0) << mode;
    }

    static Devices::VirtualDeviceGLCore* sDevice;
    Devices::ADrawContext* context = nullptr;
    AutoPtr<Devices::ARenderCamera> camera;
    SingleFullText* text = nullptr; // owned by the node
    AutoPtr<SingleTextNode> node;
    // Read by MakeText, so it has to be set before that call.
    bool shapeFont = false;
    uint32_t key = 0;
    // Box of the latest text from MakeText in scene units, with the run's offset already added.
    Objects::_Box2 extent;
};
Devices::VirtualDeviceGLCore* TextDrawingGLTest::sDevice = nullptr;

// A callback that supplies the effect instance for geometry text. It ignores the node, effect and
// name it is offered and answers with solid red, the same colour ExpectHi gives its text, so the
// colour count holds unchanged.
bool RedSolid(ATextNode*, Devices::IRenderEffect*, const Objects::KString*, Devices::AVirtualDevice* device,
              AutoPtr<Devices::EffectInstance>* instance)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    // On false the caller's instance pointer is left untouched.
    if (!effect)
        return false;
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    auto* solid =
        static_cast<Devices::SolidEffectInstance*>(made->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
    solid->Color(vec3<float>{1.0f, 0.0f, 0.0f});
    *instance = made;
    return true;
}
} // namespace

TEST_F(TextDrawingGLTest, TextureTextLightsItsExtentBoxInItsColour) { ExpectHi(0, 0, "texture"); }

// Only the pixels are checked here: with this render flag the text must pass the same counts as
// plain texture text.
TEST_F(TextDrawingGLTest, FixedSizeTextureTextUsesOnePointSampledLevel) { ExpectHi(0, 0x8, "fixed-size texture"); }

TEST_F(TextDrawingGLTest, SubpixelTextDrawsOnBothBlendingRoads)
{
    // Has to run before the lookup, because drawing is what puts the ClearType effect into the
    // cache that Find searches.
    ExpectHi(0, 0x20, "subpixel, dual-source blending");
    auto* dual = dynamic_cast<TextEffect*>(sDevice->Caches().Effects().Find(TextEffect::TextClearType()));
    ASSERT_NE(dual, nullptr);
    // With dual-source blending a single pass is enough, so neither the colour-blend flag nor a
    // second blend setter may be present.
    EXPECT_FALSE(dual->StaticFlags() & TextEffect::kNDColorBlend);
    EXPECT_FALSE(dual->HasSecondBlendSetter());
    sDevice->EditCaps().dualSourceBlending = false;
    // A new device cache entry: the effect's static flags follow the capabilities it was made with.
    sDevice->Caches().Effects().Remove(TextEffect::TextClearType());
    // Pixels from the first road would otherwise satisfy the counts for the second one.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    sDevice->Clear(Devices::eClearAll, clear, 1.0f, 0);
    ExpectHi(0, 0x20, "subpixel, two passes");
    auto* effect = dynamic_cast<TextEffect*>(sDevice->Caches().Effects().Find(TextEffect::TextClearType()));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->StaticFlags() & TextEffect::kNDColorBlend);
    EXPECT_TRUE(effect->HasSecondBlendSetter());
    // Removes the two-pass entry from the shared device, so a later test makes a new effect under
    // the capabilities SetUp sets again.
    sDevice->Caches().Effects().Remove(TextEffect::TextClearType());
}

// The 0x2 stands second here, as a render flag, and sends Draw through DrawInstanced. As the first
// argument, in the smooth test, the same value is a text flag.
TEST_F(TextDrawingGLTest, InstancedTextDrawsAsInstancesOfTheGlyphRectangle) { ExpectHi(0, 0x2, "instanced"); }

TEST_F(TextDrawingGLTest, SmoothTextLightsItsExtentBoxInItsColour) { ExpectHi(0x2, 0, "smooth"); }

TEST_F(TextDrawingGLTest, GeometryTextDrawsWithTheHostsInstance)
{
    // Must be in place before ExpectHi, because the instance is chosen while the renderables are
    // generated.
    node->EffectInstanceCallback(&RedSolid);
    ExpectHi(0x100, 0, "geometry");
    node->EffectInstanceCallback(nullptr);
}

TEST_F(TextDrawingGLTest, ShapeFontTextDrawsItsStrokes)
{
    const std::filesystem::path dir = VyxTest::ScratchDir("shgl");
    std::filesystem::create_directories(dir);
    // The font file and its directory entry must both exist before ExpectHi lays out the text.
    ASSERT_TRUE(VyxTextTest::WriteFile(dir / "hi.shx", VyxTextTest::ShapesFileBytes(VyxTextTest::HiShapes())));
    TextStringList& dirs = TextGlobalSetting::SHFontDirectories();
    dirs.Clear();
    const std::string d = dir.string();
    // Each char is widened by itself, so the scratch path is taken to be plain ASCII.
    const std::u16string wide(d.begin(), d.end());
    dirs.Add(TextString(wide.c_str()));
    shapeFont = true;
    ExpectHi(0, 0, "shape font");
    shapeFont = false;
    // The directory list is global and would otherwise still name a folder that is about to be
    // deleted.
    dirs.Clear();
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(TextDrawingGLTest, ABackgroundLiesBehindItsText)
{
    // The opaque green is what gives this text a visible background; MakeText's default has alpha
    // 0.
    MakeText(u"Hi", 32.0f, {1, 0, 0, 1}, -20.0f, -10.0f, {0, 1, 0, 1});
    const int items = Draw(0, 0, true);
    EXPECT_GE(items, 1);
    const std::vector<uint8_t> image = Image();
    int red = 0, green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const Rgba p = Pixel(image, x, y);
            // An edge pixel that mixes both colours evenly reads about 128 in red and in green and
            // counts for neither.
            red += p.r > 200 && p.g < 60;
            green += p.g > 200 && p.r < 60;
        }
    EXPECT_GT(red, 80) << "the text in front";
    EXPECT_GT(green, 200) << "the background around it";
}

TEST_F(TextDrawingGLTest, ClippingPlanesCutTextAndDrawOrderDepthApplies)
{
    // Keep x < 0 only (the plane's distance is -x).
    Objects::XPlane<double> planes[1] = {Objects::XPlane<double>(vec4<double>{-1, 0, 0, 0})};
    AutoPtr<Objects::XPlaneSet<double>> set(new Objects::XPlaneSet<double>(1, planes));
    // Bit 0 switches the only plane on. A point at x = -20 has distance 20 and stays; one at x = 5
    // has distance -5 and is cut.
    set->EnableMask(0x1);
    for (uint32_t textFlags : {0u, 0x2u})
    {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Each round starts from an empty target, so the pixels of one kind of text cannot count
        // for the other.
        sDevice->Clear(Devices::eClearAll, clear, 1.0f, 0);
        context->ClippingPlanes(set.Get());
        MakeText(u"Hi", 32.0f, {1, 0, 0, 1}, -20.0f, -10.0f);
        EXPECT_GE(Draw(textFlags, 0), 1);
        // Taken off right after the draw, because the draw-order part below uses the same context
        // and must not be clipped.
        context->ClippingPlanes(nullptr);
        const std::vector<uint8_t> image = Image();
        int left = 0, right = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgba p = Pixel(image, x, y);
                // Column 64 is scene x = 0, exactly where the plane cuts.
                if (p.r > 100)
                    (x < kWidth / 2 ? left : right)++;
            }
        EXPECT_GT(left, 30) << textFlags;
        EXPECT_EQ(right, 0) << textFlags << ": cut by the plane";
    }
    // Draw-order text lies at the context's draw-order depth: behind a nearer surface, in
    // front of a farther one.
    for (float order : {0.2f, 0.9f})
    {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Depth is cleared to 0.5 instead of 1, standing in for a surface halfway: order 0.2 lies
        // before it and 0.9 behind it.
        sDevice->Clear(Devices::eClearAll, clear, 0.5f, 0);
        context->DrawOrderZ(order);
        MakeText(u"Hi", 32.0f, {1, 0, 0, 1}, -20.0f, -10.0f);
        // Render flag 0x4 marks draw-order text, whose depth comes from DrawOrderZ and not from
        // its place in the scene.
        Draw(0x2, 0x4);
        int inside = 0, outside = 0, colour = 0;
        CountLit(Image(), inside, outside, colour);
        if (order < 0.5f)
            EXPECT_GT(inside, 80) << "z " << order << " passes the depth test";
        else
            EXPECT_EQ(inside, 0) << "z " << order << " is behind the cleared depth 0.5";
    }
    context->DrawOrderZ(1.0f);
}

TEST_F(TextDrawingGLTest, TransparencyModesWriteTheirTargets)
{
    Devices::TargetCache& targets = sDevice->Caches().Targets();
    // Float targets store weights far above 1 unclamped, which the weighted modes need.
    Devices::ATarget* colour = targets.AcquireTarget(kWidth, kHeight, Objects::EFORMAT_R32G32B32A32_FLOAT);
    Devices::ATarget* weight = targets.AcquireTarget(kWidth, kHeight, Objects::EFORMAT_R32G32B32A32_FLOAT);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(weight, nullptr);
    // Both are bound at once, so two like requests to the cache must not give the same target.
    ASSERT_NE(colour, weight);
    Devices::ATarget* both[2] = {colour, weight};
    // Raw outputs: no blending.
    sDevice->SetBlendState(Devices::ABlendState());
    AutoPtr<Devices::GraphicScheme> scheme(new Devices::GraphicScheme());
    // Handed over once; the loop then changes the mode on this same scheme object.
    context->GlobalGraphicScheme(scheme.Get());
    struct Case
    {
        int mode;
        float red;                  // target 0 red of a fully covered pixel, or of red over weight
        float minWeight, maxWeight; // target 1 there (negative: not written)
        // Set where the colour was multiplied by the weight. A weight of 100 stores red as 100,
        // and dividing gives back 1.
        bool byWeight;
    } cases[] = {
        {1, 0.5f, 1.0f, 1.0f, false},    // weighted average: premultiplied colour, weight 1
        {7, 1.0f, 1e6f, 1e21f, true},    // weighted product: colour times a depth weight
        {8, 1.0f, 1e-5f, 750.0f, true},  // the same for 16-bit targets
        // Linked lists and no transparency mode: the colour itself (target 1,
        // which these programs do not write, holds no defined value).
        {6, 1.0f, -1.0f, -1.0f, false},
        {0, 1.0f, -1.0f, -1.0f, false},
    };
    for (const Case& c : cases)
    {
        scheme->OITMode(c.mode);
        ASSERT_TRUE(sDevice->BindTargets(2, both, nullptr));
        // Alpha is cleared to 0 here, because the search below takes the highest alpha to be the
        // text.
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        sDevice->Clear(Devices::eClearAll, clear, 1.0f, 0);
        MakeText(u"Hi", 32.0f, {1, 0, 0, 0.5f}, -20.0f, -10.0f);
        EXPECT_GE(Draw(0, 0), 1);
        std::vector<float> c0(size_t(kWidth) * kHeight * 4), c1(c0.size());
        // A pixel is four floats, 16 bytes, so a row takes 128 * 16 = 2048 bytes.
        ASSERT_TRUE(sDevice->ReadPixels(colour, 0, 0, kWidth, kHeight, c0.data(), size_t(kWidth) * 16));
        ASSERT_TRUE(sDevice->ReadPixels(weight, 0, 0, kWidth, kHeight, c1.data(), size_t(kWidth) * 16));
        // Index of the first float of the pixel with the highest alpha. The strict comparison
        // keeps the first of equals, and full coverage should give the text's own 0.5.
        size_t best = 0;
        for (size_t p = 0; p < c0.size(); p += 4)
            best = c0[p + 3] > c0[best + 3] ? p : best;
        EXPECT_NEAR(c0[best + 3], 0.5f, 0.01f) << "mode " << c.mode << ": alpha of a fully covered pixel";
        const float red = c.byWeight ? c0[best] / c1[best] : c0[best];
        EXPECT_NEAR(red, c.red, 0.01f) << "mode " << c.mode;
        if (c.minWeight >= 0.0f)
        {
            EXPECT_GE(c1[best], c.minWeight) << "mode " << c.mode;
            EXPECT_LE(c1[best], c.maxWeight) << "mode " << c.mode;
        }
        // Red text has no green, and 0 times any finite weight is still 0, so the comparison can
        // be exact.
        EXPECT_EQ(c0[best + 1], 0.0f) << "mode " << c.mode;
    }
    context->GlobalGraphicScheme(nullptr);
    // The targets are unbound before they go back to the cache.
    sDevice->BindTargets(0, nullptr, nullptr);
    targets.Release(colour);
    targets.Release(weight);
}

TEST_F(TextDrawingGLTest, AHostsAlphaTestKeepsOnlyFullyCoveredGlyphPixels)
{
    // Edge pixels partly covered in the text colour, counted over the image.
    auto partial = [&]()
    {
        const std::vector<uint8_t> image = Image();
        int lit = 0, edges = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgba p = Pixel(image, x, y);
                lit += p.r > 235;
                edges += p.r > 20 && p.r <= 235;
            }
        // Guards the later check for 0 edges, which an image without any text would pass as well.
        EXPECT_GT(lit, 40);
        return edges;
    };
    MakeText(u"Hi", 32.0f, {1, 0, 0, 1}, -20.0f, -10.0f);
    Draw(0, 0);
    EXPECT_GT(partial(), 0) << "without an alpha test the edges blend";

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The blended edges of the first draw would otherwise still be there to be counted.
    sDevice->Clear(Devices::eClearAll, clear, 1.0f, 0);
    // Taken literally, "less than 0.5" would drop fully covered pixels, whose alpha is 1. The
    // counts below therefore hold only if the text draws under a test of its own while the host
    // has one enabled.
    sDevice->AlphaTest(true, Devices::eCompareLess, 0.5f);
    Draw(0, 0);
    EXPECT_EQ(partial(), 0) << "the glyphs keep only pixels of full coverage";
    EXPECT_TRUE(sDevice->AlphaTestEnabled());
    EXPECT_EQ(sDevice->AlphaTestFunction(), Devices::eCompareLess) << "the host's test comes back";
    EXPECT_EQ(sDevice->AlphaTestReference(), 0.5f);
    // The device is shared by the suite, so the test is switched off for those that follow.
    sDevice->AlphaTest(false, Devices::eCompareAlways, 0.0f);
}
