#include <gtest/gtest.h>

#include <functional>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "stylization/lines/LineConnectivity.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/primitives/nodes/PrimitiveNodeGLTest.h"
#include "tests/text/TextTestSupport.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/TextLine.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "text/nodes/GenericTextNode.h"
#include "text/nodes/GeometryTextNode.h"
#include "text/nodes/SingleTextNode.h"
#include "text/nodes/TextChangePacket.h"
#include "text/nodes/TextMetrics.h"
#include "text/nodes/TextNodeAttribute.h"
#include "text/render/generators/RenderableTextRun.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/items/TextRenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
template <class Node = SingleTextNode>
AutoPtr<Node> MakeLabel(const char16_t* characters, const vec4<float>& colour, float height, float x, float y)
{
    AutoPtr<Node> node(new Node());
    TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = height;
    style.Color = colour;
    node->DefaultTextStyle(style);
    node->TextData(characters);
    mat4<double> m = {};
    for (int i = 0; i < 4; ++i)
        m.at(i, i) = 1.0;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    node->WorldMatrix(m, nullptr);
    return node;
}

// The entries a node keeps in its realized-data cache at a level.
int CachedCount(ATextNode& node, int lod, int* attributes = nullptr, int* items = nullptr)
{
    Graphics::CacheContainer container;
    if (!node.Attributes() ||
        !node.Attributes()->GetCacheContainer(container, Graphics::AttributeLODList::BaseDataID(),
                                              Graphics::AttributeLODList::UnstylizedID(), lod, 1))
        return 0;
    for (int i = 0; i < container.Count(); ++i)
    {
        Objects::ARefCounted* entry = container[i];
        auto* marker = static_cast<TextNodeAttribute*>(entry->GetInterface(TextNodeAttribute::InterfaceID()));
        if (marker && attributes && marker->Node() == &node)
            ++*attributes;
        if (entry->GetInterface(Devices::IRenderItem::InterfaceID()) && items)
            ++*items;
    }
    return container.Count();
}
} // namespace

// Without a started text system a node lays nothing out, draws nothing and
// stays unrealized, so the next pass tries again.
TEST(TextNodeTest, BeforeTheTextSystemStartsNothingIsLaidOutOrRealized)
{
    ASSERT_FALSE(TextSystem::Instance()->IsInitialized());
    AutoPtr<SingleTextNode> node = MakeLabel(u"Label", {1, 0, 0, 1}, 8.0f, 0.0f, 0.0f);
    const Objects::_Box2 extent = node->Extent();
    EXPECT_GT(extent.mMin.x, 1e30f);
    EXPECT_LT(extent.mMax.x, -1e30f);
    EXPECT_TRUE(node->WorldBox().IsEmpty());
    EXPECT_EQ(node->OutlineCurves(), nullptr);
    EXPECT_EQ(node->LodCache(), nullptr);
    EXPECT_FALSE(node->TestAll(Graphics::ItemFlag::FullyRealized));
}

// A paragraph laid out before the text system starts is refused with an
// error that names the start-up call, once until the system starts; after a
// start and a stop it is told again.
TEST(TextNodeTest, LayoutBeforeTheTextSystemStartsNamesTheStartUpCall)
{
    ASSERT_FALSE(TextSystem::Instance()->IsInitialized());
    const std::string message = "Error in GenericTextNode::GenerateLayout: the text system is not started; call "
                                "TextSystem::Instance()->Initialize(device) first.";
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr));
        TextSystem::Release();
        VyxTextTest::ReportCapture reports;
        AutoPtr<GenericTextNode> node = MakeLabel<GenericTextNode>(u"Top\\PLow", {1, 0, 0, 1}, 8.0f, 0.0f, 0.0f);
        EXPECT_GT(node->Extent().mMin.x, 1e30f);
        EXPECT_GT(node->Extent().mMin.x, 1e30f);
        std::unique_ptr<TextMetrics> metrics(node->GetTextNodeMetrics());
        EXPECT_TRUE(reports.Has(message)) << round;
        EXPECT_EQ(reports.Count(), 1) << round;
    }
}

TEST(TextNodeTest, ClassNamesAndInterfaces)
{
    AutoPtr<SingleTextNode> node(new SingleTextNode());
    EXPECT_EQ(node->ClassName(), Objects::Intern(u"SingleTextNode"));
    EXPECT_EQ(node->GetInterface(Objects::Intern(u"ATextNode")), static_cast<ATextNode*>(node.Get()));
    EXPECT_EQ(node->GetInterface(Objects::Intern(u"SingleTextNode")), node.Get());
    EXPECT_NE(node->GetInterface(Graphics::ARenderNode::InterfaceID()), nullptr);
    EXPECT_EQ(node->GetInterface(Objects::Intern(u"GenericTextNode")), nullptr);
    EXPECT_EQ(node->LODMapSchema(), static_cast<Graphics::ILODMapSchema*>(TextSystem::LODMapSchema()));
    // The constructor's item flags.
    EXPECT_TRUE(node->TestAll(Graphics::ItemFlag::NoIntersectionEdges | Graphics::ItemFlag::PreserveDrawOrder));
    EXPECT_FALSE(node->HasLODs());
    node->SetTextFlags(ATextNode::eLevelsOfDetail, true);
    EXPECT_TRUE(node->HasLODs());
    node->SetTextFlags(ATextNode::eLevelsOfDetail, false);
    EXPECT_FALSE(node->HasLODs());
}

TEST(TextNodeTest, ResetCachedRunsMakesCapacityPlusOneUnsetEntries)
{
    std::unique_ptr<TextResolutionCache> holder(new TextResolutionCache());
    holder->Clock = 7;
    holder->Current = 3;
    ATextNode::ResetCachedRuns(holder);
    ASSERT_TRUE(holder);
    const size_t expected = size_t(TextGlobalSetting::GetRenderingSetting().BestQualityCacheCapacity()) + 1;
    ASSERT_EQ(holder->Entries.size(), expected);
    EXPECT_EQ(holder->Clock, 0);
    EXPECT_EQ(holder->Current, -1);
    for (const auto& entry : holder->Entries)
    {
        EXPECT_EQ(entry.Resolution, -1.0f);
        EXPECT_EQ(entry.ScaledResolution, -1.0f);
        EXPECT_FALSE(entry.Runs);
    }
}

