/*
 * Checks when, in what order and on which thread a DrawAgent draws. The device's class name, its
 * thread answer and the state sorting switch decide the draw mode: drawing during the visit,
 * queuing states until the traversal ends, or collecting them in per-thread maps. Some tests run a
 * whole pipeline; others call BeginPass and Visit themselves to look into the queue before
 * anything is drawn. Results are read from the device log, from the draw callback's counts or from
 * the queue.
 */
#include <set>

#include "pipeline/traversal/RunParallelTraversal.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
using DeviceTests::MakeMesh;
using DeviceTests::Solid;

// Draws through a recording device whose class name and thread answer a
// case chooses.
class DrawAgentTest : public ::testing::Test
{
protected:
    void SetUp() override { Devices::Sys::Initialize(); }
    void TearDown() override
    {
        // The pipeline is terminated while the context and device still exist. The thread limit
        // and the sorting switch are static, so they are reset here to keep one test's choice out
        // of the next.
        APipeline::Terminate();
        Devices::Sys::MaxPipelineThreads(0);
        Devices::Sys::mEnableStateSorting = false;
        if (mDc)
            mDc->ReleaseRef();
        if (mDevice)
            mDevice->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    Devices::RecordingDevice& Device(const Vyx::wchar* name, bool threads)
    {
        // Detach hands the reference over to the raw member, so the device lives until TearDown
        // releases it.
        mDevice = Objects::MakeShared<Devices::RecordingDevice>(name, threads).Detach();
        mDc = NewContext(mDevice);
        return *mDevice;
    }
    // n nodes alternating a 3-vertex red and a 6-vertex green mesh.
    void MakeAlternating(NodeSet& set, int n, Devices::IRenderItem::DrawPassCallback callback = nullptr)
    {
        // The meshes differ in vertex count as well as in colour, so the log lines of the two
        // kinds differ.
        Devices::IRenderGeom* small =
            MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
        Devices::IRenderGeom* large = MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                               {-1, -1, 0, 0, 1, 0, 1, -1, 0, -1, -1, 0, 0, 1, 0, 1, -1, 0});
        Devices::EffectInstance* red = Solid(*mDevice, 1, 0, 0);
        Devices::EffectInstance* green = Solid(*mDevice, 0, 1, 0);
        // Even nodes are small and red, odd ones large and green. In world order the material
        // therefore changes at each step, which is what makes sorting visible.
        for (int i = 0; i < n; ++i)
            set.Add(i % 2 ? large : small, i % 2 ? green : red, callback);
    }

    Devices::RecordingDevice* mDevice = nullptr;
    ADrawContext* mDc = nullptr;
};

TEST_F(DrawAgentTest, SingleThreadedPassDrawsEveryStateDuringItsVisit)
{
    Devices::RecordingDevice& device = Device(u"VirtualDeviceGLCore", true);
    NodeSet set;
    MakeAlternating(set, 10);
    ListWorld world = set.World();
    DrawRig rig;
    rig.Run(*mDc, &world);
    // Mode 0 draws within the visit, so the queue is still empty after both runs.
    EXPECT_EQ(rig.draw->DrawMode(), 0);
    EXPECT_EQ(DrawLines(device).size(), 10u);
    // Items that report themselves hidden are not drawn.
    static_cast<Devices::RenderItem*>(static_cast<GeometryNode*>(set.nodes[0])->RenderItem())
        ->RenderHidden(true);
    // Without this the ten lines of the first run would be added to the nine of the second.
    device.ClearLog();
    rig.Run(*mDc, &world);
    EXPECT_EQ(DrawLines(device).size(), 9u);
    EXPECT_EQ(rig.draw->DrawQueue()->Count(), 0);
    EXPECT_TRUE(mDc->IsDrawing());
}

