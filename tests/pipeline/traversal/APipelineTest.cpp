#include "tests/pipeline/PipelineTestSupport.h"

#include <set>

#include "core/bsp/BSPWorld.h"
#include "pipeline/agents/CellAccess.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/PipelineTraversal.h"
#include "pipeline/traversal/RunParallelTraversal.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"

namespace PipelineTests
{
enum class Mode
{
    Serial,
    Scheduler,
    TraversalThread,
};

// A context for each way a pass can run.
struct ModeRig
{
    Devices::RecordingDevice* device = nullptr;
    ADrawContext* dc = nullptr;

    explicit ModeRig(Mode mode)
    {
        if (mode == Mode::TraversalThread)
        {
            device = Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceGLCore", true).Detach();
        }
        dc = NewContext(device);
    }
    ~ModeRig()
    {
        dc->ReleaseRef();
        if (device)
            device->ReleaseRef();
    }
};

class PipelineModes : public ::testing::TestWithParam<Mode>
{
};

TEST_P(PipelineModes, VisitsEveryNodeOnceWithEveryAgentAndBracketsThePass)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(3, 3, 4);
    PipelineRig p(2);
    p.pipeline.MultiThreaded(GetParam() != Mode::Serial);

    for (int pass = 1; pass <= 2; ++pass)
    {
        p.Run(*rig.dc, &world);
        for (RecordingAgent* a : p.agents)
        {
            EXPECT_EQ(a->begins, pass);
            EXPECT_EQ(a->ends, pass);
            EXPECT_EQ(a->lastParallel, GetParam() != Mode::Serial);
            ASSERT_EQ(int(a->visits.size()), world.NodeCount());
            for (auto& [id, count] : a->visits)
                EXPECT_EQ(count, pass) << "node " << id;
        }
    }
    const auto self = std::this_thread::get_id();
    const auto& threads = p.agents[0]->threads;
    const bool allHere = std::all_of(threads.begin(), threads.end(), [&](auto t) { return t == self; });
    const bool noneHere = std::none_of(threads.begin(), threads.end(), [&](auto t) { return t == self; });
    if (GetParam() == Mode::Serial)
    {
        EXPECT_TRUE(allHere);
    }
    if (GetParam() == Mode::TraversalThread)
    {
        EXPECT_TRUE(noneHere) << "the traversal runs on the traversal thread's workers";
    }
}

// Chains keep a task's stack short, wide levels make it long enough to be
// split, and deferred children mix parked iterators into the same pass.
TEST_P(PipelineModes, VisitsEveryNodeOnceWhateverTheShapeOfTheTree)
{
    ModeRig rig(GetParam());
    struct Case
    {
        const char* name;
        int tops, fanout, depth;
        int deferEvery;
    } cases[] = {
        {"chain", 1, 1, 300, 0},
        {"wide", 40, 2, 6, 0},
        {"bushy", 1, 5, 5, 0},
        {"bushy with deferred children", 1, 5, 5, 7},
    };
    for (const Case& c : cases)
    {
        TestWorld world;
        world.MakeTree(c.tops, c.fanout, c.depth);
        if (c.deferEvery > 0)
            for (int id = 0; id < world.NodeCount(); id += c.deferEvery)
                world.Node(id)->deferChildren = true;
        PipelineRig p(2);
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        p.Run(*rig.dc, &world);
        for (RecordingAgent* a : p.agents)
        {
            ASSERT_EQ(int(a->visits.size()), world.NodeCount()) << c.name;
            for (auto& [id, count] : a->visits)
                ASSERT_EQ(count, 1) << c.name << " node " << id;
            EXPECT_EQ(a->ends, 1) << c.name;
        }
        EXPECT_EQ(world.iteratorDeletions.load(), 1) << c.name;
    }
}

TEST_P(PipelineModes, WorldWithoutIteratorStillBeginsAndEndsThePass)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(2, 1, 1);
    world.noIterator = true;
    PipelineRig p(1);
    p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
    p.Run(*rig.dc, &world);
    EXPECT_EQ(p.agents[0]->begins, 1);
    EXPECT_EQ(p.agents[0]->ends, 1);
    EXPECT_TRUE(p.agents[0]->visits.empty());
}

TEST_P(PipelineModes, NodeYieldedByTwoIteratorsIsVisitedByOneThreadAtATime)
{
    ModeRig rig(GetParam());
    TestWorld world;
    TestNode* a = world.Make(0);
    TestNode* b = world.Make(1);
    for (int i = 0; i < 12; ++i)
    {
        TestNode* shared = world.Make(2 + i);
        a->children.push_back(shared);
        b->children.push_back(shared);
    }
    world.top = {a, b};
    PipelineRig p(1);
    p.agents[0]->slowVisit = true;
    p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
    p.Run(*rig.dc, &world);
    EXPECT_FALSE(p.agents[0]->overlapped.load());
    for (int id = 2; id < 14; ++id)
        EXPECT_EQ(p.agents[0]->VisitsOf(id), 2) << "node " << id;
}

