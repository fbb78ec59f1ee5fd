#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace VyxTest
{
// Runs body(i) for i in [0, count) on count threads that each wait until all
// have started, so that the calls overlap as much as the machine lets them,
// and returns when all have ended.
template <class F> void RunAtOnce(int count, F&& body)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(
            [&body, &ready, count, i]
            {
                ready.fetch_add(1);
                while (ready.load() < count)
                    std::this_thread::yield();
                body(i);
            });
    for (std::thread& t : threads)
        t.join();
}
} // namespace VyxTest
