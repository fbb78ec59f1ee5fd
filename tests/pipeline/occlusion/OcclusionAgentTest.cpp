#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "pipeline/occlusion/OcclusionItem.h"
#include "pipeline/occlusion/OcclusionRenderItem.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
// Records, per pass, every visit that reaches it: the node, whether it is
// held back, and how many items other than occlusion items it carries.
class OcclusionProbe : public AAgent
{
public:
    struct Seen
    {
        ARenderNode* node;
        bool heldBack;
        int realItems;
    };
    Objects::IClone* Clone() override { return new OcclusionProbe(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        int real = 0;
        for (int i = 0; i < state->RenderItems().Count(); ++i)
            if (Devices::IRenderItem* item = state->RenderItems()[i])
                real += item->GetInterface(OcclusionRenderItem::InterfaceID()) ? 0 : 1;
        std::lock_guard<std::mutex> lock(mLock);
        visits.push_back({state->RenderNode(), (state->CullingState() & 0x200) != 0, real});
        return eContinue;
    }
    std::vector<Seen> visits;

private:
    std::mutex mLock;
};

const std::string kOcclusionList = "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                                   "OcclusionAgent,SwapAgent,TextureAgent,TextAgent,OcclusionProbe,DrawAgent";

// The probe agent is created by name inside the list above.
void RegisterProbe()
{
    if (!Objects::ObjModel::Factory()->Find(Objects::Intern(u"OcclusionProbe")))
        Objects::ObjModel::Factory()->AddObject(Objects::Intern(u"OcclusionProbe"), new OcclusionProbe());
}

OcclusionMonitor* MonitorOf(ARenderNode* node)
{
    return static_cast<OcclusionMonitor*>(node->GetAttachmentIDeleteData(OcclusionMonitor::AttachmentKey()));
}

class OcclusionAgentGL : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        RegisterProbe();
        dc = NewContext(&Device());
        LookAtOrigin(*dc);
    }
    void TearDown() override { dc->ReleaseRef(); }
    void Clear()
    {
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    }
    std::vector<OcclusionProbe::Seen> VisitsOf(OcclusionProbe* probe, ARenderNode* node)
    {
        std::vector<OcclusionProbe::Seen> of;
        for (const auto& v : probe->visits)
            if (v.node == node)
                of.push_back(v);
        probe->visits.clear();
        return of;
    }
    ADrawContext* dc = nullptr;
};
} // namespace

TEST_F(OcclusionAgentGL, HiddenNodeIsHeldBackAndDrawnLateOnceItsQuerySeesSamples)
{
    DeviceTests::ReportCapture reports;
    QuadScene scene;
    GeometryNode* front = scene.Add(-5, -5, 5, 5, 0, SolidOn(Device(), 1, 0, 0));
    GeometryNode* back = scene.Add(-2, -2, 2, 2, 10, SolidOn(Device(), 0, 1, 0));
    ListWorld both = scene.World();
    ListWorld backOnly(scene.nodes.data(), 1, 1);
    NamedPipeline p(kOcclusionList);
    auto* agent = p.Find<OcclusionAgent>();
    auto* probe = p.Find<OcclusionProbe>();

    // Pass 1: a first test never holds a node back; the back quad's query
    // finds it hidden behind the front one.
    Clear();
    p.Run(*dc, &both);
    auto seen = VisitsOf(probe, back);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].heldBack);
    EXPECT_EQ(agent->Issued(), 2);
    EXPECT_EQ(agent->VisibleCount(), 1);
    ASSERT_NE(MonitorOf(back), nullptr);
    EXPECT_EQ(MonitorOf(back)->testInterval.load(), 0);
    EXPECT_EQ(MonitorOf(front)->testInterval.load(), 1);

    // Pass 2: the back quad is held back; its query sees nothing, so it is
    // neither realized nor drawn.
    Clear();
    p.Run(*dc, &both);
    seen = VisitsOf(probe, back);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].heldBack);
    EXPECT_EQ(seen[0].realItems, 0);
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 32), 255, 0, 0));

    // Pass 3: without the front quad the held-back node's query sees samples,
    // and the node comes back through the deferred cycle and is drawn.
    Clear();
    p.Run(*dc, &backOnly);
    seen = VisitsOf(probe, back);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].heldBack);
    EXPECT_FALSE(seen[1].heldBack);
    EXPECT_EQ(seen[1].realItems, 1);
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 32), 0, 255, 0));
    EXPECT_EQ(agent->Outstanding(), 0);
    EXPECT_EQ(Device().Caches().Queries().Outstanding(), 0) << "every query was given back";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(OcclusionAgentGL, VisibleNodesAreTestedLessAndLessOften)
{
    QuadScene scene;
    GeometryNode* node = scene.Add(-2, -2, 2, 2, 0, SolidOn(Device(), 1, 0, 0));
    ListWorld world = scene.World();
    NamedPipeline p(kOcclusionList);
    auto* agent = p.Find<OcclusionAgent>();
    std::vector<int> intervals;
    std::vector<int> tested;
    for (int pass = 0; pass < 14; ++pass)
    {
        Clear();
        p.Run(*dc, &world);
        intervals.push_back(MonitorOf(node)->testInterval.load());
        tested.push_back(agent->Issued());
    }
    // Tested at passes 1 and 2, then after 10 skipped visits at pass 13.
    const std::vector<int> expectIntervals = {1, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 21, 21};
    const std::vector<int> expectTested = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(intervals, expectIntervals);
    EXPECT_EQ(tested, expectTested);
}