// A BSP world of nodes spread over a cube: its cells are visited by the
// agents up to the last whose BeginPass answered true, its nodes by all.
struct BSPRig
{
    TestWorld nodes;
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();

    explicit BSPRig(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            TestNode* n = nodes.Make(i);
            const double x = (i * 37) % 101, y = (i * 53) % 97, z = (i * 71) % 89;
            n->mBox = Objects::SBox3(vec3<double>{x, y, z}, vec3<double>{x + 1, y + 1, z + 1});
            world->Add(n);
        }
    }
};

TEST_P(PipelineModes, VisitsEveryNodeOfABSPWorldOnceAndCellsOnlyWithCellAgents)
{
    ModeRig rig(GetParam());
    BSPRig bsp(3000);
    struct Case
    {
        bool begin0, begin1;
        bool cells0, cells1;
    } cases[] = {{true, false, true, false}, {false, true, true, true}, {false, false, false, false}};
    for (const Case& c : cases)
    {
        PipelineRig p(2);
        p.agents[0]->beginResult = c.begin0;
        p.agents[1]->beginResult = c.begin1;
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        p.Run(*rig.dc, bsp.world);
        for (int a = 0; a < 2; ++a)
        {
            RecordingAgent& agent = *p.agents[size_t(a)];
            for (int id = 0; id < 3000; ++id)
            {
                ASSERT_EQ(agent.VisitsOf(id), 1) << "agent " << a << " node " << id;
                ASSERT_TRUE(agent.paths[id].empty()) << "cells start no occurrence; node " << id;
            }
            EXPECT_EQ(agent.VisitsOf(-1) > 0, a == 0 ? c.cells0 : c.cells1) << "agent " << a;
        }
    }
}

// A serial pass over a BSP world visits its cells and nodes in the order
// of a walk with the world's own iterators, newest iterator first, however
// the pass makes and ends the cells' iterators, node by node or in runs.
TEST(Pipeline, BSPWorldIsVisitedInTheOrderOfAWalkWithItsOwnIterators)
{
    ModeRig rig(Mode::Serial);
    BSPRig bsp(3000);
    PipelineRig first(1);
    first.Run(*rig.dc, bsp.world);
    std::vector<int> expected;
    std::vector<Objects::IWorldIterator*> stack;
    const Objects::ESceneFilter filter = SceneFilterOf(*rig.dc);
    stack.push_back(bsp.world->GetIterator(filter));
    ASSERT_TRUE(stack.back());
    while (!stack.empty())
    {
        Objects::IWorldIterator* it = stack.back();
        stack.pop_back();
        it->MoveFirst(rig.dc->ViewPosition());
        while (Objects::ISpatialNode* node = it->MoveNext())
        {
            ISpatialCell* cell = node->SpatialCell();
            if (cell && IsEmptyLeafCell(cell))
                continue;
            expected.push_back(cell ? -1 : static_cast<TestNode*>(node)->Id());
            if (Objects::IWorldIterator* ch = node->GetIterator(filter))
                stack.push_back(ch);
        }
        it->Delete();
    }
    ASSERT_GT(std::count(expected.begin(), expected.end(), -1), 2 * StateSpares::kIteratorCapacity)
        << "more cells than a thread keeps iterators of";
    for (bool runs : {false, true})
    {
        PipelineRig p(1);
        p.agents[0]->takesRuns = runs;
        p.Run(*rig.dc, bsp.world);
        EXPECT_EQ(p.agents[0]->order, expected) << (runs ? "runs" : "node by node");
    }
}

// Agents idle after their BeginPass are passed by; the others visit every
// node, and cells as far as the last agent whose BeginPass answered true.
TEST_P(PipelineModes, IdleAgentsAreNotVisitedAndTheOthersVisitAsBefore)
{
    ModeRig rig(GetParam());
    BSPRig bsp(2000);
    struct Case
    {
        int idle;
        bool begin[3];
        bool cells[3];
    } cases[] = {{1, {false, false, true}, {true, false, true}},
                 {0, {true, false, false}, {false, false, false}},
                 {2, {false, true, false}, {true, true, false}}};
    for (const Case& c : cases)
    {
        PipelineRig p(3);
        for (int a = 0; a < 3; ++a)
        {
            p.agents[size_t(a)]->beginResult = c.begin[a];
            p.agents[size_t(a)]->idle = a == c.idle;
        }
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        p.Run(*rig.dc, bsp.world);
        for (int a = 0; a < 3; ++a)
        {
            RecordingAgent& agent = *p.agents[size_t(a)];
            EXPECT_EQ(agent.begins, 1);
            EXPECT_EQ(agent.ends, 1);
            for (int id = 0; id < 2000; ++id)
                ASSERT_EQ(agent.VisitsOf(id), a == c.idle ? 0 : 1) << "agent " << a << " node " << id;
            EXPECT_EQ(agent.VisitsOf(-1) > 0, c.cells[a]) << "agent " << a << ", idle " << c.idle;
        }
    }
}