namespace
{
// Labels in a world drawn through the pipeline on the OpenGL device, one
// world unit per pixel.
class TextNodeGLTest : public PrimitiveTests::PrimitiveNodeGLTest
{
protected:
    void SetUp() override
    {
        PrimitiveNodeGLTest::SetUp();
        if (HasFatalFailure())
            return;
        mViewWidth = 64.0f;
        ASSERT_TRUE(TextSystem::Instance()->Initialize(&Device()));
        Device().EditCaps().dualSourceBlending = true;
        Devices::ABlendState blend;
        blend.targets[0].enable = true;
        blend.targets[0].source = Devices::eBlendSrcAlpha;
        blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
        Device().SetBlendState(blend);
        Devices::ARasterizerState raster;
        raster.cullMode = Devices::eCullNone;
        Device().SetRasterizerState(raster);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    }
    void TearDown() override
    {
        PrimitiveNodeGLTest::TearDown();
        TextSystem::Release();
        FontDeviceCache::Release();
    }
    // Lit pixels inside the world box, those in the wanted colour among them,
    // and lit pixels more than two pixels outside it.
    void CountLit(const Objects::SBox3& box, int r, int g, int b, int& inside, int& colour, int& outside)
    {
        inside = colour = outside = 0;
        const std::vector<uint8_t> image = Image();
        (void)image;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const DeviceTests::Pixel p = At(x, y);
                if (p.r + p.g + p.b < 60)
                    continue;
                const double wx = double(x) + 0.5 - 32.0, wy = 32.0 - (double(y) + 0.5);
                if (wx >= box.mMin.x && wx <= box.mMax.x && wy >= box.mMin.y && wy <= box.mMax.y)
                {
                    ++inside;
                    colour += (r ? p.r > 150 : p.r < 80) && (g ? p.g > 150 : p.g < 80) && (b ? p.b > 150 : p.b < 80);
                }
                else if (wx < box.mMin.x - 2 || wx > box.mMax.x + 2 || wy < box.mMin.y - 2 ||
                         wy > box.mMax.y + 2)
                    ++outside;
            }
    }
};
} // namespace

// Two labels drawn through the standard pipeline light pixels in their own
// colours inside their own world boxes and nowhere else.
TEST_F(TextNodeGLTest, LabelsInAWorldDrawInTheirColourInsideTheirExtent)
{
    AutoPtr<SingleTextNode> red = MakeLabel(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, 8.0f);
    AutoPtr<SingleTextNode> green = MakeLabel(u"Ok", {0, 1, 0, 1}, 16.0f, -28.0f, -24.0f);
    const Objects::SBox3 redBox = red->WorldBox(), greenBox = green->WorldBox();
    ASSERT_FALSE(redBox.IsEmpty());
    ASSERT_FALSE(greenBox.IsEmpty());
    EXPECT_NEAR(redBox.mMin.x, -28.0, 3.0);
    EXPECT_GT(redBox.mMin.y, greenBox.mMax.y);

    DrawNodes({red.Get(), green.Get()});
    EXPECT_TRUE(red->TestAll(Graphics::ItemFlag::FullyRealized));
    int inside = 0, colour = 0, outside = 0;
    CountLit(redBox, 1, 0, 0, inside, colour, outside);
    EXPECT_GT(inside, 40);
    EXPECT_GT(colour, inside / 2) << "pixels in the red label's colour";
    int gInside = 0, gColour = 0, gOutside = 0;
    CountLit(greenBox, 0, 1, 0, gInside, gColour, gOutside);
    EXPECT_GT(gInside, 40);
    EXPECT_GT(gColour, gInside / 2) << "pixels in the green label's colour";
    // Nothing is lit away from both labels.
    int stray = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const DeviceTests::Pixel p = At(x, y);
            const double wx = double(x) + 0.5 - 32.0, wy = 32.0 - (double(y) + 0.5);
            auto near = [&](const Objects::SBox3& b) {
                return wx >= b.mMin.x - 2 && wx <= b.mMax.x + 2 && wy >= b.mMin.y - 2 && wy <= b.mMax.y + 2;
            };
            stray += p.r + p.g + p.b >= 60 && !near(redBox) && !near(greenBox);
        }
    EXPECT_EQ(stray, 0);
}

// The node lays out and generates once: a second pass finds its items in
// the cache; the realization stores its render items at level 15 beside one
// TextNodeAttribute naming the node.
TEST_F(TextNodeGLTest, LayoutAndGenerationHappenOncePerRealization)
{
    AutoPtr<SingleTextNode> node = MakeLabel(u"Label", {1, 1, 1, 1}, 12.0f, -28.0f, 0.0f);
    DrawNodes({node.Get()});
    ASSERT_NE(node->LodCache(), nullptr);
    TextLodCache* cache = node->LodCache();
    ATextRun* run = node->FullText()->BeginTextRun();
    ASSERT_NE(run, nullptr);
    int attributes = 0, items = 0;
    const int count = CachedCount(*node, 15, &attributes, &items);
    EXPECT_EQ(attributes, 1);
    EXPECT_GE(items, 1);
    EXPECT_EQ(cache->GeneratedLevels, 1u);
    ASSERT_FALSE(cache->Ladder.empty());
    Devices::IRenderItem* first = (*cache->Ladder[0]->Runs)[0]->Items[0];

    DrawNodes({node.Get()});
    EXPECT_EQ(node->LodCache(), cache) << "a second pass realizes again";
    EXPECT_EQ(node->FullText()->BeginTextRun(), run) << "a second pass lays out again";
    EXPECT_EQ((*cache->Ladder[0]->Runs)[0]->Items[0], first);
    EXPECT_EQ(CachedCount(*node, 15), count);

    // A structure change lays out and realizes anew, replacing the cached entries.
    node->SetTextFlags(ATextNode::eKerning, true);
    EXPECT_EQ(node->LodCache(), nullptr);
    EXPECT_FALSE(node->TestAll(Graphics::ItemFlag::FullyRealized));
    DrawNodes({node.Get()});
    ASSERT_NE(node->LodCache(), nullptr);
    attributes = 0;
    EXPECT_EQ(CachedCount(*node, 15, &attributes), count);
    EXPECT_EQ(attributes, 1);
}

