#include "core/states/TraversalStatePool.h"
#include "core/states/TraversalState.h"

#include "platform/devices/system/Sys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;

TEST(TraversalStatePool, StatesAreRecycledPerThreadAndShared)
{
    TraversalState::UseConcurrentTraversalStatePool(true, 9);
    EXPECT_EQ(TraversalStatePool::Instance().Threshold(), 4);
    TraversalState* first = TraversalStatePool::Acquire();
    first->Delete();
    TraversalState* again = TraversalStatePool::Acquire();
    EXPECT_EQ(again, first);
    again->Delete();

    // Threads that only free hand their batches to threads that only take.
    std::vector<TraversalState*> made;
    for (int i = 0; i < 12; ++i)
        made.push_back(TraversalStatePool::Acquire());
    std::thread freer(
        [&]
        {
            for (TraversalState* s : made)
                s->Delete();
        });
    freer.join();
    int reused = 0;
    std::thread taker(
        [&]
        {
            for (int i = 0; i < 4; ++i)
            {
                TraversalState* s = TraversalStatePool::Acquire();
                reused += std::find(made.begin(), made.end(), s) != made.end();
                s->Delete();
            }
        });
    taker.join();
    EXPECT_EQ(reused, 4);
    TraversalState::UseConcurrentTraversalStatePool(true, 128);
}

// Each thread keeps up to two batches of free states; a thread that ends
// gives them back, so threads that come and go hold no memory afterwards.
TEST(TraversalStatePool, ThreadsThatEndLeaveNoStatesBehind)
{
    TraversalStatePool::Instance();
    const int live = TraversalState::NetObjectCount();
    constexpr int kThreads = 40;
    for (int round = 0; round < 3; ++round)
    {
        // All alive at once, so that none takes over the slot of one that
        // ended.
        std::latch released(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&]
                {
                    std::vector<TraversalState*> held;
                    for (int i = 0; i < 100; ++i)
                        held.push_back(TraversalStatePool::Acquire());
                    for (TraversalState* s : held)
                        s->Delete();
                    EXPECT_GT(TraversalStatePool::Instance().FreeCountOfThisThread(), 0);
                    released.arrive_and_wait();
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_LE(TraversalState::NetObjectCount() - live, 100)
            << "round " << round << ": " << kThreads << " threads held 100 free states each";
    }

    // A thread may also give its states back itself and go on using the pool.
    std::thread(
        [&]
        {
            TraversalStatePool::Acquire()->Delete();
            EXPECT_EQ(TraversalStatePool::Instance().FreeCountOfThisThread(), 1);
            TraversalStatePool::ReleaseThisThread();
            EXPECT_EQ(TraversalStatePool::Instance().FreeCountOfThisThread(), 0);
            TraversalStatePool::Acquire()->Delete();
            EXPECT_EQ(TraversalStatePool::Instance().FreeCountOfThisThread(), 1);
        })
        .join();
    EXPECT_LE(TraversalState::NetObjectCount() - live, 100);
}

TEST(TraversalStatePool, WithoutConcurrencyOneLockedListServes)
{
    TraversalState::mUseConcurrentTraversalStatePool = false;
    TraversalState* a = TraversalStatePool::Acquire();
    a->Delete();
    EXPECT_EQ(TraversalStatePool::Acquire(), a);
    a->Delete();
    TraversalState::mUseConcurrentTraversalStatePool = true;
}

// A thread that used a pool before shut-down starts from an empty slot of the
// pool made after it (which may live at the same address as the old one).
TEST(TraversalStatePool, APoolMadeAfterShutDownStartsEmptyForEveryThread)
{
    ASSERT_TRUE(Devices::Sys::Initialize());
    TraversalState* old = TraversalStatePool::Acquire();
    old->Delete();
    EXPECT_GE(TraversalStatePool::Instance().FreeCountOfThisThread(), 1);
    Devices::Sys::Shutdown();
    ASSERT_FALSE(TraversalStatePool::Exists());

    ASSERT_TRUE(Devices::Sys::Initialize());
    TraversalStatePool& pool = TraversalStatePool::Instance();
    EXPECT_EQ(pool.FreeCountOfThisThread(), 0);
    TraversalState* fresh = TraversalStatePool::Acquire();
    ASSERT_NE(fresh, nullptr);
    fresh->Delete();
    EXPECT_EQ(pool.FreeCountOfThisThread(), 1);
    Devices::Sys::Shutdown();
}

// Threads that ask for their first root state at the same time agree on one
// template state: the templates the others made are given back.
TEST(TraversalStatePool, ConcurrentFirstRootStatesKeepOneTemplate)
{
    // One locked list with a state for every thread, so that the only states
    // made below are templates.
    TraversalState::mUseConcurrentTraversalStatePool = false;
    constexpr int kThreads = 16;
    std::vector<TraversalState*> warm;
    for (int i = 0; i < kThreads; ++i)
        warm.push_back(TraversalStatePool::Acquire());
    for (TraversalState* s : warm)
        s->Delete();
    for (int round = 0; round < 20; ++round)
    {
        TraversalState::Release();
        const int before = TraversalState::NetObjectCount();
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<TraversalState*> states(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    ready.fetch_add(1);
                    while (!go.load())
                        std::this_thread::yield();
                    states[t] = TraversalState::NewTraversalState(
                        static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
                });
        while (ready.load() < kThreads)
            std::this_thread::yield();
        go.store(true);
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(TraversalState::NetObjectCount(), before + 1) << "round " << round;
        for (TraversalState* s : states)
        {
            ASSERT_NE(s, nullptr);
            s->Delete();
        }
    }
    TraversalState::mUseConcurrentTraversalStatePool = true;
}