TEST_P(PipelineModes, VisitsEveryNodeOfARenderListOnce)
{
    ModeRig rig(GetParam());
    for (int acceleration : {0, 1})
    {
        TestWorld nodes;
        Objects::AutoPtr<ARenderList> list =
            Objects::MakeShared<ARenderList>(nullptr, ARenderList::AccelerationType(acceleration));
        for (int i = 0; i < 500; ++i)
        {
            TestNode* n = nodes.Make(i);
            n->mBox = Objects::SBox3(vec3<double>{double(i % 17), double(i % 13), 0},
                                     vec3<double>{i % 17 + 1.0, i % 13 + 1.0, 1});
            n->SetFlags(0x4000, i % 50 == 0);
            list->Add(n);
        }
        PipelineRig p(1);
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        p.Run(*rig.dc, list);
        for (int id = 0; id < 500; ++id)
            ASSERT_EQ(p.agents[0]->VisitsOf(id), 1) << "acceleration " << acceleration << " node " << id;
        list = nullptr;
    }
}

TEST_P(PipelineModes, AbortOnTheCallersContextStopsThePass)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(1, 100, 1);
    PipelineRig p(1);
    p.agents[0]->abortContext = rig.dc;
    p.agents[0]->abortAt = 0;
    p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
    p.Run(*rig.dc, &world);
    EXPECT_EQ(p.agents[0]->order, std::vector<int>{0}) << "the children are never taken";
    EXPECT_EQ(p.agents[0]->ends, 1);
    rig.dc->SetIsAborted(false);
}

// Every iterator pushed below an original node extends the path of the
// nodes it yields by that node: children and agents' sub-iterators alike.
TEST_P(PipelineModes, StatesCarryTheOccurrencePathOfTheOriginalNodesAboveThem)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(2, 2, 3);
    const int treeNodes = world.NodeCount();
    std::map<int, int> parentOf;
    for (int id = 0; id < treeNodes; ++id)
        for (TestNode* child : world.Node(id)->children)
            parentOf[child->Id()] = id;
    // A node that is not original starts no occurrence of its own.
    world.Node(1)->original = false;
    // Node 3's agent hands out an iterator over two nodes of their own.
    TestNode* extraA = world.Make(treeNodes);
    TestNode* extraB = world.Make(treeNodes + 1);
    parentOf[extraA->Id()] = parentOf[extraB->Id()] = 3;
    auto expected = [&](int id)
    {
        std::vector<int> path;
        for (auto up = parentOf.find(id); up != parentOf.end(); up = parentOf.find(up->second))
            if (world.Node(up->second)->original)
                path.push_back(up->second);
        return path;
    };

    for (bool enabled : {true, false})
    {
        PipelineRig p(1);
        p.agents[0]->subFor[3] = [&] { return new TestIterator({extraA, extraB}); };
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        p.pipeline.EnableOccurrencePath(enabled);
        const int occurrences = Occurrence::NetObjectCount();
        p.Run(*rig.dc, &world);
        ASSERT_EQ(int(p.agents[0]->visits.size()), world.NodeCount());
        for (int id = 0; id < world.NodeCount(); ++id)
            EXPECT_EQ(p.agents[0]->paths[id], enabled ? expected(id) : std::vector<int>())
                << "node " << id << (enabled ? "" : " with occurrence paths off");
        EXPECT_EQ(Occurrence::NetObjectCount(), occurrences) << "the pass gives back every link it made";
    }
}

INSTANTIATE_TEST_SUITE_P(All, PipelineModes,
                         ::testing::Values(Mode::Serial, Mode::Scheduler, Mode::TraversalThread));

TEST(Pipeline, ParallelOnlyWhenTheDeviceSupportsItAndTheFlagIsSet)
{
    struct Case
    {
        bool deviceThreads;
        bool multiThreaded;
        bool parallel;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases)
    {
        Objects::AutoPtr<Devices::RecordingDevice> device =
            Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", c.deviceThreads);
        ADrawContext* dc = NewContext(device);
        Objects::AutoPtr<Devices::GraphicScheme> scheme = Objects::MakeShared<Devices::GraphicScheme>();
        dc->GlobalGraphicScheme(scheme.Get());
        TestWorld world;
        world.MakeTree(1, 2, 1);
        PipelineRig p(1);
        p.pipeline.MultiThreaded(c.multiThreaded);
        p.Run(*dc, &world);
        EXPECT_EQ(p.agents[0]->lastParallel, c.parallel);
        EXPECT_EQ(dc->IsMultiThreaded(), c.parallel);
        EXPECT_EQ(scheme->MultiThreadedTraversal(), c.parallel) << "the scheme is told of threaded passes";
        EXPECT_EQ(p.agents[0]->visits.size(), 3u);
        dc->ReleaseRef();
        device = nullptr;
    }
}

