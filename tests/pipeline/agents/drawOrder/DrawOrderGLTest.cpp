#include "tests/pipeline/agents/drawOrder/DrawOrderPipelineTestSupport.h"

namespace DrawOrderPipelineTests
{
namespace
{
using DeviceTests::IsColour;

// Draw-order worlds drawn on the OpenGL-core device, in a pass on the calling
// thread and in a pass walked by the traversal thread (whose draws the
// calling thread makes).
class DrawOrderGLTest : public DeviceTests::GLDeviceTest
{
protected:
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
    void TearDown() override { APipeline::Terminate(); }

    // A quad over the whole height between two x values in device units,
    // solid, with the draw-order depth asked for.
    ItemsNode* Quad(float x0, float x1, float r, float g, float b, float opacity = 1.0f)
    {
        Devices::SolidEffectInstance* effect = Solid(Device(), r, g, b, opacity);
        effect->UseDrawOrderZ(true);
        mEffects.emplace_back(effect);
        mGeometry.emplace_back(
            MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST,
                     {x0, -1, 0.5f, x0, 1, 0.5f, x1, 1, 0.5f, x0, -1, 0.5f, x1, 1, 0.5f, x1, -1, 0.5f}));
        auto* node = new ItemsNode();
        node->Add(mGeometry.back().Get(), effect);
        mNodes.emplace_back(node);
        return node;
    }

    void Run(Objects::IWorld* world, bool multiThreaded)
    {
        ADrawContext* dc = NewContext(&Device());
        APipeline pipeline;
        auto* list = new ListOfAgents();
        for (const char16_t* name : {u"DrawOrderWorldParentAgent", u"SwapAgent", u"DrawOrderWorldSetZAgent",
                                     u"DrawOrderWorldTransparencyAgent", u"DrawAgent"})
            EXPECT_TRUE(list->AddAgent(Objects::Intern(name)));
        pipeline.Agents(list);
        pipeline.MultiThreaded(multiThreaded);
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
        dc->ReleaseRef();
    }

    void Segments(bool multiThreaded)
    {
        DeviceTests::ReportCapture reports;
        Objects::AutoPtr<DrawZDepthWorld> world(new DrawZDepthWorld(&Device(), 0, false, true, 1e-6f, 1e-6f));
        // Segment 0 near, segment 1 far: segment 1 still covers segment 0.
        ASSERT_TRUE(world->Add(Quad(-1.0f, 0.5f, 1, 0, 0), 0, 0.3f, 0.0f));
        ASSERT_TRUE(world->Add(Quad(-0.5f, 1.0f, 0, 1, 0), 1, 0.9f, 0.0f));
        // A half-transparent white quad over the green one.
        ASSERT_TRUE(world->Add(Quad(0.75f, 1.0f, 1, 1, 1, 0.5f), 1, 0.5f, 0.0f));
        Run(world.Get(), multiThreaded);
        EXPECT_TRUE(IsColour(At(4, 32), 255, 0, 0));
        EXPECT_TRUE(IsColour(At(32, 32), 0, 255, 0)) << "the later segment covers the earlier one";
        EXPECT_TRUE(IsColour(At(62, 32), 128, 255, 128, 2)) << "the transparent quad blends over the green";
        EXPECT_TRUE(IsColour(At(54, 32), 0, 255, 0));
        EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
    }

    void Order(bool multiThreaded, bool consolidated = false, int frames = 1)
    {
        DeviceTests::ReportCapture reports;
        Objects::AutoPtr<DrawOrderWorld> world(
            new DrawOrderWorld(&Device(), 0, consolidated, 1048576, 1.0f / 8388608));
        // Left pair: the node added later, at the front, covers. Right pair:
        // the node added later goes to the back and is covered. The nodes
        // are drawn in no particular order: only their depths decide.
        ASSERT_TRUE(world->AddAtFront(Quad(-1.0f, -0.25f, 1, 1, 0)));
        ASSERT_TRUE(world->AddAtFront(Quad(-0.75f, 0.0f, 0, 1, 1)));
        ASSERT_TRUE(world->AddAtFront(Quad(0.0f, 0.75f, 1, 0, 1)));
        ASSERT_TRUE(world->AddAtBack(Quad(0.25f, 1.0f, 1, 1, 1)));
        for (int frame = 0; frame < frames; ++frame)
            Run(world.Get(), multiThreaded);
        EXPECT_TRUE(IsColour(At(4, 32), 255, 255, 0));
        EXPECT_TRUE(IsColour(At(16, 32), 0, 255, 255)) << "the later node covers the earlier";
        EXPECT_TRUE(IsColour(At(48, 32), 255, 0, 255)) << "the node behind is covered";
        EXPECT_TRUE(IsColour(At(60, 32), 255, 255, 255));
        EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
    }

    std::vector<Objects::AutoPtr<Devices::EffectInstance>> mEffects;
    std::vector<Objects::AutoPtr<Devices::IRenderGeom>> mGeometry;
    std::vector<Objects::AutoPtr<ARenderNode>> mNodes;
};
} // namespace

TEST_F(DrawOrderGLTest, SerialPassLetsLaterSegmentsCoverAndBlendsTransparentItems)
{
    Segments(false);
}

TEST_F(DrawOrderGLTest, TraversalThreadPassLetsLaterSegmentsCoverAndBlendsTransparentItems)
{
    Segments(true);
}

TEST_F(DrawOrderGLTest, SerialPassDrawsNodesInTheHostsOrder)
{
    Order(false);
}

TEST_F(DrawOrderGLTest, TraversalThreadPassDrawsNodesInTheHostsOrder)
{
    Order(true);
}
// A consolidated world's segments merge their nodes and realize them through
// the agents the world composed for them: the merged items keep the host's
// order, frame after frame.
TEST_F(DrawOrderGLTest, AConsolidatedWorldDrawsNodesInTheHostsOrder)
{
    Order(false, true, 3);
}

TEST_F(DrawOrderGLTest, AConsolidatedWorldDrawsNodesInTheHostsOrderOnTheTraversalThread)
{
    Order(true, true, 3);
}
} // namespace DrawOrderPipelineTests