TEST_F(OcclusionAgentGL, BudgetFollowsTheTestedCount)
{
    QuadScene scene;
    for (int i = 0; i < 50; ++i)
        scene.Add(-5.0f + 0.2f * float(i), -1, -4.9f + 0.2f * float(i), 1, 0, SolidOn(Device(), 1, 0, 0));
    ListWorld world = scene.World();
    NamedPipeline p(kOcclusionList);
    auto* agent = p.Find<OcclusionAgent>();
    EXPECT_EQ(agent->Budget(), 300);
    Clear();
    p.Run(*dc, &world);
    EXPECT_EQ(agent->Tested(), 50);
    EXPECT_EQ(agent->Budget(), 8) << "a tenth of the tested nodes, at least 8";
}

TEST(OcclusionAgent, DeviceWithoutQueriesTestsNothingAndItemsFailSafely)
{
    Devices::Sys::Initialize();
    RegisterProbe();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    ADrawContext* dc = NewContext(device);
    LookAtOrigin(*dc);
    QuadScene scene;
    scene.Add(-2, -2, 2, 2, 0, SolidOn(*device, 1, 0, 0));
    ListWorld world = scene.World();
    NamedPipeline p(kOcclusionList);
    p.Run(*dc, &world);
    EXPECT_FALSE(p.Find<OcclusionAgent>()->Enabled());
    EXPECT_EQ(p.Find<OcclusionAgent>()->Tested(), 0);

    // An item whose query cannot begin draws nothing and gives its state back.
    Objects::AutoPtr<OcclusionRenderItem> item = Objects::MakeShared<OcclusionRenderItem>();
    item->State(NewRootState());
    item->Agent(p.Find<OcclusionAgent>());
    device->ClearLog();
    item->Draw(*dc, false);
    EXPECT_EQ(item->State(), nullptr);
    EXPECT_TRUE(DrawLines(*device).empty());
    EXPECT_EQ(p.Find<OcclusionAgent>()->Issued(), 0);
    EXPECT_EQ(device->Caches().Queries().Outstanding(), 0);
    auto* clone = static_cast<OcclusionRenderItem*>(item->Clone());
    EXPECT_EQ(clone->State(), nullptr);
    EXPECT_EQ(clone->EffectInst(), nullptr);
    delete clone;
    item = nullptr;

    OcclusionItem plain;
    plain.AddRef();
    device->ClearLog();
    plain.Draw(*dc, true);
    EXPECT_TRUE(device->Log().empty()) << "no query: no state change and no draw";

    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests

namespace PipelineTests
{
TEST_F(OcclusionAgentGL, TraversalThreadPassesAnswerEveryQueryAndDrawHeldBackNodes)
{
    // The calling thread draws the queued states in material order, so which
    // quad a query finds in front depends on that order; what must hold is
    // that every query is answered and given back and that a node held back
    // is drawn once its query sees samples.
    DeviceTests::ReportCapture reports;
    QuadScene scene;
    scene.Add(-5, -5, 5, 5, 0, SolidOn(Device(), 1, 0, 0));
    GeometryNode* back = scene.Add(-2, -2, 2, 2, 10, SolidOn(Device(), 0, 1, 0));
    ListWorld both = scene.World();
    ListWorld backOnly(scene.nodes.data(), 1, 1);
    NamedPipeline p(kOcclusionList);
    p.pipeline.MultiThreaded(true);
    auto* agent = p.Find<OcclusionAgent>();
    for (int pass = 0; pass < 3; ++pass)
    {
        Clear();
        p.Run(*dc, &both);
        EXPECT_EQ(agent->Outstanding(), 0);
    }
    ASSERT_NE(MonitorOf(back), nullptr);
    // Hide it for certain: a held-back node at the next pass.
    MonitorOf(back)->testInterval = 0;
    Clear();
    p.Run(*dc, &backOnly);
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 32), 0, 255, 0)) << "drawn late in the same frame";
    EXPECT_EQ(agent->VisibleCount(), 1);
    EXPECT_EQ(Device().Caches().Queries().Outstanding(), 0);
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
    APipeline::Terminate();
}
} // namespace PipelineTests

namespace PipelineTests
{
TEST(OcclusionAgent, QueriesHandedInFromSeveralDrawingThreadsAreAllKept)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    auto* agent = new OcclusionAgent();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                    agent->QueryIssued(device->Caches().Queries().Acquire(), NewRootState());
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(agent->PendingCount(), 1600);
    EXPECT_EQ(agent->Issued(), 1600);
    EXPECT_EQ(agent->Outstanding(), 1600);
    agent->Delete(); // gives the pending states back
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