// New text widens the extent and the drawing follows it.
TEST_F(TextNodeGLTest, NewTextDataIsLaidOutAgain)
{
    AutoPtr<SingleTextNode> node = MakeLabel(u"I", {1, 0, 0, 1}, 16.0f, -28.0f, -8.0f);
    const double narrow = node->WorldBox().mMax.x;
    DrawNodes({node.Get()});
    node->TextData(u"IIII WW");
    const Objects::SBox3 box = node->WorldBox();
    EXPECT_GT(box.mMax.x, narrow + 20.0);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    DrawNodes({node.Get()});
    int inside = 0, colour = 0, outside = 0;
    CountLit(box, 1, 0, 0, inside, colour, outside);
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}

namespace
{
// Pixels of a colour class in the target: red or cyan.
void CountHues(const std::function<DeviceTests::Pixel(int, int)>& at, int y0, int y1, int& red, int& cyan)
{
    red = cyan = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const DeviceTests::Pixel p = at(x, y);
            red += p.r > 150 && p.g < 80 && p.b < 80;
            cyan += p.r < 80 && p.g > 150 && p.b > 150;
        }
}
} // namespace

// A paragraph in markup is parsed, laid out in two lines and drawn in two
// bands of rows.
TEST_F(TextNodeGLTest, AParagraphInMarkupDrawsItsTwoLines)
{
    AutoPtr<GenericTextNode> node = MakeLabel<GenericTextNode>(u"Top\\PLow", {1, 0, 0, 1}, 12.0f, -28.0f, 20.0f);
    EXPECT_EQ(node->ClassName(), Objects::Intern(u"GenericTextNode"));
    EXPECT_EQ(node->GetInterface(Objects::Intern(u"ATextNode")), static_cast<ATextNode*>(node.Get()));
    const Objects::SBox3 box = node->WorldBox();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_GT(box.mMax.y - box.mMin.y, 20.0) << "two lines of height 12";
    DrawNodes({node.Get()});
    ASSERT_TRUE(node->TestAll(Graphics::ItemFlag::FullyRealized));
    // Rows lit, in the target's order; the two lines leave a gap between them.
    std::vector<bool> lit(64, false);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const DeviceTests::Pixel p = At(x, y);
            if (p.r > 150 && p.g < 80)
                lit[size_t(y)] = true;
        }
    int bands = 0;
    for (int y = 0; y < 64; ++y)
        bands += lit[size_t(y)] && (y == 0 || !lit[size_t(y - 1)]);
    EXPECT_EQ(bands, 2);
}

TEST_F(TextNodeGLTest, MalformedMarkupIsNotLaidOutAndDrawsNothing)
{
    VyxTextTest::ReportCapture reports;
    AutoPtr<GenericTextNode> node = MakeLabel<GenericTextNode>(u"abc}", {1, 0, 0, 1}, 12.0f, 0.0f, 0.0f);
    EXPECT_GT(node->Extent().mMin.x, 1e30f);
    DrawNodes({node.Get()});
    EXPECT_FALSE(node->TestAll(Graphics::ItemFlag::FullyRealized));
    int red = 0, cyan = 0;
    CountHues([this](int x, int y) { return At(x, y); }, 0, 64, red, cyan);
    EXPECT_EQ(red, 0);
}

// Highlight inverts the paragraph's colours with instances of its own: a
// label of the same colour keeps it, a new realization stays highlighted, and
// Highlight(false) restores the colours.
TEST_F(TextNodeGLTest, HighlightInvertsOnlyTheParagraphAndSurvivesARealization)
{
    AutoPtr<GenericTextNode> paragraph = MakeLabel<GenericTextNode>(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, 30.0f);
    AutoPtr<SingleTextNode> label = MakeLabel(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, -24.0f);
    auto at = [this](int x, int y) { return At(x, y); };
    auto redraw = [&] {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        DrawNodes({paragraph.Get(), label.Get()});
    };
    int red = 0, cyan = 0, labelRed = 0, labelCyan = 0;
    redraw();
    CountHues(at, 0, 32, red, cyan);
    CountHues(at, 32, 64, labelRed, labelCyan);
    EXPECT_GT(red, 30);
    EXPECT_EQ(cyan, 0);

    paragraph->Highlight(true);
    paragraph->Highlight(true); // twice changes once
    redraw();
    CountHues(at, 0, 32, red, cyan);
    CountHues(at, 32, 64, labelRed, labelCyan);
    EXPECT_GT(cyan, 30);
    EXPECT_EQ(red, 0);
    EXPECT_GT(labelRed, 10) << "the label sharing the colour keeps it";
    EXPECT_EQ(labelCyan, 0);

    paragraph->InvalidStructure();
    redraw();
    CountHues(at, 0, 32, red, cyan);
    EXPECT_GT(cyan, 30) << "a new realization stays highlighted";
    EXPECT_EQ(red, 0);

    paragraph->Highlight(false);
    redraw();
    CountHues(at, 0, 32, red, cyan);
    EXPECT_GT(red, 30);
    EXPECT_EQ(cyan, 0);
}

