/*
 * Runs the item buffer stage over small worlds of line nodes and checks which parts of the lines
 * it finds visible. The fixture builds two crossing lines, a camera and a colour and a depth
 * target; its tests put nodes into a ListWorld, initialize a stage on the shared interpreter, pass
 * the arguments and call Run. The stage leaves its results on the nodes, as an item under
 * ItemBufferID with line connectivity, and the helpers read them back from there. Further tests
 * cover the pass limit, worlds without lines, failing runs and the texture layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "core/states/TraversalState.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "stylization/itembuffer/ItemBufferStage.h"
#include "stylization/itembuffer/ItemBufferSwapAgent.h"
#include "stylization/lines/LineConnectivity.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Devices::AParameter;

// A count within the 1024 maximum width gets one row, its width rounded up to a power of two: 3
// becomes 4 x 1 and 600 becomes 1024 x 1. A larger count gets the smallest power-of-two square
// that holds it: 1025 needs 64 x 64, since 32 x 32 holds just 1024 texels.
TEST(ItemBufferStageLayout, SegmentTexturesArePowerOfTwoRowsOrSquares)
{
    struct Case
    {
        int texels, width, height;
    };
    const Case cases[] = {{1, 1, 1},       {600, 1024, 1},  {1024, 1024, 1}, {1025, 64, 64},
                          {2000, 64, 64},  {4096, 64, 64},  {3, 4, 1},       {1024 * 1024, 1024, 1024}};
    for (const Case& c : cases)
    {
        int w = 0, h = 0;
        ASSERT_TRUE(ItemBufferStage::TextureLayout(c.texels, 1024, 1024, w, h)) << c.texels;
        EXPECT_EQ(w, c.width) << c.texels;
        EXPECT_EQ(h, c.height) << c.texels;
    }
    int w = 0, h = 0;
    // 1024 x 1024 is the largest layout, so one texel more is refused, and so is a count of zero.
    // A caller with nothing to store still has to ask for one texel to get a texture.
    EXPECT_FALSE(ItemBufferStage::TextureLayout(1024 * 1024 + 1, 1024, 1024, w, h)) << "more than the sides hold";
    EXPECT_FALSE(ItemBufferStage::TextureLayout(0, 1024, 1024, w, h));
}

// Two single-segment lines seen by an orthographic camera 20 units wide on
// the 64 x 64 OpenGL device: a vertical one in front (z 0) crossing a
// horizontal one behind it (z 5). Each line has its connectivity.
class ItemBufferStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    // The device suite comes up before GFXToolkit, and TearDownTestSuite takes the two down in the
    // reverse order, so the toolkit is never up without the device suite.
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    // Builds the scene afresh for each test, because a run attaches its results to the nodes and
    // reused nodes would carry the items of an earlier test. The context needs the device and the
    // interpreter needs the context, which fixes their order here.
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        front = Line({0.3f, -8.0f, 0.0f, 0.3f, 8.0f, 0.0f});
        back = Line({-8.0f, 0.3f, 5.0f, 8.0f, 0.3f, 5.0f});
        context = new Devices::ADrawContext(&Device());
        interpreter = std::make_unique<ScriptInterpreter>(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        // The eye is at z -10 looking towards the origin, so the front line at z 0 is 10 units
        // away and the back line at z 5 is 15 units away. Both lie between the near and far
        // distances of 1 and 50.
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection =
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true));
        camera = new Devices::ARenderCamera(view, projection);
        target = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
        ASSERT_TRUE(target && depth);
    }
    // The interpreter lets go of its resources and is destroyed while the context it was built on
    // still exists. The two targets are raw pointers from the target cache, so they have to be
    // released by hand.
    void TearDown() override
    {
        interpreter->ReleaseAll();
        interpreter.reset();
        context = nullptr;
        target->Release();
        depth->Release();
        front = back = nullptr;
        APipeline::Terminate();
    }

    // Makes a node with one line item and registers a connectivity for that same item, which is
    // the key GetConnectivity later looks up. The index pair {0, 1} describes a single segment, so
    // xyz is expected to hold two points, six floats.
    Objects::AutoPtr<GeometryNode> Line(const std::vector<float>& xyz)
    {
        Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        auto mesh = Testing::LineMesh(xyz);
        auto* item = new Devices::RenderItem(DeviceTests::Solid(Device(), 1, 1, 1, 1), mesh.Get());
        node->RenderItem(item);
        Objects::AutoPtr<LineConnectivityContainer> lines(new LineConnectivityContainer());
        Objects::AutoPtr<LineConnectivity> c(new LineConnectivity(item, eEdgeConnectivity));
        c->Connectivity({0, 1});
        lines->AddConnectivity(c.Get());
        node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(), lines.Get());
        return node;
    }

    // Fills the parameters the stage reads during Run. The tests call it after Initialize, and a
    // test may overwrite single entries afterwards, as the pass limit test does with the two
    // targets.
    void Arguments(ItemBufferStage& stage, Objects::IWorld* world)
    {
        Devices::AParameterSet& a = stage.Arguments();
        a[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        a[Objects::Intern(u"World")]->AsWorld(world);
        a[Objects::Intern(u"Target")]->AsTarget(target);
        a[Objects::Intern(u"DepthStencil")]->AsTarget(depth);
        a[Objects::Intern(u"lineInputType")]->AsString(u"BaseData");
    }

    // The node's "ItemBuffer" item, or null.
    static Devices::RenderItem* Output(GeometryNode& node)
    {
        // Three cases give null: the node has no attribute list, it has no container under
        // ItemBufferID, or the container does not hold exactly one entry. The tests therefore use
        // a null result as proof that nothing was emitted.
        CacheContainer c;
        AttributeCache* list = node.Attributes();
        if (!list ||
            !list->GetCacheContainer(c, ItemBufferSwapAgent::ItemBufferID(), AttributeLODList::UnstylizedID(), 15, 1) ||
            c.Count() != 1)
            return nullptr;
        return static_cast<Devices::RenderItem*>(c[0]->GetInterface(Devices::RenderItem::InterfaceID()));
    }

    // The positions of an output item (normalized device coordinates and marks).
    static std::vector<vec3<float>> Points(Devices::RenderItem& item)
    {
        std::vector<vec3<float>> points;
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            item.RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr;
        if (!vb)
            return points;
        auto* data = static_cast<const float*>(vb->Map(0, Devices::eMapRead));
        for (int i = 0; data && i < vb->VertexCount(); ++i)
        {
            // The step is taken on a float pointer, so Stride(0) counts floats here, not bytes.
            // The first three floats of a vertex are x, y and the end mark in z.
            const float* p = data + size_t(i) * size_t(vb->Stride(0));
            points.push_back({p[0], p[1], p[2]});
        }
        return points;
    }

    // Looks an item up in the same container in which Line registered the input item. Finding an
    // output item there shows that the stage added a connectivity for it; a node without a
    // container gives null.
    static LineConnectivity* ConnectivityOf(GeometryNode& node, Devices::RenderItem* item)
    {
        auto* lines = static_cast<LineConnectivityContainer*>(
            node.GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
        return lines ? lines->GetConnectivity(item) : nullptr;
    }

    Objects::AutoPtr<GeometryNode> front, back;
    Objects::AutoPtr<Devices::ADrawContext> context;
    std::unique_ptr<ScriptInterpreter> interpreter;
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    // Acquired in SetUp and released in TearDown. They are plain pointers, so no destructor gives
    // them back.
    Devices::ATarget* target = nullptr;
    Devices::ATarget* depth = nullptr;
};

// Checks the emitted geometry itself, without drawing it: point counts, positions, end marks and
// connectivity of both output items.
TEST_F(ItemBufferStageGLTest, TheFrontLineStaysWholeAndTheBackLineIsCutInTwo)
{
    ARenderNode* nodes[2] = {back.Get(), front.Get()};
    ListWorld world(nodes, 0, 2);
    ItemBufferStage stage(&Device(), *interpreter);
    ASSERT_TRUE(stage.Initialize(true));
    ASSERT_TRUE(stage.RenderFragment() && stage.GeometryFragment()) << "both fragments are registered";
    Arguments(stage, &world);
    ASSERT_TRUE(stage.Run(0.0, nullptr));
    EXPECT_FALSE(stage.HoldsTargets()) << "every target is given back";
    EXPECT_TRUE(stage.Done());
    EXPECT_GE(stage.PassesRun(), 2) << "the back line needs a second pass past its hidden stretch";
    EXPECT_LE(stage.PassesRun(), ItemBufferStage::kMaxPasses);
    // Two segments and the spare make 3 texels, which round up to a row of 4.
    EXPECT_EQ(stage.TextureWidth(), 4) << "two segments and one spare texel";
    EXPECT_EQ(stage.TextureHeight(), 1);

    Devices::RenderItem* whole = Output(*front);
    ASSERT_TRUE(whole);
    std::vector<vec3<float>> f = Points(*whole);
    // A visible part is stored as a pair of points, its start and its end, so the point count is
    // twice the number of parts: 2 for the whole front line, 4 for the cut back line.
    ASSERT_EQ(f.size(), 2u) << "one part";
    // x = 0.3 of 20 units wide is ndc 0.03; y from -0.8 to 0.8.
    EXPECT_NEAR(f[0].x, 0.03f, 0.05f);
    EXPECT_NEAR(f[0].y, -0.8f, 0.05f);
    EXPECT_NEAR(f[1].y, 0.8f, 0.05f);
    EXPECT_FLOAT_EQ(f[0].z, kPolylineEndMark) << "the polyline's true start";
    EXPECT_FLOAT_EQ(f[1].z, kPolylineEndMark) << "the polyline's true end";
    LineConnectivity* frontLines = ConnectivityOf(*front, whole);
    ASSERT_TRUE(frontLines);
    EXPECT_EQ(frontLines->PolylineCount(), 1);

    Devices::RenderItem* cut = Output(*back);
    ASSERT_TRUE(cut);
    std::vector<vec3<float>> b = Points(*cut);
    ASSERT_EQ(b.size(), 4u) << "two parts";
    // Seen from -z, +x lies to the left: the back line runs from ndc 0.8 to -0.8.
    const float gapA = std::min(b[1].x, b[2].x), gapB = std::max(b[1].x, b[2].x);
    // The points b[1] and b[2] are the inner ends of the two parts and so bound the gap. Taking
    // their minimum and maximum makes the checks independent of the direction in which the line
    // runs. A width of 0.3 in ndc is just under 10 of the 64 pixels.
    EXPECT_LT(gapA, 0.03f);
    EXPECT_GT(gapB, 0.03f);
    EXPECT_LT(gapB - gapA, 0.3f) << "a narrow gap where the front line covers it";
    // The line reaches 8 of the 10 units from the centre to the edge, hence 0.8. Taking the larger
    // of the two absolute values means that just the farther outer end is compared.
    EXPECT_NEAR(std::max(std::abs(b[0].x), std::abs(b[3].x)), 0.8f, 0.05f);
    for (const vec3<float>& p : b)
        EXPECT_NEAR(p.y, 0.03f, 0.05f);
    LineConnectivity* backLines = ConnectivityOf(*back, cut);
    ASSERT_TRUE(backLines);
    EXPECT_EQ(backLines->PolylineCount(), 2) << "each part a polyline of its own";
}

// Covers the way from the stage's output to the screen: after Run a separate pipeline draws the
// emitted items and the pixels are read back. The input items are all built with the same solid
// colour 1, 1, 1, 1, so green and red pixels tell the output items apart from them.
TEST_F(ItemBufferStageGLTest, TheDrawnPartsLeaveAGapWhereTheFrontLineCrosses)
{
    ARenderNode* nodes[2] = {back.Get(), front.Get()};
    ListWorld world(nodes, 0, 2);
    ItemBufferStage stage(&Device(), *interpreter);
    ASSERT_TRUE(stage.Initialize(true));
    Arguments(stage, &world);
    ASSERT_TRUE(stage.Run(0.0, nullptr));

    // The output items, drawn from the nodes' "ItemBuffer" data: the back
    // line's node comes first (green), the front line's second (red).
    Device().BindTargets(0, nullptr, nullptr);
    // A black background differs from both line colours, so IsColour does not count an undrawn
    // pixel as part of a line.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    camera->Activate(*context);
    APipeline pipeline;
    auto* agents = new ListOfAgents();
    agents->AddAgent(Objects::Intern(u"SwapAgent"));
    agents->AddAgent(Objects::Intern(u"DrawAgent"));
    pipeline.Agents(agents);
    TraversalState* root = TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // This is the same identifier Output looks up. It points the traversal at the stage's results
    // instead of the nodes' base geometry.
    root->InputType(ItemBufferSwapAgent::ItemBufferID());
    pipeline.Run(*context, root, &world);

    // The back line's row (ndc y 0.03) and the front line's column (ndc x 0.03).
    int green = 0, redInRow = 0, gapStart = -1, gapEnd = -1;
    // With 64 pixels, (1 + 0.03) * 32 = 32.96 gives column 32, and (1 - 0.03) * 32 = 31.04 gives
    // row 31 with rows counted downwards.
    const int row = 31, column = 32;
    std::vector<bool> isGreen(64);
    for (int x = 0; x < 64; ++x)
    {
        bool g = false;
        // One row to either side is read as well, because the line lies close to a pixel boundary
        // and may be rasterized into a neighbouring row.
        for (int y = row - 1; y <= row + 1; ++y)
            g = g || DeviceTests::IsColour(At(x, y), 0, 255, 0, 8);
        isGreen[size_t(x)] = g;
        green += g ? 1 : 0;
        redInRow += DeviceTests::IsColour(At(x, row), 255, 0, 0, 8) || DeviceTests::IsColour(At(x, row + 1), 255, 0, 0, 8);
    }
    // The back line covers ndc -0.8 to 0.8, about pixels 6.4 to 57.6. Columns 10 to 53 lie well
    // inside it, so a column that is not green there belongs to a gap and not to the background
    // past the ends. As the first and last such columns are kept, two separate gaps would show up
    // as one wide one and break the limit of 4.
    for (int x = 10; x < 54; ++x)
        if (!isGreen[size_t(x)])
        {
            if (gapStart < 0)
                gapStart = x;
            gapEnd = x;
        }
    // The uncut line would cover about 51 columns, so more than 40 leaves room for the gap and for
    // inexact ends.
    EXPECT_GT(green, 40) << "most of the back line is visible";
    ASSERT_GE(gapStart, 0) << "the back line is cut";
    EXPECT_LE(gapEnd - gapStart, 4) << "by a narrow gap";
    EXPECT_LE(std::abs((gapStart + gapEnd) / 2 - column), 2) << "where the front line crosses";
    EXPECT_GE(redInRow, 1) << "the front line is drawn through the gap";
    int red = 0;
    for (int y = 0; y < 64; ++y)
        red += DeviceTests::IsColour(At(column, y), 255, 0, 0, 8) || DeviceTests::IsColour(At(column - 1, y), 255, 0, 0, 8) ||
               DeviceTests::IsColour(At(column + 1, y), 255, 0, 0, 8);
    // The front line is also about 51 pixels long. Nothing hides it, so the limit is tighter than
    // the one for the back line.
    EXPECT_GT(red, 45) << "the front line is whole";
}

// The pass limit is not an error: Run still succeeds and emits the parts found so far, and Done is
// what tells the caller that the result is incomplete.
TEST_F(ItemBufferStageGLTest, TheLoopStopsAfterTenPassesAndEmitsWhatItFound)
{
    // Twelve front lines cross the back line, which so has thirteen parts:
    // one pass finds one of them.
    std::vector<Objects::AutoPtr<GeometryNode>> crossing;
    // The nodes vector holds plain pointers; the references that keep the twelve lines alive are
    // in crossing, which therefore has to outlive the run.
    std::vector<ARenderNode*> nodes = {back.Get()};
    for (int k = 0; k < 12; ++k)
    {
        // The lines stand one unit apart from -6.05 to 4.95, all within the back line's -8 to 8,
        // so twelve cuts leave thirteen parts.
        const float x = -6.05f + float(k);
        crossing.push_back(Line({x, -8.0f, 0.0f, x, 8.0f, 0.0f}));
        nodes.push_back(crossing.back().Get());
    }
    ListWorld world(nodes.data(), 0, int(nodes.size()));
    // One unit is 12.8 pixels on a 256 pixel target but only 3.2 on the fixture's 64, so the
    // larger target keeps neighbouring gaps clearly apart.
    Devices::ATarget* large = Device().Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* largeDepth =
        Device().Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_D24_UNORM_S8_UINT);
    ASSERT_TRUE(large && largeDepth);
    ItemBufferStage stage(&Device(), *interpreter);
    ASSERT_TRUE(stage.Initialize(true));
    Arguments(stage, &world);
    // These replace the fixture's targets and have to follow Arguments, which would otherwise set
    // the small ones again.
    stage.Arguments()[Objects::Intern(u"Target")]->AsTarget(large);
    stage.Arguments()[Objects::Intern(u"DepthStencil")]->AsTarget(largeDepth);
    // The result is kept and asserted after the two releases, because a failing ASSERT leaves the
    // test at once and would skip them.
    const bool ran = stage.Run(0.0, nullptr);
    large->Release();
    largeDepth->Release();
    ASSERT_TRUE(ran);
    EXPECT_EQ(stage.PassesRun(), ItemBufferStage::kMaxPasses);
    EXPECT_FALSE(stage.Done());
    EXPECT_FALSE(stage.HoldsTargets());
    // Thirteen segments and the spare make 14 texels, which round up to 16.
    EXPECT_EQ(stage.TextureWidth(), 16) << "thirteen segments and one spare texel";
    Devices::RenderItem* cut = Output(*back);
    ASSERT_TRUE(cut);
    // Ten parts of two points each; the other three of the thirteen are left out.
    EXPECT_EQ(Points(*cut).size(), 20u) << "the ten parts found by the last pass";
    for (auto& node : crossing)
    {
        Devices::RenderItem* whole = Output(*node);
        ASSERT_TRUE(whole);
        EXPECT_EQ(Points(*whole).size(), 2u);
    }
}

// No segments and one spare texel give the 1 x 1 texture. The loop tries an empty world first and
// then the triangle alone, and both must finish normally instead of failing on a zero count.
TEST_F(ItemBufferStageGLTest, AWorldWithoutLinesTakesOnePassOverOneTexel)
{
    // A triangle only: the lines-only agents pass it over, nothing is counted.
    Objects::AutoPtr<GeometryNode> face = Objects::MakeShared<GeometryNode>();
    face->RenderItem(new Devices::RenderItem(DeviceTests::Solid(Device(), 1, 1, 1, 1),
                                             Testing::LineMesh({-5, -5, 0, 5, -5, 0, 0, 5, 0}, {},
                                                               Objects::EPRIMITIVE_TRIANGLELIST)
                                                 .Get()));
    ARenderNode* nodes[1] = {face.Get()};
    for (int count : {0, 1})
    {
        ListWorld world(nodes, 0, count);
        ItemBufferStage stage(&Device(), *interpreter);
        ASSERT_TRUE(stage.Initialize(true));
        Arguments(stage, &world);
        ASSERT_TRUE(stage.Run(0.0, nullptr)) << count;
        EXPECT_EQ(stage.TextureWidth(), 1);
        EXPECT_EQ(stage.TextureHeight(), 1);
        EXPECT_EQ(stage.PassesRun(), 1);
        EXPECT_TRUE(stage.Done());
        EXPECT_FALSE(stage.HoldsTargets());
    }
    EXPECT_FALSE(Output(*face));
}

// Takes the segmentCount output away from the id pass's fragment before the run. Without it the
// stage cannot size its texture, and the failure path still has to return the targets acquired so
// far.
TEST_F(ItemBufferStageGLTest, WithoutASegmentCountTheRunFailsAndGivesItsTargetsBack)
{
    ARenderNode* nodes[2] = {back.Get(), front.Get()};
    ListWorld world(nodes, 0, 2);
    ItemBufferStage stage(&Device(), *interpreter);
    ASSERT_TRUE(stage.Initialize(true));
    Arguments(stage, &world);
    ASSERT_TRUE(stage.RenderFragment());
    Devices::AParameterSet& outputs = stage.RenderFragment()->Outputs();
    const int index = outputs.IndexOfName(Objects::Intern(u"segmentCount"));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(outputs.RemoveAt(index));
    EXPECT_FALSE(stage.Run(0.0, nullptr));
    EXPECT_FALSE(stage.HoldsTargets());
    EXPECT_FALSE(Output(*front)) << "nothing is emitted by a failed run";
}

// Edits the script of the render fragment so that it reports a count of the test's choosing. A
// count that is too small must fail the run, one that is larger than needed is accepted, and one
// that is not set at all fails again.
TEST_F(ItemBufferStageGLTest, ACountBelowTheSegmentsMetFailsTheRun)
{
    ARenderNode* nodes[2] = {back.Get(), front.Get()};
    ListWorld world(nodes, 0, 2);
    ItemBufferStage stage(&Device(), *interpreter);
    ASSERT_TRUE(stage.Initialize(true));
    Arguments(stage, &world);
    auto* script = stage.RenderFragment()
                       ? static_cast<ScriptFragment*>(stage.RenderFragment()->GetInterface(ScriptFragment::InterfaceID()))
                       : nullptr;
    ASSERT_TRUE(script);
    // The id pass reports no segment: one texel, while the traversals meet two.
    ASSERT_TRUE(script->Commands().RemoveCommand(Objects::Intern(u"GetRenderParameter")));
    script->Commands().InsertCommand(-1, u"SetParameter", u"@segmentCount", u"0");
    EXPECT_FALSE(stage.Run(0.0, nullptr));
    // The reported 0 plus the spare texel gives a width of 1, too little for the two segments of
    // the world.
    EXPECT_EQ(stage.TextureWidth(), 1);
    EXPECT_FALSE(stage.HoldsTargets());
    EXPECT_FALSE(Output(*front)) << "nothing is emitted by a failed run";

    // A run whose id pass sets no count does not reuse the last one.
    ASSERT_TRUE(script->Commands().RemoveCommand(Objects::Intern(u"SetParameter")));
    // Each call takes out one command. Both must succeed, so the script holds another SetParameter
    // besides the one inserted above, and both have to go before the new count is put in.
    ASSERT_TRUE(script->Commands().RemoveCommand(Objects::Intern(u"SetParameter")));
    script->Commands().InsertCommand(-1, u"SetParameter", u"@segmentCount", u"8");
    ASSERT_TRUE(stage.Run(0.0, nullptr)) << "a count that holds the segments";
    ASSERT_TRUE(Output(*front));
    ASSERT_TRUE(script->Commands().RemoveCommand(Objects::Intern(u"SetParameter")));
    // The run before this one succeeded with a count of 8, so this failure shows that the old
    // value was not carried over.
    EXPECT_FALSE(stage.Run(0.0, nullptr));
    EXPECT_FALSE(stage.HoldsTargets());
}

// Needs no OpenGL device: a recording device reports feature level 29, one below the limit. The
// target cache must hold as many targets after the failed run as before it.
TEST(ItemBufferStage, BelowFeatureLevel30TheRunFailsBeforeAcquiringAnything)
{
    GFXToolkit::Initialize();
    {
        // The inner block ends the lifetime of the stage, interpreter, context and device before
        // GFXToolkit is shut down.
        Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 8, 8));
        device->FeatureLevel(29);
        Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
        ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        ItemBufferStage stage(device.Get(), interpreter);
        ASSERT_TRUE(stage.Initialize(true));
        const int before = device->Caches().Targets().Count();
        EXPECT_FALSE(stage.Run(0.0, nullptr));
        EXPECT_EQ(device->Caches().Targets().Count(), before);
        EXPECT_FALSE(stage.GetIsAborted());
        stage.SetIsAborted(true);
        EXPECT_TRUE(dc->GetIsAborted()) << "the abort flag is the interpreter's draw context's";
        interpreter.ReleaseAll();
    }
    GFXToolkit::Shutdown();
}
} // namespace
} // namespace Vyx::Graphics
