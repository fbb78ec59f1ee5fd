/*
 * Exercises the locking primitives: spin and nesting mutexes, a pool that maps addresses to
 * mutexes, and locks keyed by name. Exclusion is measured by MaxInside, which drives an enter and
 * leave pair from many threads and reports the largest number seen inside together; 1 is the
 * passing result. Nesting is checked by taking a lock again on its holder and then probing from a
 * second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/objects/strings/UString.h"
#include "platform/objects/threads/Lock.h"
#include "platform/objects/threads/Mutex.h"
#include "platform/objects/threads/MutexPool.h"
#include "platform/objects/threads/NamedLock.h"
#include "platform/objects/threads/NamedLockTable.h"
#include "platform/objects/threads/SpinMutex.h"

using namespace Vyx::Objects;
using namespace std::chrono_literals;

namespace
{
// Runs `body` on several threads and checks that no two are inside at once.
template <class Enter, class Leave> int MaxInside(int threads, int rounds, Enter enter, Leave leave)
{
    // inside is the number of threads between enter and leave right now; worst is the highest
    // value it has reached.
    std::atomic<int> inside{0};
    std::atomic<int> worst{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    enter();
                    int now = ++inside;
                    int seen = worst.load();
                    // Raises worst without ever lowering it. A failed exchange reloads seen, so a
                    // thread with now = 2 that finds 3 already stored stops there.
                    while (now > seen && !worst.compare_exchange_weak(seen, now))
                    {
                    }
                    // Giving up the processor while inside invites the other threads in, which
                    // makes missing exclusion likely to show.
                    std::this_thread::yield();
                    // The count drops before the lock is given up; otherwise the next holder could
                    // enter first and be counted as a second one under a correct lock.
                    --inside;
                    leave();
                }
            });
    for (auto& th : pool)
        th.join();
    return worst.load();
}
} // namespace

TEST(Threads, SpinMutexAndMutexExclude)
{
    Threads::SpinMutex spin;
    EXPECT_EQ(MaxInside(
                  8, 2000, [&] { spin.Acquire(); }, [&] { spin.Release(); }),
              1);
    Threads::Mutex mutex;
    EXPECT_EQ(MaxInside(
                  8, 2000, [&] { mutex.Acquire(); }, [&] { mutex.Release(); }),
              1);
    // The mutex nests on its holding thread.
    {
        Threads::Lock outer(mutex);
        Threads::Lock inner(mutex);
        // Third level on the same thread. It has no guard object, so it needs the explicit Release
        // below.
        EXPECT_TRUE(mutex.TryAcquire());
        mutex.Release();
    }
    // The probe needs another thread, because this one could take the mutex again even if a level
    // were still held. It succeeds only when all three levels were released.
    std::thread other(
        [&]
        {
            EXPECT_TRUE(mutex.TryAcquire());
            mutex.Release();
        });
    other.join();
}

TEST(Threads, MutexPoolPicksByRotatedAddress)
{
    Threads::MutexPool<Threads::Mutex> pool(3.468721f);
    ASSERT_GE(pool.Size(), 8u);
    // The value serves purely as an address to hash; nothing is read through it.
    const void* cell = reinterpret_cast<const void*>(uintptr_t(0x123456789ABCDEF0ull));
    // Rotates right by 16 bits: the low 0xDEF0 moves to the top, giving 0xDEF0123456789ABC, and
    // the remainder by the pool size picks the mutex.
    uint64_t rotated = (0x123456789ABCDEF0ull >> 16) | (0x123456789ABCDEF0ull << 48);
    EXPECT_EQ(&pool.ForAddress(cell), &pool[rotated % pool.Size()]);
    Threads::MutexPool<Threads::Mutex> odd(-1.0f); // a meaningless factor still gives a usable pool
    EXPECT_GE(odd.Size(), 8u);
}

TEST(Threads, NamedLockIsReentrantAndExcludesHoldersOfOneName)
{
    UString* name = Intern(u"GlyphRectangleBufferSet");
    std::atomic<bool> otherInside{false};
    std::atomic<bool> release{false};
    // Declared outside the block because it must be joined after the guards are gone; joining
    // while they hold the name would deadlock.
    std::thread other;
    {
        Threads::NamedLock<Threads::Lock> outer(name);
        Threads::NamedLock<Threads::Lock> again(name); // the holder takes it again
        other = std::thread(
            [&]
            {
                Threads::NamedLock<Threads::Lock> lock(name);
                otherInside = true;
            });
        // Another name and another scope are free meanwhile.
        std::thread free(
            [&]
            {
                Threads::NamedLock<Threads::Lock> a(Intern(u"SomethingElse"));
                // The address of release acts as the scope, which makes this a different lock from
                // the unscoped one of the same name.
                Threads::NamedLock<Threads::Lock> b(name, &release);
                Threads::NamedLock<Threads::Lock> c(nullptr);
                Threads::NamedLock<Threads::Lock> d(Intern(u""));
            });
        // The join is itself the check: if one of these locks waited for the held name, the test
        // would hang here.
        free.join();
        // Gives the other thread time to start and block. A slow start cannot make the check below
        // fail.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(otherInside);
        {
            // A third level taken and released must lower the nesting by one, not free the name.
            Threads::NamedLock<Threads::Lock> inner(name);
        }
        EXPECT_FALSE(otherInside); // still held by `outer` and `again`
    }
    other.join(); // gets in once both levels are released
    EXPECT_TRUE(otherInside);
    // Drives the table directly, without guards; every Acquire is paired with a Release for the
    // same name and scope.
    EXPECT_EQ(MaxInside(
                  6, 300, [&] { Threads::NamedLockTable::Acquire(name, nullptr); },
                  [&] { Threads::NamedLockTable::Release(name, nullptr); }),
              1);
}