namespace
{
// The page texture the first glyph item of a realized node samples.
Devices::ARenderTexture* SampledPage(ATextNode& node)
{
    Graphics::CacheContainer container;
    if (!node.Attributes() ||
        !node.Attributes()->GetCacheContainer(container, Graphics::AttributeLODList::BaseDataID(),
                                              Graphics::AttributeLODList::UnstylizedID(), 15, 1))
        return nullptr;
    for (int i = 0; i < container.Count(); ++i)
        if (auto* item = static_cast<Devices::IRenderItem*>(
                container[i]->GetInterface(Devices::IRenderItem::InterfaceID())))
            if (Devices::EffectInstance* instance = item->EffectInst())
                if (auto* text =
                        static_cast<TextEffectInstance*>(instance->GetInterface(TextEffectInstance::InterfaceID())))
                    if (text->Texture())
                        return text->Texture()->TheTexture();
    return nullptr;
}
} // namespace

// The device keeps its effect instances when the text system stops, and the
// glyph pages of a new start have the names of the old ones: text drawn
// after a new start samples the new system's page, not the page of the
// text drawn before (whose glyphs stand elsewhere).
TEST_F(TextNodeGLTest, TextDrawnAfterTheTextSystemStartsAgainSamplesItsOwnPage)
{
    AutoPtr<GenericTextNode> before = MakeLabel<GenericTextNode>(u"Top\\PLow", {1, 0, 0, 1}, 12.0f, -28.0f, 20.0f);
    DrawNodes({before.Get()});
    AutoPtr<Devices::ARenderTexture> old(SampledPage(*before));
    ASSERT_TRUE(old.Get());
    before = nullptr;
    TextSystem::Release();
    FontDeviceCache::Release();
    ASSERT_TRUE(TextSystem::Instance()->Initialize(&Device()));

    AutoPtr<GenericTextNode> after = MakeLabel<GenericTextNode>(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, 20.0f);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    DrawNodes({after.Get()});
    Devices::ARenderTexture* page = SampledPage(*after);
    ASSERT_TRUE(page);
    EXPECT_NE(page, old.Get());
}

namespace
{
bool GreenInstance(ATextNode*, Devices::IRenderEffect*, const Objects::KString*, Devices::AVirtualDevice* device,
                   AutoPtr<Devices::EffectInstance>* instance)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return false;
    AutoPtr<Devices::EffectInstance> made(effect->NewInstance());
    if (auto* solid =
            static_cast<Devices::SolidEffectInstance*>(made->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
        solid->Color({0.0f, 1.0f, 0.0f});
    *instance = made;
    return true;
}
} // namespace

// Geometry text made from another label keeps its own copy of the text: the
// source is gone before the copy is laid out and drawn, in the host's
// instance colour.
TEST_F(TextNodeGLTest, GeometryTextFromAnotherNodeDrawsItsOwnCopy)
{
    AutoPtr<GeometryTextNode> copy;
    Objects::SBox3 sourceBox;
    {
        AutoPtr<SingleTextNode> source = MakeLabel(u"Geo", {1, 0, 0, 1}, 16.0f, -28.0f, -8.0f);
        sourceBox = source->WorldBox();
        copy = new GeometryTextNode(*source);
    }
    EXPECT_EQ(copy->ClassName(), Objects::Intern(u"GeometryTextNode"));
    EXPECT_NE(copy->GetInterface(Objects::Intern(u"SingleTextNode")), nullptr);
    EXPECT_TRUE(copy->TestTextFlags(ATextNode::eGeometryText | ATextNode::eLevelsOfDetail));
    EXPECT_TRUE(copy->HasLODs());
    copy->EffectInstanceCallback(&GreenInstance);
    copy->InvalidStructure(); // lay the copy out again with the source gone
    const Objects::SBox3 box = copy->WorldBox();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_NEAR(box.mMin.x, sourceBox.mMin.x, 1e-3);
    EXPECT_NEAR(box.mMax.x, sourceBox.mMax.x, 1e-3);
    DrawNodes({copy.Get()});
    int inside = 0, colour = 0, outside = 0;
    CountLit(box, 0, 1, 0, inside, colour, outside);
    EXPECT_GT(inside, 30);
    EXPECT_GT(colour, inside / 2);
    EXPECT_EQ(outside, 0);
}

namespace
{
bool NoInstance(ATextNode*, Devices::IRenderEffect*, const Objects::KString*, Devices::AVirtualDevice*,
                AutoPtr<Devices::EffectInstance>*)
{
    return false;
}

TextChangePacket* PacketFor(ATextNode& node)
{
    return static_cast<TextChangePacket*>(node.NewChangePacket()->GetInterface(TextChangePacket::InterfaceID()));
}
} // namespace

// Packets restyle only under their bits; merging keeps every group of the
// later packet, the effect instance with its callback.
TEST(TextChangePacketTest, ValuesApplyOnlyUnderTheirBitsAndMergeWhole)
{
    AutoPtr<SingleTextNode> node = MakeLabel(u"Packet", {1, 0, 0, 1}, 8.0f, 0.0f, 0.0f);
    AutoPtr<TextChangePacket> quiet(PacketFor(*node));
    ASSERT_NE(quiet.Get(), nullptr);
    EXPECT_EQ(quiet->ClassName(), Objects::Intern(u"TextChangePacket"));
    quiet->NewTextColor({0, 0, 1, 1});
    quiet->UpdateNode();
    EXPECT_EQ(node->DefaultTextStyle().Color.x, 1.0f) << "a colour without its bit changes nothing";

    AutoPtr<TextChangePacket> kerning(PacketFor(*node));
    kerning->NewFontKerning(true);
    kerning->ChangeType(TextChangePacket::eNewFontKerning);
    AutoPtr<TextChangePacket> later(PacketFor(*node));
    later->NewTextColor({0, 0, 1, 1});
    later->NewTextEffectInstanceCB(&NoInstance);
    AutoPtr<Devices::EffectInstance> instance(new Devices::EffectInstance(nullptr));
    later->NewTextEffectInstance(instance.Get());
    later->ChangeType(TextChangePacket::eNewTextColor | TextChangePacket::eNewEffect);
    kerning->MergeChanges(*later);
    EXPECT_EQ(kerning->NewTextEffectInstance(), instance.Get());
    kerning->UpdateNode();
    const TextStyle style = node->DefaultTextStyle();
    EXPECT_EQ(style.Color.x, 0.0f);
    EXPECT_EQ(style.Color.z, 1.0f);
    EXPECT_TRUE(node->TestTextFlags(ATextNode::eKerning));
    EXPECT_TRUE(node->TestTextFlags(ATextNode::eGeometryText)) << "a callback makes geometry text";
    EXPECT_EQ(node->EffectInstanceCallback(), &NoInstance);
    EXPECT_EQ(node->TextEffectInstance(), instance.Get());

    AutoPtr<TextChangePacket> back(PacketFor(*node));
    back->ChangeType(TextChangePacket::eNewEffect | TextChangePacket::eNewUseDrawOrderZ);
    back->NewUseDrawOrderZ(true);
    back->UpdateNode();
    EXPECT_FALSE(node->TestTextFlags(ATextNode::eGeometryText));
    EXPECT_EQ(node->TextEffectInstance(), nullptr);
    EXPECT_TRUE(node->UseDrawOrderZ());
}

// Metrics count the lines and characters of laid-out text; a single run has
// no lines, and a line index equal to the count has no characters.
TEST_F(TextNodeGLTest, MetricsCountLinesAndCharactersOfLaidOutText)
{
    AutoPtr<GenericTextNode> paragraph = MakeLabel<GenericTextNode>(u"Top\\PLower", {1, 0, 0, 1}, 12.0f, 0.0f, 0.0f);
    std::unique_ptr<TextMetrics> metrics(paragraph->GetTextNodeMetrics());
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(paragraph->FullText()->State(), AFullText::kLaidOut) << "asking for metrics lays the text out";
    EXPECT_EQ(metrics->LineCount(), 2);
    EXPECT_EQ(metrics->CharacterCountInLine(0), 3u);
    EXPECT_EQ(metrics->CharacterCountInLine(1), 5u);
    EXPECT_EQ(metrics->CharacterCountInLine(2), 0u);
    EXPECT_EQ(metrics->CharacterCountInLine(-1), 0u);
    EXPECT_GE(metrics->CharacterCount(), 8u);
    Objects::_Box2 extent;
    EXPECT_TRUE(metrics->Extent(extent));
    EXPECT_EQ(extent.mMax.x, paragraph->Extent().mMax.x);
    Objects::_Box2 block;
    EXPECT_FALSE(metrics->BlockBox(metrics->BlockCount() + 5, block));

    AutoPtr<SingleTextNode> label = MakeLabel(u"Packet", {1, 0, 0, 1}, 8.0f, 0.0f, 0.0f);
    std::unique_ptr<TextMetrics> single(label->GetTextNodeMetrics());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->LineCount(), 0);
    EXPECT_EQ(single->BlockCount(), 0);
    EXPECT_EQ(single->CharacterCount(), 6u);
    EXPECT_EQ(single->CharacterCountInLine(0), 0u);
}

