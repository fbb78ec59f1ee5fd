/*
 * Checks what the text generators build rather than how it looks: which generators the facade
 * picks, how effect instances are named and shared, which shader keys they ask for and what
 * instancing writes. The fixture starts the text system on a recording device, and its helpers
 * make a style key and a measured run. A test hands such a run to a generator, which appends
 * render items to a list, and then inspects each item's effect instance or geometry. The
 * instancing tests go one step further and pass the items to the registered buffer builder or to
 * consolidation, whose recorded draw calls are counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/render/effects/TextEffect.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/generators/GeometryBasedRenderableGenerator.h"
#include "text/render/generators/GreekingRenderableGenerator.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/render/generators/ShaderBasedSmoothRenderableGenerator.h"
#include "text/render/generators/TextureBasedRenderableGenerator.h"
#include "text/render/items/TextRenderItem.h"
#include "text/render/items/TextRenderItemForInstancing.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "tests/text/render/TextInstancingSupport.h"
#include "text/nodes/SingleTextNode.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
// Narrows each character to a char, which is enough for the ASCII names compared here. A null
// instance or one without a name gives an empty string, so a failed comparison prints instead of
// crashing.
std::string NameOf(const Devices::EffectInstance* instance)
{
    std::string out;
    if (instance && instance->Name())
        for (const char16_t* c = instance->Name()->Text(); *c; ++c)
            out.push_back(char(*c));
    return out;
}

class TextGeneratorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Devices::Sys::Initialize();
        // The type name decides which program texts the device has. The effect key test relies on
        // this one having none for text, and the last test makes a device of another type.
        device = Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceDx11").Detach();
        context = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        ASSERT_TRUE(TextSystem::Instance()->Initialize(device));
    }
    void TearDown() override
    {
        // The runs go first, while the text system they were measured with is still running.
        runs.clear();
        TextSystem::Release();
        FontDeviceCache::Release();
        // Both pointers were detached and own one reference each. The context goes before the
        // device it was made on, and Sys shuts down last.
        context->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    // Styles made here differ in colour alone, so two keys in a test stand for two colours of
    // otherwise equal text.
    uint32_t Key(const vec4<float>& color)
    {
        TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = 12.0f;
        style.Color = color;
        return TextStyleCache::Instance()->Key(style);
    }
    // A run measured by hand.
    ATextRun& Run(const char16_t* text, uint32_t key)
    {
        // Each run has its own allocation, so the reference answered here stays valid when later
        // calls make the vector grow.
        runs.push_back(std::make_unique<ATextRun>());
        ATextRun& run = *runs.back();
        run.SetText(text, int(std::u16string(text).size()));
        ATextRunMetrics* m = run.CreateTextRunMetrics(key);
        EXPECT_NE(m, nullptr);
        m->AcquireIndices();
        m->CalculateMetrics(false, false, false);
        m->CalculateExtents(0.0f, 0.0f, false, false);
        return run;
    }
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    std::vector<std::unique_ptr<ATextRun>> runs;
};
} // namespace

TEST_F(TextGeneratorsTest, TheFacadePicksGeneratorsByTextFlagsAndBuildsTheLadder)
{
    struct Case
    {
        uint32_t flags;
        // Expected levels in ascending order, one for each generator. Both rows with bit 0x4 start
        // at level 2, which the 0x6 case shows to be the greeking generator; 0x2 alone gives just
        // level 15, and no flags just level 6.
        std::vector<int> ladder;
    } cases[] = {{0x104, {2, 4, 8, 12}}, {0x6, {2, 6, 15}}, {0x2, {15}}, {0x0, {6}}};
    SingleFullText text;
    text.DefaultTextStyleKey(Key({0, 0, 0, 1}));
    for (const Case& c : cases)
    {
        RenderableGeneratorFacade facade(*context, nullptr);
        EXPECT_EQ(facade.Initialize(c.flags), 1);
        // The second call also answers 1 but must change nothing: the generators checked next
        // still follow c.flags.
        EXPECT_EQ(facade.Initialize(0x100), 1); // once only
        // Asserted rather than expected, because the entries are indexed below.
        ASSERT_EQ(facade.Generators().size(), c.ladder.size()) << c.flags;
        if (c.flags == 0x6)
        {
            // The order of the generators is the order of the ladder: greeking for level 2,
            // texture for 6 and smooth for 15.
            EXPECT_NE(dynamic_cast<GreekingRenderableGenerator*>(facade.Generators()[0].get()), nullptr);
            EXPECT_NE(dynamic_cast<TextureBasedRenderableGenerator*>(facade.Generators()[1].get()), nullptr);
            EXPECT_NE(dynamic_cast<ShaderBasedSmoothRenderableGenerator*>(facade.Generators()[2].get()), nullptr);
        }
        TextLodCache cache;
        EXPECT_EQ(facade.BuildLodTable(&text, &cache), 1);
        ASSERT_EQ(cache.Ladder.size(), c.ladder.size());
        for (size_t i = 0; i < c.ladder.size(); ++i)
            EXPECT_EQ(cache.Ladder[i]->Level, c.ladder[i]) << c.flags << " entry " << i;
        // The background has a level of its own, 15, whichever generators were picked.
        EXPECT_EQ(cache.BackgroundRun.Level, 15);
    }
}

TEST_F(TextGeneratorsTest, InstancesAreNamedAndSharedAsTheGeneratorsSay)
{
    const uint32_t red = Key({1, 0, 0, 1}), blue = Key({0, 0, 1, 1});
    // "Hi" and "iH" hold the same two glyphs, so runs a and b need the same page and differ only
    // in order. Run c repeats the text of a in another colour.
    ATextRun& a = Run(u"Hi", red);
    ATextRun& b = Run(u"iH", red);
    ATextRun& c = Run(u"Hi", blue);
    TextureBasedRenderableGenerator texture(*context);
    Devices::ListOfRenderables first, second, third;
    ASSERT_EQ(texture.GenerateRenderable(nullptr, a, red, 0, 1.0f, first), 1u);
    ASSERT_EQ(texture.GenerateRenderable(nullptr, b, red, 0, 1.0f, second), 1u);
    ASSERT_EQ(texture.GenerateRenderable(nullptr, c, blue, 0, 1.0f, third), 1u);
    ASSERT_EQ(first.Count(), 1);
    ASSERT_EQ(second.Count(), 1);
    ASSERT_EQ(third.Count(), 1);
    // One colour on one page: one instance; another colour: a second one.
    EXPECT_EQ(first[0]->EffectInst(), second[0]->EffectInst());
    EXPECT_NE(first[0]->EffectInst(), third[0]->EffectInst());
    // A match at position 0 makes this a test of the prefix alone. The part between it and the
    // colour is left open.
    EXPECT_EQ(NameOf(first[0]->EffectInst()).rfind("FontTexture_M4_A0_I", 0), 0u) << NameOf(first[0]->EffectInst());
    // The colour appears as a signed 32-bit number: opaque red is 0xFFFF0000, or 4294901760, and
    // less 4294967296 that is -65536. The names further down carry the same number.
    EXPECT_NE(NameOf(first[0]->EffectInst()).find("_0_-65536"), std::string::npos);
    auto* item = static_cast<TextRenderItem*>(first[0]->GetInterface(TextRenderItem::InterfaceID()));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GlyphIndices().Count(), 2);

    ShaderBasedSmoothRenderableGenerator smooth(*context);
    Devices::ListOfRenderables shaded;
    // The flags 0x6 combine 0x2 for instancing with 0x4 for draw order, and both show up in the
    // expected name.
    ASSERT_EQ(smooth.GenerateRenderable(nullptr, a, red, 0x6, 1.0f, shaded), 1u);
    ASSERT_EQ(shaded.Count(), 1);
    EXPECT_EQ(NameOf(shaded[0]->EffectInst()), "Text_-65536_Inst_IsDrawOrder_6");

    // Greeked runs share an instance by colour and draw-order flag.
    GreekingRenderableGenerator greeking(*context);
    Devices::ListOfRenderables plain, ordered;
    ASSERT_EQ(greeking.GenerateRenderable(nullptr, a, red, 0, 1.0f, plain), 1u);
    // Same run and colour, but the draw-order flag changes the name, and instances are shared by
    // name.
    ASSERT_EQ(greeking.GenerateRenderable(nullptr, a, red, 0x4, 1.0f, ordered), 1u);
    EXPECT_EQ(NameOf(plain[0]->EffectInst()), "Solid_-65536");
    EXPECT_EQ(NameOf(ordered[0]->EffectInst()), "Solid_-65536_IsDrawOrder");

    // Geometry text without a host instance draws with the text effect's
    // outline-triangle instance of its colour, shared by name.
    GeometryBasedRenderableGenerator geometry(*context, 4);
    Devices::ListOfRenderables own, again;
    EXPECT_EQ(geometry.GenerateRenderable(nullptr, a, red, 0, 1.0f, own), 1u);
    EXPECT_EQ(geometry.GenerateRenderable(nullptr, b, red, 0, 1.0f, again), 1u);
    ASSERT_EQ(own.Count(), 1);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(NameOf(own[0]->EffectInst()), "Geometry_-65536_0");
    // The texts of a and b differ but their colour does not, so both names are the same and lead
    // to one instance.
    EXPECT_EQ(own[0]->EffectInst(), again[0]->EffectInst());
    auto* outline =
        static_cast<TextEffectInstance*>(own[0]->EffectInst()->GetInterface(TextEffectInstance::InterfaceID()));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->Color().x, 1.0f);
    EXPECT_EQ(outline->Color().y, 0.0f);
    Devices::ListOfRenderables none;

    // Runs without metrics give 0.
    ATextRun bare;
    // Made without the Run helper, so it never gets metrics for the key asked for below.
    bare.SetText(u"x", 1);
    EXPECT_EQ(texture.GenerateRenderable(nullptr, bare, red, 0, 1.0f, none), 0u);
}

TEST_F(TextGeneratorsTest, EffectKeysFollowTheInstanceTheContextAndTheType)
{
    AutoPtr<TextEffect> texturedEffect(new TextEffect(*device, eTextTextured));
    AutoPtr<TextEffect> clearTypeEffect(new TextEffect(*device, eTextClearType));
    // A type value that is neither of the two above still makes an effect, but one without flags
    // or parameters.
    AutoPtr<TextEffect> noneEffect(new TextEffect(*device, TextEffectType(7)));
    TextEffect& textured = *texturedEffect;
    TextEffect& clearType = *clearTypeEffect;
    TextEffect& none = *noneEffect;
    EXPECT_EQ(textured.StaticFlags(), uint64_t(TextEffect::kTextured));
    EXPECT_EQ(clearType.StaticFlags(), uint64_t(TextEffect::kTextured | TextEffect::kClearType));
    EXPECT_EQ(none.StaticFlags(), 0u);
    EXPECT_EQ(none.Parameters().Count(), 0);
    // A device without a program text for these effects gets no variant.
    EXPECT_FALSE(textured.HasSource());
    AutoPtr<Devices::EffectInstance> made(textured.NewInstance());
    ASSERT_NE(made.Get(), nullptr);
    auto* instance = static_cast<TextEffectInstance*>(made.Get());
    // After 1.5 and then NaN the opacity reads 1: a value above the range is brought back into it,
    // and NaN does not stick.
    instance->Opacity(1.5f);
    instance->Opacity(std::nanf(""));
    EXPECT_EQ(instance->Opacity(), 1.0f);
    instance->Opacity(0.0f);
    EXPECT_EQ(instance->Opacity(), 0.0f);
    // One component out of range affects the others: with y at 1.2, x reads back as 1.0 and not as
    // the 0.5 passed in.
    instance->Color(vec3<float>{0.5f, 1.2f, 0.0f});
    EXPECT_EQ(instance->Color().x, 1.0f);
    EXPECT_TRUE(instance->IsTransparent(*context));
    instance->UseDrawOrderZ(true);
    instance->InstancedFlag(true);
    // The answer holds only what the instance and the context add. The static kTextured is passed
    // in but does not come back, and without a scheme or planes only the two bits set just above
    // remain.
    EXPECT_EQ(instance->ComputeSpecializationKey(context, textured.StaticFlags()),
              uint64_t(TextEffect::kDrawOrderZ | TextEffect::kUseInstancing));
    // The transparency mode of the scheme adds its macros, but not to ClearType text.
    AutoPtr<Devices::GraphicScheme> scheme(new Devices::GraphicScheme());
    // The scheme reaches the key through the context, so the instance itself is not touched
    // between the two computations.
    scheme->OITMode(1);
    context->GlobalGraphicScheme(scheme.Get());
    EXPECT_TRUE(instance->ComputeSpecializationKey(context, textured.StaticFlags()) & TextEffect::kWeightedAverage);
    AutoPtr<Devices::EffectInstance> ct(clearType.NewInstance());
    auto* cti = static_cast<TextEffectInstance*>(ct.Get());
    EXPECT_FALSE(cti->ComputeSpecializationKey(context, clearType.StaticFlags()) & TextEffect::kWeightedAverage);
    // The context is released only in TearDown, after the local scheme has gone, so it has to let
    // go of it here.
    context->GlobalGraphicScheme(nullptr);
    // A plane set with no plane enabled below its count clips nothing.
    Objects::XPlane<double> planes[1] = {Objects::XPlane<double>(vec4<double>{1, 0, 0, 0})};
    AutoPtr<Objects::XPlaneSet<double>> set(new Objects::XPlaneSet<double>(1, planes));
    set->EnableMask(0x2); // bit 1 only: beyond the count
    context->ClippingPlanes(set.Get());
    EXPECT_FALSE(instance->ComputeSpecializationKey(context, textured.StaticFlags()) & TextEffect::kClipping);
    set->EnableMask(0x1);
    // The mask changed inside a set the context already holds, so the instance is marked dirty to
    // have its key worked out afresh.
    instance->MarkDirty();
    EXPECT_TRUE(instance->ComputeSpecializationKey(context, textured.StaticFlags()) & TextEffect::kClipping);
    context->ClippingPlanes(nullptr);
}

TEST_F(TextGeneratorsTest, InstancedItemsGiveOneRecordPerGlyphFromTheRegisteredBuilder)
{
    // Builders are looked up by the interface of the effect instance, not by the kind of render
    // item.
    auto* builder = Graphics::Instancing::InstanceBufferBuilderCache::Instance()->Builder(
        TextEffectInstance::InterfaceID());
    ASSERT_NE(builder, nullptr) << "the text system's start registers the text builder";
    // The alpha of 0.5 is there to be found again as the opacity in each glyph record.
    const uint32_t red = Key({1, 0, 0, 0.5f});
    ATextRun& run = Run(u"Hi", red);
    TextureBasedRenderableGenerator texture(*context);
    Devices::ListOfRenderables items;
    ASSERT_EQ(texture.GenerateRenderable(nullptr, run, red, 0x2, 1.0f, items), 1u);
    ASSERT_EQ(items.Count(), 1);
    auto* item = static_cast<TextRenderItemForInstancing*>(
        items[0]->GetInterface(TextRenderItemForInstancing::InterfaceID()));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Characters(), nullptr);
    ASSERT_EQ(item->Characters()->Count(), 2);
    // The item's own instance leads to a counterpart for instanced drawing. The builder gets that
    // one, both for the vertex format and for the data.
    Devices::EffectInstance* instanced = items[0]->EffectInst()->InstancedEffectInst();
    ASSERT_NE(instanced, nullptr);
    EXPECT_TRUE(instanced->InstancedFlag());
    Devices::VertexBufferBuilder records(builder->RequiredInstanceVertexFormat(instanced));
    // Answers true although nothing is written, so the return value alone does not show that
    // records were added.
    EXPECT_TRUE(builder->ComputeInstanceData(items[0], records, 5, instanced, nullptr));
    EXPECT_EQ(records.VertexCount(), 0) << "only index -1 appends";
    EXPECT_TRUE(builder->ComputeInstanceData(items[0], records, -1, instanced, nullptr));
    ASSERT_EQ(records.VertexCount(), 2);
    const CharacterInfo& c = item->Characters()->Data()[0];
    // A record is a row of floats. The first 16 act as a matrix that stretches the unit rectangle
    // to the glyph, with width at 0, height at 5 and position at 12 and 13. Colour starts at 16
    // with opacity at 19, and texture coordinates start at 20.
    const float* r = static_cast<const float*>(records.Stream(0));
    EXPECT_EQ(r[0], c.Width);
    EXPECT_EQ(r[5], c.Height);
    EXPECT_EQ(r[12], c.X);
    EXPECT_EQ(r[13], c.Y);
    EXPECT_EQ(r[16], 1.0f);
    EXPECT_EQ(r[19], 0.5f);
    // The records take colour and opacity from the instance they are made for,
    // not from the item's own.
    static_cast<TextEffectInstance*>(instanced)->Opacity(0.25f);
    // A second buffer keeps the first two records as they were, and r, which points into them, is
    // still read below.
    Devices::VertexBufferBuilder again(builder->RequiredInstanceVertexFormat(instanced));
    EXPECT_TRUE(builder->ComputeInstanceData(items[0], again, -1, instanced, nullptr));
    ASSERT_EQ(again.VertexCount(), 2);
    EXPECT_EQ(static_cast<const float*>(again.Stream(0))[19], 0.25f);
    EXPECT_EQ(r[20], c.ULeft);
    EXPECT_EQ(r[24], 1.0f);
    // A solid instance is refused; an item without glyph records gives none.
    AutoPtr<Devices::EffectInstance> solid(
        device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"))->NewInstance());
    // A wrong kind of instance gives false, while an item with nothing to write gives true. The
    // count still being 2 at the end shows that neither call appended.
    EXPECT_FALSE(builder->ComputeInstanceData(items[0], records, -1, solid.Get(), nullptr));
    AutoPtr<TextRenderItemForInstancing> empty(new TextRenderItemForInstancing());
    EXPECT_TRUE(builder->ComputeInstanceData(empty.Get(), records, -1, instanced, nullptr));
    EXPECT_EQ(records.VertexCount(), 2);
}

TEST_F(TextGeneratorsTest, InstancedRunsOfOnePageAndColourDrawInOneInstancedDraw)
{
    // A device of the type that has a text program, recording its draws.
    AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"VirtualDeviceGLCore"));
    // These two locals hide the fixture's members of the same name, so all drawing below goes to
    // this device, while Key and Run still use the fixture's text system.
    AutoPtr<Devices::ADrawContext> context(new Devices::ADrawContext(device.Get()));
    const uint32_t red = Key({1, 0, 0, 1});
    ATextRun& first = Run(u"Instanced", red);
    ATextRun& second = Run(u"glyphs", red);
    TextureBasedRenderableGenerator texture(*context);
    Devices::ListOfRenderables items;
    ASSERT_EQ(texture.GenerateRenderable(nullptr, first, red, 0x2, 1.0f, items), 1u);
    // Appends to the same list as the call before, so the items stand in the order of the runs.
    ASSERT_EQ(texture.GenerateRenderable(nullptr, second, red, 0x2, 1.0f, items), 1u);
    ASSERT_EQ(items.Count(), 2);
    // Each item keeps its page quads for drawing on its own and names the
    // device's one unit rectangle as what instances repeat.
    Devices::AVertexBuffer* shared = TextureBasedRenderableGenerator::GetSharedVertexBuffer(device.Get(), false);
    ASSERT_NE(shared, nullptr);
    // Two triangles make six vertices, and the two-sided rectangle has twice as many.
    EXPECT_EQ(shared->VertexCount(), 6);
    Devices::AVertexBuffer* twoSided = TextureBasedRenderableGenerator::GetSharedVertexBuffer(device.Get(), true);
    ASSERT_NE(twoSided, nullptr);
    EXPECT_NE(twoSided, shared);
    EXPECT_EQ(twoSided->VertexCount(), 12);
    EXPECT_EQ(TextureBasedRenderableGenerator::GetSharedVertexBuffer(device.Get(), false), shared) << "made once";
    // Letters in "Instanced" and in "glyphs".
    const int glyphs[2] = {9, 6};
    for (int i = 0; i < 2; ++i)
    {
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            items[i]->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        ASSERT_NE(mesh, nullptr);
        // Six vertices a glyph give 54 for the first item and 36 for the second.
        EXPECT_EQ(mesh->VertexBuffer()->VertexCount(), 6 * glyphs[i]);
        EXPECT_EQ(mesh->VertexBuffer()->InstancedBuffer(), shared);
    }
    EXPECT_EQ(items[0]->EffectInst(), items[1]->EffectInst()) << "one colour on one page shares an instance";

    AutoPtr<SingleTextNode> node(new SingleTextNode());
    TextTests::TextInstancing instancing(*context);
    const auto drawn = instancing.Consolidate(*node, {items[0], items[1]});
    ASSERT_EQ(drawn.size(), 1u);
    // Emptied after consolidation, so the log holds nothing but the calls of the draw that
    // follows.
    device->ClearLog();
    drawn[0]->Draw(*context);
    const auto draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u) << "one draw call for both runs";
    EXPECT_EQ(draws[0].vertexCount, 6);
    // 9 + 6 = 15 instances of the six-vertex rectangle cover the glyphs of both runs.
    EXPECT_EQ(draws[0].instanceCount, glyphs[0] + glyphs[1]);
}