TEST_F(DrawAgentTest, QueuedStatesAreDrawnOnceInMaterialOrder)
{
    // A scheduler of one thread keeps the traversal on the caller: the whole
    // queue is sorted and drawn when the traversal ends.
    Devices::Sys::MaxPipelineThreads(1);
    Devices::RecordingDevice& device = Device(u"VirtualDeviceGLCore", true);
    NodeSet set;
    MakeAlternating(set, 20);
    ListWorld world = set.World();
    DrawRig rig;
    rig.pipeline.MultiThreaded(true);
    rig.Run(*mDc, &world);
    EXPECT_EQ(rig.draw->DrawMode(), 5);
    const std::vector<std::string> lines = DrawLines(device);
    ASSERT_EQ(lines.size(), 20u);
    // Counts how often neighbouring lines differ. Twenty alternating nodes drawn in world order
    // would give 19 changes; grouped by material they give one.
    int changes = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        changes += lines[i] != lines[i - 1];
    EXPECT_EQ(changes, 1) << "one material after the other";
    EXPECT_EQ(rig.draw->DrawQueue()->Count(), 0);
}

TEST_F(DrawAgentTest, TraversalThreadPassDrawsEveryItemOnceOnTheCallingThread)
{
    Device(u"VirtualDeviceGLCore", true);
    Devices::IRenderGeom* mesh = MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
    Devices::EffectInstance* red = Solid(*mDevice, 1, 0, 0);
    NodeSet set;
    for (int i = 0; i < 2000; ++i)
        set.Add(mesh, red, &RecordDraw);
    ListWorld world = set.World();
    DrawRig rig;
    rig.pipeline.MultiThreaded(true);
    // Repeated passes on one pipeline show that nothing is left over in the queue: a state kept
    // from an earlier pass would raise an item's count to 2.
    for (int pass = 1; pass <= 3; ++pass)
    {
        gDrawnItems.clear();
        gDrawThreads.clear();
        rig.Run(*mDc, &world);
        // Confirms that parallel traversal is available, without which the single thread id below
        // would prove little.
        ASSERT_TRUE(RunParallelTraversal::CanRun());
        EXPECT_EQ(rig.draw->DrawMode(), 5);
        EXPECT_EQ(gDrawnItems.size(), 2000u);
        for (auto& [item, count] : gDrawnItems)
            EXPECT_EQ(count, 1);
        // The callback notes the thread of each draw. A set holding just the caller's id means
        // that workers may have visited nodes but none of them drew.
        EXPECT_EQ(gDrawThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

TEST_F(DrawAgentTest, StateSortingDrawsEveryItemOnceFromThePerThreadMaps)
{
    // Sorting must be on before the pass begins, since the agent chooses its mode there; together
    // with this device name it leads to mode 3 instead of 5.
    Devices::Sys::mEnableStateSorting = true;
    Device(u"VirtualDeviceDx11", true);
    NodeSet set;
    MakeAlternating(set, 200, &RecordDraw);
    ListWorld world = set.World();
    DrawRig rig;
    rig.pipeline.MultiThreaded(true);
    gDrawnItems.clear();
    rig.Run(*mDc, &world);
    EXPECT_EQ(rig.draw->DrawMode(), 3);
    EXPECT_EQ(gDrawnItems.size(), 200u);
    for (auto& [item, count] : gDrawnItems)
        EXPECT_EQ(count, 1);
}

// Visits straight on a queuing draw agent.
TEST_F(DrawAgentTest, SplittingQueuesOneStatePerItemOrOneCloneForPreservedOrder)
{
    Device(u"VirtualDeviceGLCore", true);
    // No pipeline runs here to set this, so the context is marked multithreaded by hand before
    // BeginPass picks the mode.
    mDc->IsMultiThreaded(true);
    Devices::IRenderGeom* mesh = MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
    Devices::EffectInstance* red = Solid(*mDevice, 1, 0, 0);
    // The test keeps references of its own, because each case creates and drops items that use
    // this mesh and effect.
    mesh->AddRef();
    red->AddRef();
    struct Case
    {
        bool preserve;
        unsigned culling;
        int queued;
        int itemsOfFirst;
        EAgentControl result;
    } cases[] = {{false, 0x7F, 3, 1, eContinue}, {true, 0x7F, 1, 3, eContinue}, {false, 0x27F, 3, 1, ePrune}};
    // Three items become three states of one item, or one state of three where the order must be
    // kept. The third case adds bit 0x200 to the culling state: the answer turns to ePrune, yet
    // the items are queued all the same.
    for (const Case& c : cases)
    {
        auto* agent = new DrawAgent();
        agent->BeginPass(*mDc, nullptr, true);
        ASSERT_EQ(agent->DrawMode(), 5);
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        for (int i = 0; i < 3; ++i)
        {
            auto* item = new Devices::RenderItem(red, mesh);
            state->AddItem(item);
        }
        state->PreserveDrawOrder(c.preserve);
        state->CullingState(c.culling);
        Objects::IWorldIterator* sub = nullptr;
        EXPECT_EQ(agent->Visit(*mDc, state, &sub), c.result);
        EXPECT_EQ(state->RenderItems().Count(), 0) << "the visited state keeps no items";
        ASSERT_EQ(agent->DrawQueue()->Count(), c.queued);
        EXPECT_EQ((*agent->DrawQueue())[0]->RenderItems().Count(), c.itemsOfFirst);
        state->Delete();
        agent->Delete();
    }
    red->ReleaseRef();
    mesh->ReleaseRef();
}

// A run handed to a queuing draw agent queues what its states would queue
// visited one by one, in the same order: a state of more items than one lock
// takes at a time, a state whose order is kept, an occluded state with a
// hidden item.
TEST_F(DrawAgentTest, ARunQueuesWhatItsStatesQueueOneByOne)
{
    Device(u"VirtualDeviceGLCore", true);
    mDc->IsMultiThreaded(true);
    Devices::IRenderGeom* mesh = MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
    Devices::EffectInstance* red = Solid(*mDevice, 1, 0, 0);
    // One row describes one state of the run. The 70 items of the first exceed what is queued
    // under one lock, the second keeps its order, the third is occluded and hides its middle item,
    // and the last shows that the run goes on after a pruned state.
    struct Shape
    {
        int items;
        bool preserve;
        unsigned culling;
        int hidden; // the index of a hidden item, or -1
    } shapes[] = {{70, false, 0x7F, -1}, {2, true, 0x7F, -1}, {3, false, 0x27F, 1}, {1, false, 0x7F, -1}};
    // The items are held here, as both walks make states of them.
    std::vector<Objects::AutoPtr<Devices::RenderItem>> items;
    // Called once for each walk. The first call creates the 76 items; the second finds them by the
    // running index, so both queues can be compared by item pointer.
    auto states = [&]
    {
        std::vector<TraversalState*> made;
        size_t next = 0;
        for (const Shape& shape : shapes)
        {
            TraversalState* state =
                TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
            for (int i = 0; i < shape.items; ++i, ++next)
            {
                if (next == items.size())
                {
                    items.push_back(Objects::MakeShared<Devices::RenderItem>(red, mesh));
                    // The index counts within the shape, so -1 matches no item. Hiding is set
                    // once, at creation, and holds for both walks.
                    items.back()->RenderHidden(i == shape.hidden);
                }
                state->AddItem(items[next].Get());
            }
            state->PreserveDrawOrder(shape.preserve);
            state->CullingState(shape.culling);
            made.push_back(state);
        }
        return made;
    };
    // What each queued state draws, in queue order.
    using Queued = std::vector<std::vector<Devices::IRenderItem*>>;
    // Flattens the queue to item pointers, as the queued states themselves are different objects
    // in the two agents.
    auto queued = [](DrawAgent& agent)
    {
        Queued all;
        for (int i = 0; i < agent.DrawQueue()->Count(); ++i)
        {
            std::vector<Devices::IRenderItem*> drawn;
            Devices::ListOfRenderables& list = (*agent.DrawQueue())[i]->RenderItems();
            for (int k = 0; k < list.Count(); ++k)
                drawn.push_back(list[k]);
            all.push_back(drawn);
        }
        return all;
    };

    auto* one = new DrawAgent();
    one->BeginPass(*mDc, nullptr, true);
    ASSERT_EQ(one->DrawMode(), 5);
    std::vector<EAgentControl> answersOne;
    for (TraversalState* state : states())
    {
        Objects::IWorldIterator* sub = nullptr;
        answersOne.push_back(one->Visit(*mDc, state, &sub));
        // The visited state can go at once: what the agent queued are states of its own.
        state->Delete();
    }

    auto* run = new DrawAgent();
    run->BeginPass(*mDc, nullptr, true);
    std::vector<TraversalState*> runStates = states();
    const int n = int(runStates.size());
    // Filled with eAbort, which no state here should answer, so an entry the run failed to write
    // would show up in the comparison.
    std::vector<EAgentControl> answersRun(runStates.size(), eAbort);
    std::vector<Objects::IWorldIterator*> subs(runStates.size(), nullptr);
    // The result is the number of states dealt with; n means that the run was taken whole and not
    // cut short.
    EXPECT_EQ(run->VisitRun(*mDc, runStates.data(), n, answersRun.data(), subs.data()), n);
    for (TraversalState* state : runStates)
    {
        EXPECT_EQ(state->RenderItems().Count(), 0) << "the visited state keeps no items";
        state->Delete();
    }

    EXPECT_EQ(answersRun, answersOne);
    EXPECT_EQ(answersRun, (std::vector<EAgentControl>{eContinue, eContinue, ePrune, eContinue}));
    const Queued expected = queued(*one);
    // 70 single states, one clone holding both ordered items, two from the occluded state because
    // its hidden item is dropped, and one from the last. Checking the expected side first keeps
    // two equally wrong queues from passing.
    ASSERT_EQ(expected.size(), 70u + 1u + 2u + 1u);
    EXPECT_EQ(queued(*run), expected);
    one->Delete();
    run->Delete();
}

TEST_F(DrawAgentTest, LargestGroupIsDrawnAtTheEndOfAnItemOnlyAboveFifteenStates)
{
    Devices::Sys::mEnableStateSorting = true;
    Devices::RecordingDevice& device = Device(u"VirtualDeviceDx11", true);
    mDc->IsMultiThreaded(true);
    Devices::IRenderGeom* mesh = MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
    Devices::EffectInstance* red = Solid(*mDevice, 1, 0, 0);
    mesh->AddRef();
    red->AddRef();
    auto* agent = new DrawAgent();
    agent->BeginPass(*mDc, nullptr, true);
    ASSERT_EQ(agent->DrawMode(), 3);
    // Each call adds one state with the same effect and mesh, so they all fall into one group and
    // the number of calls is the size of that group.
    auto visitOne = [&]
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->AddItem(new Devices::RenderItem(red, mesh));
        Objects::IWorldIterator* sub = nullptr;
        agent->Visit(*mDc, state, &sub);
        state->Delete();
    };
    for (int i = 0; i < 15; ++i)
        visitOne();
    // Fifteen states are not enough: nothing is drawn and the group stays collected.
    EXPECT_FALSE(agent->EndOfItem(*mDc));
    EXPECT_TRUE(DrawLines(device).empty());
    // The sixteenth state takes the group over the limit, and EndOfItem then draws the whole
    // group, not just the surplus.
    visitOne();
    EXPECT_TRUE(agent->EndOfItem(*mDc));
    EXPECT_EQ(DrawLines(device).size(), 16u);
    agent->Delete();
    red->ReleaseRef();
    mesh->ReleaseRef();
}

TEST(DrawAgent, PublishesItsQueueAndLockAndIsFoundByItsName)
{
    auto* agent = new DrawAgent();
    Devices::AParameter* queue = agent->Outputs()[Objects::Intern(u"DrawQueue")];
    Devices::AParameter* lock = agent->Outputs()[Objects::Intern(u"DrawQueueMutex")];
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(queue->Type(), 19);
    // The outputs must refer to the agent's own queue and lock, since others that reach them
    // through these parameters have to work on the same objects.
    EXPECT_EQ(queue->AsCountedObject(), agent->DrawQueue());
    EXPECT_EQ(lock->Type(), 18);
    EXPECT_EQ(lock->AsPointer(), &agent->QueueLock());
    // Both bits of the mask must be set; other flags may be set too.
    EXPECT_EQ(lock->Flags() & 0x10000040u, 0x10000040u);
    EXPECT_EQ(agent->GetInterface(Objects::Intern(u"DrawAgent")), agent);
    EXPECT_EQ(agent->GetInterface(Objects::Intern(u"AAgent")), nullptr);
    agent->Delete();
}
} // namespace PipelineTests