// Line and character places of a two-line paragraph: lines start below each
// other, characters follow each other along their line, the box of a line's
// first character lies at that line's start, and queries past the text fail.
TEST_F(TextNodeGLTest, MetricsPlaceLinesAndCharacters)
{
    AutoPtr<GenericTextNode> paragraph = MakeLabel<GenericTextNode>(u"Top\\PLower", {1, 0, 0, 1}, 12.0f, 0.0f, 0.0f);
    std::unique_ptr<TextMetrics> metrics(paragraph->GetTextNodeMetrics());
    ASSERT_NE(metrics, nullptr);
    ASSERT_EQ(metrics->LineCount(), 2);
    vec2<float> p0, p1, s0, s1, e0;
    ASSERT_TRUE(metrics->LinePosition(0, p0));
    ASSERT_TRUE(metrics->LinePosition(1, p1));
    EXPECT_LT(p1.y, p0.y - 6.0f) << "the second line lies below the first";
    ASSERT_TRUE(metrics->LineStartPosition(0, s0));
    ASSERT_TRUE(metrics->LineStartPosition(1, s1));
    const TextLine* line0 = static_cast<CommonFullText*>(paragraph->FullText())->GetLine(0);
    EXPECT_FLOAT_EQ(s0.x, p0.x);
    EXPECT_FLOAT_EQ(s0.y, p0.y - line0->Ascent());
    ASSERT_TRUE(metrics->LineEndPosition(0, e0));
    EXPECT_GT(e0.x, p0.x + 12.0f) << "three glyphs of height 12";

    Objects::_Box2 lineBox;
    ASSERT_TRUE(metrics->LineExtent(0, lineBox));
    EXPECT_FLOAT_EQ(lineBox.mMin.x, line0->Extent().mMin.x + p0.x);
    EXPECT_FLOAT_EQ(lineBox.mMax.y, line0->Extent().mMax.y + p0.y);

    // Characters of a line follow each other; the pen position of a
    // character is the left side of its box.
    Objects::_Box2 a, b;
    ASSERT_TRUE(metrics->CharacterBoxInLine(0, 0, a));
    ASSERT_TRUE(metrics->CharacterBoxInLine(0, 1, b));
    EXPECT_FLOAT_EQ(a.mMax.x, b.mMin.x);
    EXPECT_GT(a.mMax.y, a.mMin.y);
    float x = 0.0f;
    ASSERT_TRUE(metrics->CharacterPositionInLine(0, 1, x));
    EXPECT_FLOAT_EQ(x, b.mMin.x);
    EXPECT_FALSE(metrics->CharacterBoxInLine(0, 3, a)) << "the first line has three characters";
    EXPECT_FALSE(metrics->CharacterPositionInLine(2, 0, x));
    EXPECT_FALSE(metrics->LinePosition(2, p0));

    // Character 3 is the first of the second line: its box is the line's own
    // box of its first character moved to that line's start.
    Objects::_Box2 first, own;
    ASSERT_TRUE(metrics->CharacterBox(3, first));
    ASSERT_TRUE(metrics->CharacterBoxInLine(1, 0, own));
    EXPECT_FLOAT_EQ(first.mMin.x, own.mMin.x + s1.x);
    EXPECT_FLOAT_EQ(first.mMin.y, own.mMin.y + s1.y);
    Objects::_Box2 top;
    ASSERT_TRUE(metrics->CharacterBox(0, top));
    EXPECT_LT(first.mMax.y, top.mMax.y);
    // The boxes lie across the text's extent and span their lines: the top
    // line's box reaches the ink's top, the lower line's its bottom.
    const Objects::_Box2 extent = paragraph->Extent();
    for (const Objects::_Box2* box : {&first, &top})
    {
        EXPECT_GE(box->mMin.x, extent.mMin.x - 1.0f);
        EXPECT_LE(box->mMax.x, extent.mMax.x + 1.0f);
    }
    EXPECT_LE(top.mMin.y, extent.mMax.y);
    EXPECT_GE(top.mMax.y, extent.mMax.y);
    EXPECT_LE(first.mMin.y, extent.mMin.y);
    EXPECT_GE(first.mMax.y, extent.mMin.y);
    EXPECT_FALSE(metrics->CharacterBox(8, first)) << "eight characters in all";

    // A single run has no lines to place.
    AutoPtr<SingleTextNode> label = MakeLabel(u"Label", {1, 0, 0, 1}, 8.0f, 0.0f, 0.0f);
    std::unique_ptr<TextMetrics> single(label->GetTextNodeMetrics());
    EXPECT_FALSE(single->LinePosition(0, p0));
    EXPECT_FALSE(single->CharacterBox(0, a));
}

