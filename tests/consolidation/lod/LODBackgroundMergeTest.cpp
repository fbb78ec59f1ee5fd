#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace LODWorldTests
{
namespace
{
// Where a pass's threads come from: the calling thread's arena, an arena of
// one thread, or a process limited to one thread.
struct Threads
{
    const char* what;
    int arenaThreads;   // 0: the caller's own arena
    int processThreads; // 0: no limit
};
const Threads kThreads[] = {
    {"the scheduler's threads", 0, 0},
    {"a one-thread arena", 1, 0},
    {"a process of one thread", 0, 1},
};

// Runs f in the arena when there is one.
template <class F>
void InArena(tbb::task_arena* arena, F&& f)
{
    if (arena)
        arena->execute(f);
    else
        f();
}

// A recording device that says when it goes.
class WatchedDevice : public Devices::RecordingDevice
{
public:
    explicit WatchedDevice(std::atomic<bool>& alive) : RecordingDevice(u"RecordingDevice", true, 64, 64), mAlive(alive)
    {
        mAlive = true;
    }

protected:
    ~WatchedDevice() override { mAlive = false; }

private:
    std::atomic<bool>& mAlive;
};

// A geometry node that, realized away from the host's thread (by a
// background merge), waits until the host has let the pass's device go and
// notes whether the device lives then.
class LateNode : public GeometryNode
{
public:
    struct Watch
    {
        std::thread::id host = std::this_thread::get_id();
        std::atomic<bool>* alive = nullptr;
        std::atomic<bool> released{false};
        std::atomic<int> realized{0};
        std::atomic<int> deviceGone{0};
    };
    explicit LateNode(Watch& watch) : mWatch(watch) {}
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override
    {
        // The pass realizes its members on the host's thread before the
        // host lets go; a merge realizes them on a worker, or on the host's
        // thread when its wait for the merges runs one.
        const bool onHost = std::this_thread::get_id() == mWatch.host;
        if (!onHost || mWatch.released.load())
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!mWatch.released.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ++mWatch.realized;
            if (!mWatch.alive->load())
                ++mWatch.deviceGone;
        }
        GeometryNode::RealizeNode(dc, state, it);
    }

private:
    Watch& mWatch;
};
} // namespace

// Parallel passes over LOD worlds of many cells on the recording device, with
// their merges made in the background.
class LODBackgroundMergeTest : public LODWorldTest
{
public:
    static constexpr int kItems = 2000;
    static constexpr size_t kTriangles = 2 * kItems;

    void SetUp() override
    {
        LODWorldTest::SetUp();
        recording = new Devices::RecordingDevice(u"RecordingDevice", true, 64, 64);
        effects[0] = Solid(1, 0, 0);
        effects[1] = Solid(0, 1, 0);
        dc = new Devices::ADrawContext(recording.Get());
    }
    void TearDown() override
    {
        APipeline::Terminate();
        dc = nullptr;
        effects[0] = effects[1] = nullptr;
        recording = nullptr;
        LODWorldTest::TearDown();
    }

    // A world of kItems two-triangle nodes on a grid of 50 by 40.
    AutoPtr<LODConsolidatedWorld> Filled(bool background)
    {
        AutoPtr<LODConsolidatedWorld> world = NewWorld();
        world->ConsolidationOption()->EnableBackgroundConsolidation(background);
        for (int i = 0; i < kItems; ++i)
            world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f), effects[i % 2].Get(),
                            {float(i % 50) * 2.0f, float(i / 50) * 2.0f, 0.0f}));
        return world;
    }
    // One pass over the world; what it drew.
    std::vector<Devices::RecordingDevice::DrawRecord> Pass(APipeline& pipeline, LODConsolidatedWorld* world)
    {
        recording->ClearLog();
        pipeline.Run(*dc,
                     TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     world);
        return recording->Draws();
    }
    // The draws of a frame of a serial pass once the world is merged.
    size_t MergedDrawCount()
    {
        AutoPtr<LODConsolidatedWorld> world = Filled(false);
        std::unique_ptr<APipeline> serial = DrawingPipeline(false);
        Devices::Sys::NextFrameStamp();
        Pass(*serial, world.Get());
        Devices::Sys::NextFrameStamp();
        return Pass(*serial, world.Get()).size();
    }

    AutoPtr<Devices::RecordingDevice> recording;
    AutoPtr<Devices::EffectInstance> effects[2];
    AutoPtr<Devices::ADrawContext> dc;
};