// Host threads that each run one pass and end hold no traversal states
// afterwards.
TEST(Pipeline, HostThreadsThatRunOnePassAndEndLeaveNoStatesBehind)
{
    constexpr int kThreads = 40;
    const int live = TraversalState::NetObjectCount();
    for (int round = 0; round < 3; ++round)
    {
        // All alive at once, so that none takes over the slot of one that
        // ended.
        std::latch passed(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&]
                {
                    ADrawContext* dc = NewContext(nullptr);
                    TestWorld world;
                    world.MakeTree(3, 3, 3);
                    PipelineRig p(2);
                    p.Run(*dc, &world);
                    EXPECT_EQ(int(p.agents[1]->visits.size()), world.NodeCount());
                    dc->ReleaseRef();
                    passed.arrive_and_wait();
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_LE(TraversalState::NetObjectCount() - live, 20) << "round " << round;
    }
}

// What one agent's result does to the later agent and to the node's child.
TEST(Pipeline, VisitResultsControlLaterAgentsAndChildren)
{
    struct Case
    {
        int result;
        bool laterAgentSees;
        bool childVisited;
    } cases[] = {{eContinue, true, true}, {ePrune, false, false},     {0, false, false},
                 {7, false, false},       {eSkipAgents, false, true}, {eRetainState, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        ADrawContext* dc = NewContext(nullptr);
        TestWorld world;
        TestNode* n0 = world.Make(0);
        TestNode* n1 = world.Make(1);
        TestNode* child = world.Make(2);
        TestNode* n3 = world.Make(3);
        n1->children.push_back(child);
        world.top = {n0, n1, n3};
        PipelineRig p(2);
        p.agents[0]->results[1] = c.result;
        p.Run(*dc, &world);
        EXPECT_EQ(p.agents[1]->VisitsOf(1), c.laterAgentSees ? 1 : 0);
        EXPECT_EQ(p.agents[0]->VisitsOf(2), c.childVisited ? 1 : 0);
        EXPECT_EQ(p.agents[0]->VisitsOf(3), 1);
        if (c.result == eRetainState)
        {
            // The traversal neither reused nor gave back the kept state.
            ASSERT_EQ(p.agents[0]->retained.size(), 1u);
            EXPECT_EQ(p.agents[0]->retained[0]->SpatialNode(), n1);
        }
        dc->ReleaseRef();
    }
}

TEST(Pipeline, AbortOnTheFirstNodeStopsThePassButEndsEveryAgent)
{
    ADrawContext* dc = NewContext(nullptr);
    TestWorld world;
    world.MakeTree(4, 2, 2);
    PipelineRig p(2);
    p.agents[1]->results[0] = eAbort;
    p.Run(*dc, &world);
    EXPECT_EQ(p.agents[0]->order, std::vector<int>{0});
    EXPECT_EQ(p.agents[0]->ends, 1);
    EXPECT_EQ(p.agents[1]->ends, 1);
    // The next pass starts afresh.
    p.agents[1]->results.clear();
    p.Run(*dc, &world);
    EXPECT_EQ(p.agents[0]->VisitsOf(world.NodeCount() - 1), 1);
    dc->ReleaseRef();
}

TEST(Pipeline, DeferredIteratorsAreWalkedLastInFirstOut)
{
    ADrawContext* dc = NewContext(nullptr);
    TestWorld world;
    for (int i = 0; i < 7; ++i)
        world.Make(i);
    world.Node(0)->children = {world.Node(3), world.Node(4)};
    world.Node(1)->children = {world.Node(5), world.Node(6)};
    world.Node(0)->deferChildren = world.Node(1)->deferChildren = true;
    world.top = {world.Node(0), world.Node(1), world.Node(2)};
    PipelineRig p(1);
    p.Run(*dc, &world);
    EXPECT_EQ(p.agents[0]->order, (std::vector<int>{0, 1, 2, 5, 6, 3, 4}));
    dc->ReleaseRef();
}

TEST(Pipeline, ParkedIteratorIsResumedAfterTheWorkItLeftAndSynchronizedOnce)
{
    ADrawContext* dc = NewContext(nullptr);
    TestWorld world;
    for (int i = 0; i < 4; ++i)
        world.Make(i);
    world.Node(0)->children = {world.Node(3)};
    world.top = {world.Node(0), world.Node(1), world.Node(2)};
    world.parkAfter = 0;
    PipelineRig p(1);
    p.Run(*dc, &world);
    EXPECT_EQ(p.agents[0]->order, (std::vector<int>{0, 3, 1, 2}));
    ASSERT_NE(world.lastIterator, nullptr);
    EXPECT_EQ(world.iteratorDeletions.load(), 1);
    dc->ReleaseRef();
}

TEST(Pipeline, DeferredStatesAreVisitedByTheLaterAgentsAndTheirChildrenWalked)
{
    ADrawContext* dc = NewContext(nullptr);
    TestWorld world;
    for (int i = 0; i < 4; ++i)
        world.Make(i);
    world.Node(1)->children = {world.Node(3)};
    world.top = {world.Node(0), world.Node(1), world.Node(2)};
    PipelineRig p(2);
    p.agents[0]->results[1] = eRetainState;
    p.agents[0]->deferRetained = true;
    p.Run(*dc, &world);
    EXPECT_EQ(p.agents[0]->order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(p.agents[1]->order, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_TRUE(p.agents[0]->retained.empty());
    dc->ReleaseRef();
}

TEST(Pipeline, AbortInTheDeferredCycleDropsTheArraysStillHandedOut)
{
    ADrawContext* dc = NewContext(nullptr);
    TestWorld world;
    world.MakeTree(3, 0, 0);
    PipelineRig p(2);
    p.agents[0]->results[1] = eRetainState;
    p.agents[0]->results[2] = eRetainState;
    p.agents[0]->deferRetained = true;
    p.agents[1]->results[2] = eAbort;
    p.Run(*dc, &world);
    // Node 2's state is handed out first and aborts the pass; node 1's is
    // given back unvisited.
    EXPECT_EQ(p.agents[1]->order, (std::vector<int>{0, 2}));
    EXPECT_TRUE(p.agents[0]->retained.empty());
    EXPECT_EQ(p.agents[0]->ends, 1);
    EXPECT_EQ(p.agents[1]->ends, 1);
    dc->ReleaseRef();
}

TEST(Pipeline, AgentListIsReplacedAndDeletedByThePipeline)
{
    APipeline pipeline;
    auto* first = new ListOfAgents();
    first->Add(new RecordingAgent());
    pipeline.Agents(first);
    pipeline.Agents(first); // the same list again changes nothing
    EXPECT_EQ(pipeline.Agents(), first);
    auto* second = new ListOfAgents();
    pipeline.Agents(second);
    EXPECT_EQ(pipeline.Agents(), second);
}

// The traversal thread: passes of several host threads, a scheduler too
// small for it, and its end.
class TraversalThread : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Devices::Sys::MaxPipelineThreads(0);
        APipeline::Terminate();
    }
};

TEST_F(TraversalThread, TerminateEndsTheThreadAndTheNextPassStartsANewOne)
{
    APipeline::Terminate();
    APipeline::Terminate(); // nothing to end
    EXPECT_FALSE(APipeline::TraversalThreadRunning());
    ModeRig rig(Mode::TraversalThread);
    TestWorld world;
    world.MakeTree(2, 2, 2);
    PipelineRig p(1);
    p.pipeline.MultiThreaded(true);
    const int starts = RunParallelTraversal::ThreadStarts();
    p.Run(*rig.dc, &world);
    p.Run(*rig.dc, &world);
    EXPECT_TRUE(APipeline::TraversalThreadRunning());
    EXPECT_EQ(RunParallelTraversal::ThreadStarts(), starts + 1) << "passes share the thread";
    auto logged = [&](const char* line)
    {
        const std::vector<std::string> log = rig.device->Log();
        return std::count(log.begin(), log.end(), std::string(line));
    };
    EXPECT_GT(logged("PrepareThreadForDrawing"), 0) << "the traversal thread's workers prepare the device";
    EXPECT_EQ(logged("TraversalThreadEnded"), 0);
    APipeline::Terminate();
    EXPECT_FALSE(APipeline::TraversalThreadRunning());
    EXPECT_EQ(logged("TraversalThreadEnded"), 1);
    p.Run(*rig.dc, &world);
    EXPECT_EQ(RunParallelTraversal::ThreadStarts(), starts + 2);
    EXPECT_EQ(p.agents[0]->VisitsOf(0), 3);
}

// The device told of the traversal thread's workers and of its end is the
// device of the latest pass, not of the first.
TEST_F(TraversalThread, ItsWorkersAndItsEndAreToldToTheDeviceOfTheLatestPass)
{
    APipeline::Terminate();
    ModeRig first(Mode::TraversalThread);
    ModeRig second(Mode::TraversalThread);
    TestWorld world;
    world.MakeTree(4, 3, 3);
    PipelineRig p(1);
    p.pipeline.MultiThreaded(true);
    auto logged = [](Devices::RecordingDevice* device, const char* line)
    {
        const std::vector<std::string> log = device->Log();
        return std::count(log.begin(), log.end(), std::string(line));
    };
    p.Run(*first.dc, &world);
    p.Run(*second.dc, &world);
    EXPECT_GT(logged(second.device, "PrepareThreadForDrawing"), 0);
    // Workers leave the traversal thread's arena once it has no work left.
    for (int i = 0; i < 500 && logged(second.device, "ReleaseThread") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(logged(second.device, "ReleaseThread"), 0) << "the observer follows the device";
    APipeline::Terminate();
    EXPECT_EQ(logged(second.device, "TraversalThreadEnded"), 1);
    EXPECT_EQ(logged(first.device, "TraversalThreadEnded"), 0);
}

TEST_F(TraversalThread, WithOneSchedulerThreadThePassRunsOnTheCaller)
{
    APipeline::Terminate();
    Devices::Sys::MaxPipelineThreads(1);
    ModeRig rig(Mode::TraversalThread);
    TestWorld world;
    world.MakeTree(2, 2, 3);
    PipelineRig p(1);
    p.pipeline.MultiThreaded(true);
    p.Run(*rig.dc, &world);
    EXPECT_EQ(int(p.agents[0]->visits.size()), world.NodeCount());
    const auto self = std::this_thread::get_id();
    for (auto t : p.agents[0]->threads)
        EXPECT_EQ(t, self);
}

TEST_F(TraversalThread, PassesOfSeveralHostThreadsTakeTurns)
{
    constexpr int kPasses = 25;
    auto host = [](int* visits)
    {
        ModeRig rig(Mode::TraversalThread);
        TestWorld world;
        world.MakeTree(2, 3, 2);
        PipelineRig p(1);
        p.pipeline.MultiThreaded(true);
        for (int i = 0; i < kPasses; ++i)
            p.Run(*rig.dc, &world);
        for (auto& [id, count] : p.agents[0]->visits)
            if (count == kPasses)
                ++*visits;
    };
    int a = 0, b = 0;
    std::thread t1(host, &a), t2(host, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, 26);
    EXPECT_EQ(b, 26);
}
} // namespace PipelineTests

namespace PipelineTests
{
namespace
{
// What each agent of a rig found in its pass, visit by visit; sorted when
// the pass ran on several threads, whose order between items is free.
std::vector<std::vector<std::array<int, 3>>> SeenBy(const PipelineRig& p, bool sorted)
{
    std::vector<std::vector<std::array<int, 3>>> all;
    for (RecordingAgent* a : p.agents)
    {
        all.push_back(a->seen);
        if (sorted)
            std::sort(all.back().begin(), all.back().end());
    }
    return all;
}

int IdOf(TraversalState& s)
{
    auto* node = static_cast<TestNode*>(s.RenderNode());
    return node ? node->Id() : -1;
}

struct RunCase
{
    const char* name;
    // Sets the agents up (and may add nodes to the world).
    std::function<void(TestWorld&, PipelineRig&, ADrawContext&)> set;
    // Answers that depend on timing between threads are left to serial passes.
    bool serialOnly = false;
};

// Two top nodes, five children each, five grandchildren each: ids 0 to 61 in
// depth-first order (0, 1, 2..6, 7, 8..12, ...; 31 is the second top node).
struct RunPass
{
    std::vector<std::vector<std::array<int, 3>>> seen;
    std::vector<int> longRuns;
};

RunPass RunTree(Mode mode, const RunCase& c, bool offerRuns, const std::vector<bool>& takesRuns)
{
    ModeRig rig(mode);
    TestWorld world;
    world.MakeTree(2, 5, 2);
    PipelineRig p(int(takesRuns.size()));
    for (size_t i = 0; i < takesRuns.size(); ++i)
        p.agents[i]->takesRuns = takesRuns[i];
    p.pipeline.MultiThreaded(mode != Mode::Serial);
    c.set(world, p, *rig.dc);
    world.OfferRuns(offerRuns);
    p.Run(*rig.dc, &world);
    RunPass pass{SeenBy(p, mode != Mode::Serial), {}};
    for (RecordingAgent* a : p.agents)
    {
        pass.longRuns.push_back(a->longRuns.load());
        a->GiveBackRetained();
    }
    return pass;
}

const std::vector<RunCase>& RunCases()
{
    static const std::vector<RunCase> cases = {
        {"nothing but visits", [](TestWorld&, PipelineRig&, ADrawContext&) {}},
        {"states written for the agents after",
         [](TestWorld&, PipelineRig& p, ADrawContext&)
         {
             p.agents[0]->write = [](TraversalState& s) { s.GeomLOD(IdOf(s) % 5); };
             p.agents[1]->write = [](TraversalState& s) { s.CullingState(ECullState(IdOf(s) * 3)); };
         }},
        {"pruned, skipped and zero answers",
         [](TestWorld&, PipelineRig& p, ADrawContext&)
         {
             p.agents[0]->results = {{7, ePrune}, {4, 0}, {33, ePrune}};
             p.agents[1]->results = {{13, eSkipAgents}, {5, eSkipAgents}, {40, 0}};
         }},
        {"states kept by an agent",
         [](TestWorld&, PipelineRig& p, ADrawContext&)
         { p.agents[1]->results = {{3, eRetainState}, {19, eRetainState}, {50, eRetainState}}; }},
        {"sub-iterators from several agents",
         [](TestWorld& w, PipelineRig& p, ADrawContext&)
         {
             std::vector<TestNode*> extra = {w.Make(100), w.Make(101), w.Make(102)};
             extra[0]->children = {w.Make(103)};
             auto sub = [&w, extra]()
             {
                 auto* it = new TestIterator(extra);
                 it->offerRuns = w.offerRuns;
                 return static_cast<Objects::IWorldIterator*>(it);
             };
             // Nodes 2 to 4 come as one run: the later agent's sub-iterator
             // of its first node goes before the earlier agent's of the
             // others.
             p.agents[0]->subFor[3] = sub;
             p.agents[0]->subFor[4] = sub;
             p.agents[1]->subFor[2] = sub;
             p.agents[1]->subFor[3] = sub;
             p.agents[0]->results = {{4, ePrune}};
         }},
        {"the pass aborted by an answer",
         [](TestWorld&, PipelineRig& p, ADrawContext&) { p.agents[1]->results = {{10, eAbort}}; }, true},
        {"the pass aborted through the context",
         [](TestWorld&, PipelineRig& p, ADrawContext& dc)
         {
             p.agents[1]->abortContext = &dc;
             p.agents[1]->abortAt = 9;
         },
         true},
    };
    return cases;
}
} // namespace

// Agents that take runs see the same nodes, in the same order, with the same
// states and answers, as a walk node by node gives them.
TEST_P(PipelineModes, RunsGiveAgentsTheVisitsOfAWalkNodeByNode)
{
    for (const RunCase& c : RunCases())
    {
        // Aborts are the agents' own promise not to make when they take runs.
        if (c.serialOnly)
            continue;
        const std::vector<bool> all(3, true);
        const RunPass walked = RunTree(GetParam(), c, false, all);
        const RunPass runs = RunTree(GetParam(), c, true, all);
        EXPECT_EQ(runs.seen, walked.seen) << c.name;
        EXPECT_EQ(walked.longRuns, std::vector<int>(3, 0)) << c.name;
        for (int n : runs.longRuns)
            EXPECT_GT(n, 0) << c.name << ": the agents were handed runs";
    }
}

// A host's agent that has only Visit gets the calls it got before, runs
// offered or not, aborts included; the pass then hands no agent a run.
TEST_P(PipelineModes, AHostAgentWithOnlyVisitGetsTheCallsOfAWalkNodeByNode)
{
    for (const RunCase& c : RunCases())
    {
        if (c.serialOnly && GetParam() != Mode::Serial)
            continue;
        const std::vector<bool> mixed = {true, false, true};
        const RunPass walked = RunTree(GetParam(), c, false, mixed);
        const RunPass offered = RunTree(GetParam(), c, true, mixed);
        EXPECT_EQ(offered.seen, walked.seen) << c.name;
        EXPECT_EQ(offered.longRuns, std::vector<int>(3, 0)) << c.name;
        EXPECT_FALSE(walked.seen[0].empty()) << c.name;
    }
}

// Nodes the first agent prunes before their states are prepared are the
// nodes it would prune on its visit, but unseen: the agents after it visit
// the same nodes, walked node by node or in runs.
TEST_P(PipelineModes, NodesPrunedEarlyAreLeftAsAFirstAgentsPruneLeavesThem)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(3, 4, 4);
    std::set<int> pruned;
    for (int id = 1; id < world.NodeCount(); id += 5)
        pruned.insert(id);
    for (bool runs : {false, true})
    {
        std::map<int, int> visits[2][2];
        for (int early = 0; early < 2; ++early)
        {
            PipelineRig p(2);
            for (RecordingAgent* a : p.agents)
                a->takesRuns = runs;
            if (early)
                p.agents[0]->earlyPruned = pruned;
            else
                for (int id : pruned)
                    p.agents[0]->results[id] = ePrune;
            p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
            p.Run(*rig.dc, &world);
            visits[early][0] = p.agents[0]->visits;
            visits[early][1] = p.agents[1]->visits;
        }
        EXPECT_EQ(visits[1][1], visits[0][1]) << "runs " << runs;
        // The first agent's visits less those of the pruned nodes it reached.
        std::map<int, int> unpruned = visits[0][0];
        size_t reached = 0;
        for (int id : pruned)
            reached += unpruned.erase(id);
        EXPECT_GT(reached, 1u);
        EXPECT_EQ(visits[1][0], unpruned) << "runs " << runs;
        EXPECT_LT(visits[0][1].size() + reached, size_t(world.NodeCount())) << "with their subtrees";
    }
}

// What an agent finds of the rarely set parts of a state: whether it holds
// a world matrix, an extra colour and a path (its length), and its depth
// priority and line weight.
using Holders = std::array<float, 5>;
Holders HoldersOf(TraversalState& s)
{
    int length = 0;
    for (Occurrence* o = s.Path(); o; o = o->Parent())
        ++length;
    return {s.WorldMatrix() ? 1.0f : 0.0f, s.ExtraColorAndAlpha() ? 1.0f : 0.0f, float(length),
            float(s.DepthPriority()), s.LineWeight()};
}

// A node whose agent filled the rare parts of its state (matrix, colour,
// path, depth priority, line weight) leaves the nodes after it, in its run,
// in later runs and in the next pass, the states they had without it.
TEST_P(PipelineModes, WhatAnAgentWritesOnOneNodeIsGoneForTheNodesAfterIt)
{
    ModeRig rig(GetParam());
    TestWorld world;
    world.MakeTree(2, 5, 2);
    world.OfferRuns(true);
    // Leaves: the first of a run, one inside it and one in the second tree.
    const std::set<int> written = {2, 4, 36};
    auto pass = [&](bool write, int passes)
    {
        PipelineRig p(2);
        for (RecordingAgent* a : p.agents)
            a->takesRuns = true;
        p.pipeline.MultiThreaded(GetParam() != Mode::Serial);
        const vec4<float> color{0.5f, 0.25f, 1.0f, 1.0f};
        if (write)
            p.agents[0]->write = [&](TraversalState& s)
            {
                const int id = IdOf(s);
                if (!written.count(id))
                    return;
                s.WorldMatrix(NewSharedMatrix(Objects::ADevMatrix()));
                s.ExtraColorAndAlpha(&color);
                s.Path(new Occurrence(s.Path(), s.RenderNode()));
                s.DepthPriority(7);
                s.LineWeight(3.0f);
            };
        std::mutex lock;
        std::map<int, std::vector<Holders>> found;
        p.agents[1]->write = [&](TraversalState& s)
        {
            std::lock_guard<std::mutex> guard(lock);
            found[IdOf(s)].push_back(HoldersOf(s));
        };
        for (int i = 0; i < passes; ++i)
            p.Run(*rig.dc, &world);
        EXPECT_GT(p.agents[1]->longRuns.load(), 0);
        return found;
    };
    const auto plain = pass(false, 2);
    const auto filled = pass(true, 2);
    ASSERT_EQ(filled.size(), plain.size());
    for (const auto& [id, holders] : filled)
    {
        if (!written.count(id))
        {
            EXPECT_EQ(holders, plain.at(id)) << "node " << id;
            continue;
        }
        ASSERT_EQ(holders.size(), 2u);
        const Holders& before = plain.at(id)[0];
        for (const Holders& h : holders)
            EXPECT_EQ(h, (Holders{1.0f, 1.0f, before[2] + 1.0f, 7.0f, 3.0f})) << "node " << id;
    }
}

// An iterator with a sync object, which the states of the nodes below its
// own hold while they are walked.
class SyncedIterator : public TestIterator
{
public:
    SyncedIterator(std::vector<TestNode*> nodes, Objects::ITraversalSyncObject* sync)
        : TestIterator(std::move(nodes)), mSync(sync)
    {
    }
    Objects::ITraversalSyncObject* SyncObject() override { return mSync; }

private:
    Objects::ITraversalSyncObject* mSync;
};

// The states of nodes below a nested iterator hold its sync object while
// they are walked, in runs or node by node, and let it go after: no node
// walked later finds it held.
TEST(Pipeline, StatesHoldANestedIteratorsSyncObjectOnlyWhileTheNodesBelowItAreWalked)
{
    for (bool runs : {false, true})
    {
        ModeRig rig(Mode::Serial);
        TestWorld world;
        world.MakeTree(2, 5, 2);
        TestNode* nested = world.Make(100);
        nested->children = {world.Make(101), world.Make(102), world.Make(103)};
        world.OfferRuns(runs);
        // The nested nodes come early (below node 32 of the second tree), and
        // the first tree's children after them node by node, with states
        // that are no run's.
        world.Node(0)->offerRuns = false;
        auto* sync = new Objects::TraversalSyncObject();
        PipelineRig p(2);
        for (RecordingAgent* a : p.agents)
            a->takesRuns = true;
        p.agents[0]->subFor[32] = [&]()
        {
            auto* it = new SyncedIterator({nested}, sync);
            it->offerRuns = runs;
            return static_cast<Objects::IWorldIterator*>(it);
        };
        std::vector<std::pair<int, int>> held;
        p.agents[1]->write = [&](TraversalState& s) { held.push_back({IdOf(s), sync->AcquireCount() - 1}); };
        p.Run(*rig.dc, &world);
        ASSERT_EQ(held.size(), size_t(world.NodeCount()));
        for (auto [id, holders] : held)
            if (id > 100)
                EXPECT_GE(holders, 2) << "node " << id << ", runs " << runs << ": its state and its parent's";
            else
                EXPECT_EQ(holders, 0) << "node " << id << ", runs " << runs;
        EXPECT_EQ(sync->AcquireCount(), 1);
        sync->Release();
    }
}

TEST(AgentRuns, TheDefaultVisitsEachStateInTurnAndStopsAfterAnAbort)
{
    TestWorld world;
    world.MakeTree(4, 0, 0);
    auto* agent = new RecordingAgent();
    agent->results = {{1, ePrune}, {2, eAbort}};
    agent->subFor[1] = [&world]() { return static_cast<Objects::IWorldIterator*>(new TestIterator({world.Node(3)})); };
    ADrawContext* dc = NewContext(nullptr);
    auto* none = static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr);
    TraversalState* states[4];
    for (int i = 0; i < 4; ++i)
    {
        states[i] = TraversalState::NewTraversalState(none);
        states[i]->SpatialNode(world.Node(i));
    }
    EAgentControl answers[4] = {};
    Objects::IWorldIterator* subs[4] = {};
    EXPECT_EQ(agent->AAgent::VisitRun(*dc, states, 4, answers, subs), 3);
    EXPECT_EQ(agent->order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(answers[0], eContinue);
    EXPECT_EQ(answers[1], ePrune);
    EXPECT_EQ(answers[2], eAbort);
    EXPECT_EQ(subs[0], nullptr);
    ASSERT_NE(subs[1], nullptr);
    subs[1]->Delete();
    for (TraversalState* s : states)
        s->Delete();
    agent->Delete();
    dc->ReleaseRef();
}
} // namespace PipelineTests