// Columns, alignment and escapement are kept in the text and lay it out
// again; columns of no width get the smallest width, written back.
TEST_F(TextNodeGLTest, ColumnsAlignmentAndEscapementLayTheTextOutAgain)
{
    AutoPtr<GenericTextNode> node = MakeLabel<GenericTextNode>(u"Wide text", {1, 0, 0, 1}, 8.0f, -28.0f, 0.0f);
    DrawNodes({node.Get()});
    ASSERT_NE(node->LodCache(), nullptr);
    node->GlobalEscapement(90.0f);
    EXPECT_EQ(node->GlobalEscapement(), 90.0f);
    EXPECT_EQ(node->LodCache(), nullptr);
    EXPECT_NE(node->FullText()->State(), AFullText::kLaidOut);
    EXPECT_FALSE(node->Extent().IsEmpty());
    node->GlobalEscapement(0.0f);

    node->GlobalAlignment(2);
    EXPECT_EQ(node->GlobalAlignment(), 2);
    EXPECT_NE(node->FullText()->State(), AFullText::kLaidOut);
    EXPECT_FALSE(node->Extent().IsEmpty());

    DrawNodes({node.Get()});
    ASSERT_NE(node->LodCache(), nullptr);
    float widths[2] = {40.0f, 0.0f}, heights[2] = {20.0f, 20.0f}, gutters[2] = {0.0f, 2.0f};
    EXPECT_TRUE(node->SetColumn(2, widths, heights, gutters, nullptr, nullptr, nullptr));
    EXPECT_EQ(widths[1], 1e-6f);
    EXPECT_EQ(node->LodCache(), nullptr);
    std::unique_ptr<TextMetrics> metrics(node->GetTextNodeMetrics());
    EXPECT_EQ(metrics->BlockCount(), 2);
    EXPECT_FALSE(node->SetColumn(1, nullptr, heights, gutters, nullptr, nullptr, nullptr));
}

// Geometry text without a host callback draws its glyph triangles in its
// style's colour inside its extent.
TEST_F(TextNodeGLTest, GeometryTextWithoutAHostCallbackDrawsInItsColour)
{
    AutoPtr<GeometryTextNode> node = MakeLabel<GeometryTextNode>(u"Geo", {0, 1, 0, 1}, 16.0f, -28.0f, -8.0f);
    ASSERT_EQ(node->EffectInstanceCallback(), nullptr);
    const Objects::SBox3 box = node->WorldBox();
    ASSERT_FALSE(box.IsEmpty());
    DrawNodes({node.Get()});
    int inside = 0, colour = 0, outside = 0;
    CountLit(box, 0, 1, 0, inside, colour, outside);
    EXPECT_GT(inside, 30);
    EXPECT_GT(colour, inside / 2);
    EXPECT_EQ(outside, 0);
}

namespace
{
// The resolutions of the entries of a node's screen-resolution cache that
// were made, in entry order (entry 0 never is).
std::vector<float> CachedResolutions(ATextNode& node)
{
    std::vector<float> out;
    TextLodCache* cache = node.LodCache();
    if (!cache || !cache->ResolutionCache)
        return out;
    for (size_t i = 0; i < cache->ResolutionCache->Entries.size(); ++i)
        if (cache->ResolutionCache->Entries[i].Resolution >= 0.0f)
        {
            EXPECT_NE(i, 0u) << "entry 0 is never used";
            out.push_back(cache->ResolutionCache->Entries[i].Resolution);
        }
    return out;
}

// The names of the effect instances of the node's ladder entry 0.
std::vector<std::u16string> LadderInstanceNames(ATextNode& node)
{
    std::vector<std::u16string> names;
    TextLodCache* cache = node.LodCache();
    if (!cache || cache->Ladder.empty() || !cache->Ladder[0]->Runs)
        return names;
    for (auto& run : *cache->Ladder[0]->Runs)
        for (int i = 0; i < run->Items.Count(); ++i)
            if (Devices::EffectInstance* e = run->Items[i] ? run->Items[i]->EffectInst() : nullptr)
                names.push_back(e->Name() ? e->Name()->Text() : u"");
    return names;
}
} // namespace

