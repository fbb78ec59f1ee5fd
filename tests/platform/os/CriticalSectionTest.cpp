#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/CriticalSection.h"
#include "platform/os/DebugOutput.h"

using namespace std::chrono_literals;

TEST(CriticalSection, NestsOnTheHolderAndExcludesOthers)
{
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EXPECT_EQ(section.SpinCount(), 4000u);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    std::atomic<bool> got{false};
    std::thread other([&] { got = TryEnterCriticalSection(&section); });
    other.join();
    EXPECT_FALSE(got);
    LeaveCriticalSection(&section);
    EXPECT_TRUE(section.IsHeld()); // one level is still held
    LeaveCriticalSection(&section);
    EXPECT_FALSE(section.IsHeld());
    LeaveCriticalSection(&section); // leaving a free section does nothing
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, BatonIsHandedBetweenThreads)
{
    // The pattern of a pass hand-over: one thread takes the baton, another
    // thread (not the taker) gives it back, and a worker blocked on it runs.
    Vyx::OS::Baton baton(4000);
    baton.Enter();
    std::atomic<int> workerRuns{0};
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                baton.Enter();
                ++workerRuns;
                baton.Leave();
                Vyx::OS::SwitchToThread();
            }
        });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(workerRuns, 0); // blocked while the baton is held

    std::thread releaser([&] { baton.Leave(); });
    releaser.join();
    for (int i = 0; i < 400 && workerRuns == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(workerRuns, 0);

    // Take it again from yet another thread: the worker stops running.
    std::thread taker([&] { baton.Enter(); });
    taker.join();
    std::this_thread::sleep_for(20ms);
    int frozen = workerRuns;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(workerRuns, frozen);
    stop = true;
    baton.Leave();
    worker.join();
    // A baton is no re-entrant lock: its holder cannot take it twice.
    baton.Enter();
    EXPECT_FALSE(baton.TryEnter());
    baton.Leave();
}
