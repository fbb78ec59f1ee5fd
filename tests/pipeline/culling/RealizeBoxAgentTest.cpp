#include "core/bsp/BSPCell.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// A node whose box realization answers a chosen status.
class StatusNode : public TestNode
{
public:
    explicit StatusNode(int status) : TestNode(0), mStatus(status) {}
    Devices::EWorldBoxStatus RealizeWorldBox(ADrawContext&, TraversalState& state) override
    {
        if (mStatus == 0)
        {
            state.CurrentBox(mBox);
            state.CurrentLODRadius(static_cast<float>(mBox.Radius()));
        }
        return static_cast<Devices::EWorldBoxStatus>(mStatus);
    }

private:
    int mStatus;
};
} // namespace

TEST(RealizeBoxAgent, BoxStatusesDecideTheControl)
{
    DeviceTests::ReportCapture reports;
    ADrawContext dc;
    RealizeBoxAgent* agent = new RealizeBoxAgent();
    TraversalState* state = NewRootState();
    const struct
    {
        int status;
        EAgentControl result;
        size_t reports;
        bool continueUnbounded;
    } cases[] = {{0, eContinue, 0, false}, {1, eSkipAgents, 0, false}, {2, eContinue, 0, false},
                 {7, ePrune, 1, false},    {1, eContinue, 0, true},    {7, ePrune, 1, true}};
    for (const auto& c : cases)
    {
        reports.reports.clear();
        agent->ContinueUnbounded(c.continueUnbounded);
        Objects::AutoPtr<StatusNode> node = Objects::MakeShared<StatusNode>(c.status);
        node->mBox = Objects::SBox3(vec3<double>{0, 0, 0}, vec3<double>{2, 2, 2});
        state->SpatialNode(node);
        EXPECT_EQ(agent->Visit(dc, state, nullptr), c.result) << c.status;
        ASSERT_EQ(reports.reports.size(), c.reports) << c.status;
        if (c.reports)
        {
            EXPECT_EQ(reports.reports[0].message, u"Error world box status.");
        }
        node = nullptr;
    }
    state->Delete();
    agent->Delete();
}

TEST(RealizeBoxAgent, CellsHandOverTheirBoxAndEmptyCellsSkipTheAgents)
{
    ADrawContext dc;
    RealizeBoxAgent* agent = new RealizeBoxAgent();
    TraversalState* state = NewRootState();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    QuadScene scene;
    scene.Add(-1, -2, 1, 2, 3, SolidOn(*device, 1, 1, 1));
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    cell->AddMember(scene.nodes[0]);
    state->SpatialNode(cell);
    EXPECT_EQ(agent->Visit(dc, state, nullptr), eContinue);
    EXPECT_EQ(state->CurrentBox().mMax.y, 2.0);
    EXPECT_EQ(state->CurrentBox().mMax.z, 3.0);
    EXPECT_NEAR(state->CurrentLODRadius(), std::sqrt(5.0), 1e-5);
    Graphics::BSPCell* empty = new Graphics::BSPCell(0);
    state->SpatialNode(empty);
    EXPECT_EQ(agent->Visit(dc, state, nullptr), eSkipAgents);
    delete cell;
    delete empty;
    state->Delete();
    agent->Delete();
    device = nullptr;
}

TEST(RealizeBoxAgent, SmallBoxTestNeverDropsABoxAroundTheEye)
{
    ADrawContext dc;
    LookAtOrigin(dc);
    dc.ViewportSize(100, 100);
    const Objects::SBox3 aroundEye(vec3<double>{-1, -1, -11}, vec3<double>{1, 1, -9});
    const Objects::SBox3 behind(vec3<double>{-0.01, -0.01, -15.01}, vec3<double>{0.01, 0.01, -14.99});
    const Objects::SBox3 farSmall(vec3<double>{-0.01, -0.01, 39.99}, vec3<double>{0.01, 0.01, 40.01});
    const Objects::SBox3 nearLarge(vec3<double>{-20, -20, -20}, vec3<double>{20, 20, 20});
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, aroundEye));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, behind));
    EXPECT_TRUE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, farSmall));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, nearLarge));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 0.0f, farSmall)) << "limit 0 drops nothing";
}

TEST(RealizeBoxAgent, LargestProjectedSizeOfACellsMembers)
{
    ADrawContext dc;
    LookAtOrigin(dc);
    dc.ViewportSize(100, 100);
    LODAgent* lod = new LODAgent();
    lod->BeginPass(dc, nullptr, false);
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    QuadScene scene;
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Devices::EffectInstance* solid = SolidOn(*device, 1, 1, 1);
    scene.Add(-1, -1, 1, 1, 10, solid); // radius sqrt 2 at depth 20
    scene.Add(-1, -1, 1, 1, 0, solid);  // the same radius at depth 10: the largest
    scene.Add(-0.1f, -0.1f, 0.1f, 0.1f, -5, solid);
    for (ARenderNode* n : scene.nodes)
        cell->AddMember(n);
    TraversalState* state = NewRootState();
    RealizeBoxAgent::LargestProjectedSize(dc, state, cell);
    const float r = static_cast<float>(std::sqrt(2.0));
    EXPECT_TRUE(state->LargestPixelSizeReady());
    EXPECT_NEAR(state->ScreenSize(), r / 10.0f, 1e-5f);
    EXPECT_NEAR(state->PixelSize(), r / 10.0f * 100.0f, 1e-3f);
    EXPECT_NEAR(state->ScreenDistance(), 10.0f - r, 1e-4f);
    // A member at or behind the eye makes the whole cell full size.
    scene.Add(-1, -1, 1, 1, -20, solid);
    cell->AddMember(scene.nodes.back());
    RealizeBoxAgent::LargestProjectedSize(dc, state, cell);
    EXPECT_FLOAT_EQ(state->PixelSize(), 32768.0f);
    EXPECT_FLOAT_EQ(state->ScreenSize(), 1.0f);
    state->Delete();
    delete cell;
    lod->Delete();
    device = nullptr;
}
} // namespace PipelineTests