// Screen-resolution glyphs are made for the node's pixel size and kept per
// rounded glyph height: a second frame reuses them, a slightly different
// zoom of the same rounded height rescales them in place, a new height makes
// an entry of its own; they are point sampled while the text faces the
// screen, and no level is marked generated.
TEST_F(TextNodeGLTest, ScreenResolutionGlyphsAreCachedPerPixelSize)
{
    mViewWidth = 64.0f; // one pixel per unit
    AutoPtr<SingleTextNode> node = MakeLabel(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, -8.0f);
    node->SetTextFlags(ATextNode::eScreenResolution, true);
    DrawNodes({node.Get()});
    ASSERT_NE(node->LodCache(), nullptr);
    EXPECT_EQ(node->LodCache()->GeneratedLevels, 0u);
    std::vector<float> made = CachedResolutions(*node);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0], 1.0f, 1e-3f);
    int inside = 0, colour = 0, outside = 0;
    CountLit(node->WorldBox(), 1, 0, 0, inside, colour, outside);
    EXPECT_GT(inside, 40);
    EXPECT_GT(colour, inside / 2);
    EXPECT_EQ(outside, 0);
    const std::vector<std::u16string> names = LadderInstanceNames(*node);
    ASSERT_FALSE(names.empty());
    for (const std::u16string& name : names)
        EXPECT_TRUE(name.size() > 6 && name.substr(name.size() - 6) == u"_PSamp") << "point sampled";

    // The next frame finds its items in the cache: nothing new is made.
    TextRenderItem* before = nullptr;
    {
        Devices::IRenderItem* item = (*node->LodCache()->Ladder[0]->Runs)[0]->Items[0];
        before = static_cast<TextRenderItem*>(item->GetInterface(TextRenderItem::InterfaceID()));
    }
    ASSERT_NE(before, nullptr);
    // The first vertex x of the item's quads.
    auto firstX = [](TextRenderItem* item)
    {
        auto* mesh =
            static_cast<Devices::SimpleMesh*>(item->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        const float x = static_cast<const float*>(mesh->VertexBuffer()->Map(0, 1))[0];
        mesh->VertexBuffer()->UnMap(0);
        return x;
    };
    const float x0 = firstX(before);
    DrawNodes({node.Get()});
    EXPECT_EQ(CachedResolutions(*node).size(), 1u);
    EXPECT_EQ((*node->LodCache()->Ladder[0]->Runs)[0]->Items[0], static_cast<Devices::IRenderItem*>(before));

    // 64 / 63 pixels per unit: 16.25 pixels high still rounds to 16, so the
    // same glyphs are scaled down about their origins.
    mViewWidth = 63.0f;
    DrawNodes({node.Get()});
    made = CachedResolutions(*node);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((*node->LodCache()->Ladder[0]->Runs)[0]->Items[0], static_cast<Devices::IRenderItem*>(before));
    const float x1 = firstX(before);
    const vec2<float> origin = (*node->LodCache()->Ladder[0]->Runs)[0]->GlyphOrigins->Data()[before->GlyphIndices()[0]];
    EXPECT_NEAR(x1 - origin.x, (x0 - origin.x) * 63.0f / 64.0f, 1e-3f);

    // Twice the pixel size is another glyph height: a second entry.
    mViewWidth = 32.0f;
    DrawNodes({node.Get()});
    made = CachedResolutions(*node);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(made[1], 2.0f, 1e-3f);
}

// With no room in the resolution cache the glyphs are made for each frame's
// size without caching, and still drawn.
TEST_F(TextNodeGLTest, ScreenResolutionWithoutCacheRoomStillDraws)
{
    RenderingSetting& setting = TextGlobalSetting::GetRenderingSetting();
    const uint32_t capacity = setting.BestQualityCacheCapacity();
    setting.BestQualityCacheCapacity(0);
    mViewWidth = 64.0f;
    AutoPtr<SingleTextNode> node = MakeLabel(u"Hi", {1, 0, 0, 1}, 16.0f, -28.0f, -8.0f);
    node->SetTextFlags(ATextNode::eScreenResolution, true);
    DrawNodes({node.Get()});
    setting.BestQualityCacheCapacity(capacity);
    ASSERT_NE(node->LodCache(), nullptr);
    EXPECT_TRUE(CachedResolutions(*node).empty());
    int inside = 0, colour = 0, outside = 0;
    CountLit(node->WorldBox(), 1, 0, 0, inside, colour, outside);
    EXPECT_GT(inside, 40);
    EXPECT_GT(colour, inside / 2);
}

// A tab slot of a line has no glyph: its pen position is the run's start
// and its box spans the tab's gap before it; the character after the tab is
// the run's first glyph.
TEST_F(TextNodeGLTest, MetricsOfATabSlot)
{
    AutoPtr<GenericTextNode> paragraph = MakeLabel<GenericTextNode>(u"A\tB", {1, 0, 0, 1}, 12.0f, 0.0f, 0.0f);
    std::unique_ptr<TextMetrics> metrics(paragraph->GetTextNodeMetrics());
    ASSERT_EQ(metrics->LineCount(), 1);
    ASSERT_EQ(metrics->CharacterCountInLine(0), 3u);
    Objects::_Box2 a, tab, b;
    float tabX = 0.0f, bX = 0.0f;
    ASSERT_TRUE(metrics->CharacterBoxInLine(0, 0, a));
    ASSERT_TRUE(metrics->CharacterBoxInLine(0, 1, tab));
    ASSERT_TRUE(metrics->CharacterBoxInLine(0, 2, b));
    ASSERT_TRUE(metrics->CharacterPositionInLine(0, 1, tabX));
    ASSERT_TRUE(metrics->CharacterPositionInLine(0, 2, bX));
    EXPECT_GT(tab.mMax.x - tab.mMin.x, 0.0f) << "the tab's gap";
    EXPECT_FLOAT_EQ(tab.mMax.x, tabX);
    EXPECT_FLOAT_EQ(b.mMin.x, bX);
    EXPECT_FLOAT_EQ(tabX, bX) << "B is drawn where the tab ends";
    EXPECT_GE(tab.mMin.x, a.mMax.x - 0.5f) << "the gap follows A";
    EXPECT_GT(b.mMax.x, b.mMin.x);
}