// Passes draw the members of a cell until its background merge ends and its
// bins from then on: each frame draws every item once, and every merge ends
// without a wait of the host's, also where the passes have one thread.
TEST_F(LODBackgroundMergeTest, EveryMergeEndsAndEachFrameDrawsEveryItemOnce)
{
    const size_t merged = MergedDrawCount();
    ASSERT_LT(merged, size_t(kItems)) << "the members are merged";
    for (const Threads& threads : kThreads)
    {
        SCOPED_TRACE(threads.what);
        std::optional<tbb::global_control> limit;
        if (threads.processThreads > 0)
            limit.emplace(tbb::global_control::max_allowed_parallelism, threads.processThreads);
        std::optional<tbb::task_arena> arena;
        if (threads.arenaThreads > 0)
            arena.emplace(threads.arenaThreads);
        std::vector<AutoPtr<LODConsolidatedWorld>> worlds;
        for (int w = 0; w < 3; ++w)
            worlds.push_back(Filled(true));
        std::unique_ptr<APipeline> pipeline = DrawingPipeline(true);

        // Merges run on threads of their own: the frames go on until every
        // world draws its bins, within a bound that only a merge that never
        // runs reaches.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int frames = 0;
        std::vector<size_t> drawn(worlds.size(), 0);
        bool allMerged = false;
        while (!allMerged && std::chrono::steady_clock::now() < deadline)
        {
            Devices::Sys::NextFrameStamp();
            ++frames;
            allMerged = true;
            for (size_t w = 0; w < worlds.size(); ++w)
            {
                std::vector<Devices::RecordingDevice::DrawRecord> draws;
                InArena(arena ? &*arena : nullptr, [&] { draws = Pass(*pipeline, worlds[w].Get()); });
                ASSERT_EQ(TrianglesDrawn(draws), kTriangles) << "world " << w << ", frame " << frames;
                drawn[w] = draws.size();
                allMerged = allMerged && drawn[w] == merged;
            }
        }
        EXPECT_TRUE(allMerged) << "after " << frames << " frames";
        EXPECT_GT(frames, 1) << "the frame that starts a merge draws the members";
        for (size_t w = 0; w < worlds.size(); ++w)
            EXPECT_EQ(drawn[w], merged) << "world " << w;
        worlds.clear();
        EXPECT_EQ(LODConsolidationNode::NetObjectCount(), 0);
    }
}

// Worlds let go in the frame that started their merges wait for them: none
// is lost, none outlives its world, and the host goes on.
TEST_F(LODBackgroundMergeTest, WorldsDestroyedWithMergesPendingWaitForThem)
{
    for (const Threads& threads : kThreads)
    {
        SCOPED_TRACE(threads.what);
        std::optional<tbb::global_control> limit;
        if (threads.processThreads > 0)
            limit.emplace(tbb::global_control::max_allowed_parallelism, threads.processThreads);
        std::optional<tbb::task_arena> arena;
        if (threads.arenaThreads > 0)
            arena.emplace(threads.arenaThreads);
        std::unique_ptr<APipeline> pipeline = DrawingPipeline(true);
        for (int round = 0; round < 4; ++round)
        {
            std::vector<AutoPtr<LODConsolidatedWorld>> worlds;
            for (int w = 0; w < 3; ++w)
                worlds.push_back(Filled(true));
            Devices::Sys::NextFrameStamp();
            for (AutoPtr<LODConsolidatedWorld>& world : worlds)
                InArena(arena ? &*arena : nullptr,
                        [&] { EXPECT_EQ(TrianglesDrawn(Pass(*pipeline, world.Get())), kTriangles); });
            worlds.clear();
            EXPECT_EQ(LODConsolidatedWorld::NetObjectCount(), 0) << "round " << round;
            EXPECT_EQ(LODConsolidationNode::NetObjectCount(), 0) << "round " << round;
        }
    }
}

// A merge started in the background keeps the device of the pass that
// started it: the host may let pass, context and device go at once, and the
// merge, which realizes the nodes on that device's context, still finds the
// device; the last merge to end lets it go.
TEST_F(LODBackgroundMergeTest, AMergeKeepsItsPassesDeviceUntilItEnds)
{
    std::atomic<bool> alive{false};
    LateNode::Watch watch;
    watch.alive = &alive;
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    world->ConsolidationOption()->EnableBackgroundConsolidation(true);
    for (int i = 0; i < 200; ++i)
    {
        LateNode* node = Objects::MakeShared<LateNode>(watch).Detach();
        node->RenderItem(new Devices::RenderItem(effects[i % 2].Get(), Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2)));
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(
                              {float(i % 20) * 2.0f, float(i / 20) * 2.0f, 0.0f})),
                          true);
        nodes.push_back(node);
        world->Add(node);
    }
    {
        AutoPtr<WatchedDevice> own = new WatchedDevice(alive);
        AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(own.Get());
        std::unique_ptr<APipeline> pipeline = DrawingPipeline(false);
        Devices::Sys::NextFrameStamp();
        pipeline->Run(*context,
                      TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                      world.Get());
        EXPECT_EQ(TrianglesDrawn(own->Draws()), 400u) << "the frame draws the members";
    }
    watch.released = true;
    world->WaitForBackgroundTasks();
    EXPECT_GT(watch.realized.load(), 0) << "the merges realized the nodes";
    EXPECT_EQ(watch.deviceGone.load(), 0) << "a merge ran on a device that was gone";
    EXPECT_FALSE(alive.load()) << "the merges let the device go";
}
} // namespace LODWorldTests