// With two usable entries a third pixel size replaces the entry used least
// recently; a size still cached is found again without a new entry.
TEST_F(TextNodeGLTest, ScreenResolutionReplacesTheLeastRecentlyUsedEntry)
{
    RenderingSetting& setting = TextGlobalSetting::GetRenderingSetting();
    const uint32_t capacity = setting.BestQualityCacheCapacity();
    setting.BestQualityCacheCapacity(2);
    AutoPtr<SingleTextNode> node = MakeLabel(u"Hi", {1, 0, 0, 1}, 8.0f, -28.0f, -8.0f);
    node->SetTextFlags(ATextNode::eScreenResolution, true);
    std::vector<std::vector<float>> seen;
    for (float width : {64.0f, 32.0f, 64.0f, 16.0f, 64.0f})
    {
        mViewWidth = width;
        DrawNodes({node.Get()});
        seen.push_back(CachedResolutions(*node));
    }
    setting.BestQualityCacheCapacity(capacity);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1], (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(seen[2], (std::vector<float>{1.0f, 2.0f})) << "size 1 found again";
    EXPECT_EQ(seen[3], (std::vector<float>{1.0f, 4.0f})) << "size 2, used least recently, makes room";
    EXPECT_EQ(seen[4], (std::vector<float>{1.0f, 4.0f}));
}

// A node whose origin lies on the eye plane of a perspective camera has no
// depth there: its pixel size cannot be projected, so its glyphs are made
// for the largest size there is (2^24 pixels per unit).
TEST_F(TextNodeGLTest, ScreenResolutionOnTheEyePlaneTakesTheUnprojectableSize)
{
    AutoPtr<SingleTextNode> node = MakeLabel(u"Hi", {1, 0, 0, 1}, 8.0f, -28.0f, -8.0f);
    node->SetTextFlags(ATextNode::eScreenResolution, true);
    // The eye at the world origin looking along z: the label's plane z = 0 is the eye plane.
    AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                                                     {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.9f, 1.0f, 0.5f, 50.0f, true)));
    DrawNodes({node.Get()}, camera.Get());
    ASSERT_NE(node->LodCache(), nullptr);
    EXPECT_EQ(CachedResolutions(*node), (std::vector<float>{16777216.0f}));
}

// A text node under the get-edge graph gives one line item of its glyph
// outlines, sampled as the outlines sample themselves, pulled towards the
// viewer and not selectable; the triangles its glyphs are filled with give
// no edges, and no connectivity is published for the outlines.
TEST_F(TextNodeGLTest, AnEdgeGraphDrawsTheGlyphOutlinesOfAText)
{
    Graphics::InitStyleGraphs();
    AutoPtr<GeometryTextNode> node = MakeLabel<GeometryTextNode>(u"Geo", {0, 1, 0, 1}, 16.0f, -28.0f, -8.0f);
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Graphics::StyleGraphs::GetEdgeGraph());
    AutoPtr<Graphics::StyleGraph> graph(made ? dynamic_cast<Graphics::StyleGraph*>(made) : nullptr);
    ASSERT_TRUE(graph);
    node->Style(graph.Get());

    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(&Device()).Detach();
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection =
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(64.0f, 64.0f, 1.0f, 50.0f, true));
    AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(*dc);
    auto* agent = new Graphics::SwapAgent();
    Graphics::TraversalState* state =
        Graphics::TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(node.Get());
    agent->BeginPass(*dc, nullptr, false);
    agent->Visit(*dc, state, nullptr);
    agent->EndPass(*dc, nullptr);

    // What the outlines give when sampled on their own.
    AutoPtr<Objects::ListOfCurves<float>> curves(node->OutlineCurves());
    ASSERT_TRUE(curves);
    Objects::APrimitiveContext sampling;
    sampling.ActivePrimitive(curves.Get());
    sampling.Offset(curves->GeometryOffset());
    sampling.OffsetFlag(true);
    Objects::ListOfInts counts;
    ASSERT_TRUE(sampling.ActiveSamplingCount(counts));
    Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
    Devices::IndexBufferBuilder indices(64);
    ASSERT_TRUE(sampling.SamplePoints(&vertices, &indices, counts));

    ASSERT_EQ(state->RenderItems().Count(), 1) << "the outlines only";
    Devices::IRenderItem* item = state->RenderItems()[0];
    ASSERT_TRUE(item && item->RenderGeometry());
    Devices::IRenderGeom* lines = item->RenderGeometry();
    EXPECT_EQ(int(lines->PrimitiveType()) & 0xfff, int(sampling.PrimitiveType()));
    EXPECT_EQ(lines->VertexCount(), vertices.VertexCount());
    EXPECT_EQ(lines->PrimitiveCount(), indices.Count() / 2) << "one segment per outline segment, no inner edges";
    EXPECT_TRUE(item->Unselectable());
    EXPECT_TRUE(item->IgnoreParentTransform());
    auto* connectivities = static_cast<Graphics::LineConnectivityContainer*>(node->GetAttachmentRefCountedData(
        Graphics::LineConnectivityContainer::LineConnectivityContainerID()));
    EXPECT_TRUE(!connectivities || connectivities->Count() == 0);

    // The first outline point lands where the node places it, a little
    // nearer the viewer (the contour depth bias) in clip depth.
    const Objects::ADevMatrix& itemMatrix = item->WorldMatrix()->Matrix();
    const Objects::ADevMatrix& nodeMatrix = node->WorldMatrix()->Matrix();
    vertices.CurrentVertex(0);
    const vec3<float> local = vertices.Position();
    const vec3<double> o = curves->GeometryOffset();
    auto place = [](const Objects::ADevMatrix& m, double x, double y, double z, int c)
    { return x * m(0, c) + y * m(1, c) + z * m(2, c) + m(3, c); };
    const double ox = o.x + local.x, oy = o.y + local.y, oz = o.z + local.z;
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(place(itemMatrix, local.x, local.y, local.z, c), place(nodeMatrix, ox, oy, oz, c), 1e-3) << c;
    EXPECT_LT(place(itemMatrix, local.x, local.y, local.z, 2), place(nodeMatrix, ox, oy, oz, 2));

    state->Delete();
    agent->Delete();
    dc->ReleaseRef();
}
