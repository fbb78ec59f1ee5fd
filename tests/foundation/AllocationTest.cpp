/*
 * Exercises object counting and the routing of memory between fixed-block pools and the default
 * allocator. A pooled type's operator new takes blocks of exactly its own size from a pool made on
 * first use, while other sizes go to the default allocator; delete must send each block back to
 * where it came from. RecordingCreator replaces the global pool creator to record requests, and
 * CountingAllocator counts what reaches the default allocator. Counts are copied to locals and
 * checked after the allocator's scope ends, so the checks do not disturb them.
 */
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "tests/platform/objects/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

using namespace Vyx::Objects;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;

namespace
{
// Keeps the compiler from eliding an allocation whose result is not used.
void Escape(void* p)
{
    // The empty assembly takes the pointer as input and claims to touch memory, so the compiler
    // must assume that the block is used.
    __asm__ volatile("" : : "r"(p) : "memory");
}

class Base : public NetObjectCountImpl<Base>
{
    VYX_NET_OBJECT_COUNT(Base);

public:
    virtual ~Base() = default;
};

// Has a counter of its own beside the one from Base, so one Derived object raises both. The macro
// settles which of the two inherited counters the class name refers to.
class Derived : public Base, public NetObjectCountImpl<Derived>
{
    VYX_NET_OBJECT_COUNT(Derived);
};

// Stands in for the foundation's creator of concurrent pools: records every
// request and hands out real pools, or none while refusing.
class RecordingCreator final : public IFixedBlockAllocatorCreator
{
public:
    struct Call
    {
        void* heap;
        size_t blockSize;
        int blocks;
        int maxChunks;
    };

    // Takes the place of the global creator until the destructor puts the real one back, so only
    // one test at a time may rely on it. Reserving early also keeps the vector's growth out of the
    // totals of a CountingAllocator made later.
    RecordingCreator() : mReal(ObjModel::mConcurrentFixedBlockAllocatorCreator)
    {
        ObjModel::mConcurrentFixedBlockAllocatorCreator = this;
        mCalls.reserve(16); // recording allocates nothing later
    }
    ~RecordingCreator() override { ObjModel::mConcurrentFixedBlockAllocatorCreator = mReal; }

    IFixedBlockAllocator* Create(void* heap, size_t blockSize, int blocks, int maxChunks) override
    {
        {
            // The lock covers only the record. It is released before the sleep and the real
            // Create, so threads making pools at the same moment can overlap here and each leave
            // an entry.
            std::lock_guard<std::mutex> guard(mLock);
            mCalls.push_back({heap, blockSize, blocks, maxChunks});
        }
        if (mDelay)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return mRefuse ? nullptr : mReal->Create(heap, blockSize, blocks, maxChunks);
    }

    // Returns a copy made under the lock, so the caller can read it while other threads still
    // record.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mCalls;
    }

    bool mDelay = false;
    bool mRefuse = false;

private:
    IFixedBlockAllocatorCreator* mReal;
    std::mutex mLock;
    std::vector<Call> mCalls;
};

// Restores the foundation's release count after a test changes it.
struct ReleaseCountScope
{
    int saved = ObjModel::mReleaseCount.load();
    ~ReleaseCountScope() { ObjModel::mReleaseCount.store(saved); }
};

struct Pooled
{
    // The second macro argument arrives as the blocks argument of Create, here 32.
    VYX_POOLED_ALLOCATION(Pooled, 32)
    virtual ~Pooled() = default;
    double payload[3] = {};
};

// Inherits the pooled operators but is larger than the blocks of the base's pool, so its memory
// has to come from the default allocator.
struct BiggerPooled : Pooled
{
    double more[4] = {};
};

// Each pool test has its own type because the pool is static per type; a pool left by an earlier
// test would hide the first use.
struct RacePooled
{
    VYX_POOLED_ALLOCATION(RacePooled, 20)
    int value = 0;
};

struct ForeverPooled
{
    VYX_POOLED_ALLOCATION(ForeverPooled, 64)
    int value = 0;
};

struct ThrowingPooled
{
    VYX_POOLED_ALLOCATION(ThrowingPooled, 16)
    int value = 0;
};

struct ThrowingDerived : ThrowingPooled
{
    // Throws after the memory has been obtained, which makes the language call the matching
    // placement delete.
    ThrowingDerived() { throw 1; }
    int more[8] = {};
};

struct Refused
{
    VYX_POOLED_ALLOCATION(Refused, 32)
    int v = 0;
};

struct InternalRecord
{
    int a, b;
};
} // namespace

TEST(NetObjectCount, EveryCountedClassOnTheChainCounts)
{
    const int base = Base::NetObjectCount(), derived = Derived::NetObjectCount();
    {
        Derived d;
        EXPECT_EQ(Base::NetObjectCount(), base + 1);
        EXPECT_EQ(Derived::NetObjectCount(), derived + 1);
        Derived copy(d);
        EXPECT_EQ(Derived::NetObjectCount(), derived + 2);
        EXPECT_EQ(Base::NetObjectCount(), base + 2);
        Base b;
        // Assignment creates no object, so neither counter may move, also when a Derived is sliced
        // into a Base.
        copy = d;
        b = d;
        EXPECT_EQ(Base::NetObjectCount(), base + 3);
        EXPECT_EQ(Derived::NetObjectCount(), derived + 2);
        Derived::IncreaseNetObjectCount();
        EXPECT_EQ(Derived::NetObjectCount(), derived + 3);
        // Balances the manual increase above. Without it the final count would stay one too high.
        Derived::DecreaseNetObjectCount();
    }
    EXPECT_EQ(Base::NetObjectCount(), base);
    EXPECT_EQ(Derived::NetObjectCount(), derived);
}

TEST(NetObjectCount, ConcurrentUpdatesAreNotLost)
{
    const int before = Derived::NetObjectCount();
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&go]
            {
                while (!go.load())
                    std::this_thread::yield();
                // Each thread keeps 1000 objects alive while it makes and destroys 20000 more, so
                // eight threads change both counters constantly. One lost update would keep the
                // final count from returning to its start.
                std::vector<Derived> keep(1000);
                for (int i = 0; i < 20000; ++i)
                {
                    Derived d;
                    (void)d;
                }
            });
    go.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Derived::NetObjectCount(), before);
}

TEST(PooledAllocation, PoolIsMadeOnceWithTheTypeSizeAndRemadeOnRelease)
{
    RecordingCreator creator;
    ReleaseCountScope release;
    int poolAllocations, poolFrees, foreignAllocations, foreignFrees;
    Pooled *a, *b;
    {
        CountingAllocator alloc;
        a = new Pooled;
        b = new Pooled;
        Escape(a);
        Escape(b);
        poolAllocations = alloc.Allocations(); // blocks come from the pool
        delete a;
        delete b;
        poolFrees = alloc.Frees();
        // A derived class of another size goes to the default allocator and
        // comes back through VyxDelete.
        Pooled* big = new BiggerPooled;
        Escape(big);
        foreignAllocations = alloc.Allocations();
        delete big;
        foreignFrees = alloc.Frees();
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Even the first allocation, which makes the pool, does not pass through the default
    // allocator.
    EXPECT_EQ(poolAllocations, 0);
    EXPECT_EQ(poolFrees, 0);
    EXPECT_EQ(foreignAllocations, 1);
    EXPECT_EQ(foreignFrees, 1);
    const auto calls = creator.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].heap, HeapManager::mDefaultHeapHandle);
    EXPECT_EQ(calls[0].blockSize, sizeof(Pooled));
    EXPECT_EQ(calls[0].blocks, 32);
    EXPECT_EQ(calls[0].maxChunks, -1);
    IFixedBlockAllocator* first = Pooled::mpDefaultAllocator.load();

    // A release count that differs from the generation stored with the pool marks the pool as
    // outdated, so the next allocation makes a new one. No block of the old pool is in use at this
    // point.
    ObjModel::mReleaseCount.store(release.saved + 1);
    Pooled* c = new Pooled;
    EXPECT_EQ(creator.Calls().size(), 2u);
    EXPECT_NE(Pooled::mpDefaultAllocator.load(), first);
    EXPECT_EQ(Pooled::mAllocatorGeneration.load(), release.saved + 1);
    delete c;
    Pooled* d = new Pooled;
    // The generation matches again, so the second pool is reused and no third one is requested.
    EXPECT_EQ(creator.Calls().size(), 2u);
    delete d;
    // The library leaves the earlier pool alone; the test, standing in for
    // the foundation that moved its release count on, destroys it.
    delete first;
}

TEST(PooledAllocation, PoolMadeUnderReleaseCountMinusOneIsKept)
{
    RecordingCreator creator;
    ReleaseCountScope release;
    ObjModel::mReleaseCount.store(-1);
    delete new ForeverPooled;
    ObjModel::mReleaseCount.store(5);
    delete new ForeverPooled;
    EXPECT_EQ(creator.Calls().size(), 1u);
    // A pool made while the count was -1 keeps that value as its generation and is not replaced
    // when the count moves to 5.
    EXPECT_EQ(ForeverPooled::mAllocatorGeneration.load(), -1);
}

TEST(PooledAllocation, ConcurrentFirstUseMakesOnePool)
{
    RecordingCreator creator;
    // The delay holds the first thread inside Create long enough for the others to arrive while no
    // pool exists yet.
    creator.mDelay = true;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<RacePooled*> made(8, nullptr);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                // Every thread writes only its own slot, so the vector needs no lock.
                made[t] = new RacePooled;
            });
    go.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(creator.Calls().size(), 1u);
    for (RacePooled* p : made)
    {
        EXPECT_NE(p, nullptr);
        delete p;
    }
}

TEST(PooledAllocation, FailuresYieldNull)
{
    RecordingCreator creator;
    creator.mRefuse = true;
    // Without a pool the expression yields null and does not throw, so callers of pooled types
    // have to test the result.
    EXPECT_EQ(new Refused, nullptr);
    creator.mRefuse = false;

    CountingAllocator alloc;
    FailingScope fail(alloc);
    // This object bypasses the pool because of its size, so here it is the default allocator that
    // refuses.
    EXPECT_EQ(new BiggerPooled, nullptr);
}

TEST(PooledAllocation, FileAndLineDeleteGivesForeignBlocksBack)
{
    // Making the pool before counting starts keeps its creation out of the numbers below.
    delete new ThrowingPooled; // the pool exists from here on
    int allocations, frees, ownAllocations, ownFrees;
    bool thrown = false;
    {
        CountingAllocator alloc;
        // The constructor fails after the file-and-line allocation of a
        // larger derived object: its block must go back to the default
        // allocator, not to the pool.
        try
        {
            Escape(new (__FILE__, __LINE__) ThrowingDerived);
        }
        catch (int)
        {
            // The constructor's throw is what this case expects.
            thrown = true;
        }
        allocations = alloc.Allocations();
        frees = alloc.Frees();
        // Blocks of the type's own size come from and go back to the pool.
        ThrowingPooled* p = new (__FILE__, __LINE__) ThrowingPooled;
        Escape(p);
        // A delete expression would choose the ordinary operator delete, so the file-and-line form
        // has to be called by name. The type has no destructor work that this would skip.
        ThrowingPooled::operator delete(p, __FILE__, __LINE__);
        ownAllocations = alloc.Allocations() - allocations;
        ownFrees = alloc.Frees() - frees;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(ownAllocations, 0);
    EXPECT_EQ(ownFrees, 0);
}

TEST(PooledAllocation, InternalPoolsServeBlocksOfTheirType)
{
    RecordingCreator creator;
    using Pool = InternalPool<InternalRecord, 128>;
    void* a = Pool::Allocate();
    void* b = Pool::Allocate();
    EXPECT_NE(a, b);
    ASSERT_EQ(creator.Calls().size(), 1u);
    EXPECT_EQ(creator.Calls()[0].blockSize, sizeof(InternalRecord));
    EXPECT_EQ(creator.Calls()[0].blocks, 128);
    Pool::Free(b);
    EXPECT_EQ(Pool::Allocate(), b); // the freed block is handed out again
    Pool::Free(a);
    // The block b was handed out a second time just above, so this is its matching release and not
    // a double one.
    Pool::Free(b);
}

TEST(AllocationRouting, GlobalOperatorsUseTheDefaultAllocator)
{
    int allocations, frees, refused;
    void* failed;
    InternalRecord* newed;
    {
        CountingAllocator alloc;
        int* one = new int(3);
        int* many = new int[5];
        Escape(one);
        Escape(many);
        delete one; // the sized form forwards to the unsized one
        delete[] many;
        {
            FailingScope fail(alloc);
            // The direct call and the new-expression below are refused once each, which gives the
            // expected total of 2.
            failed = ::operator new(64);
            Escape(failed);
            // A new-expression answers null instead of constructing.
            newed = new InternalRecord{1, 2};
            Escape(newed);
        }
        ::operator delete(nullptr);
        allocations = alloc.Allocations();
        frees = alloc.Frees();
        refused = alloc.Refused();
    }
    EXPECT_EQ(allocations, 2);
    // Only the two real blocks are counted, so deleting null does not reach the allocator as a
    // free.
    EXPECT_EQ(frees, 2);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(newed, nullptr);
}

TEST(AllocationRouting, NothrowFormsUseTheDefaultAllocator)
{
    int allocations, frees, refused;
    int* refusedBlock;
    {
        CountingAllocator alloc;
        int* one = new (std::nothrow) int(7);
        int* many = new (std::nothrow) int[4];
        Escape(one);
        Escape(many);
        // Blocks from the nothrow forms are given back through ordinary delete, so both forms must
        // use the same allocator.
        delete one;
        delete[] many;
        {
            FailingScope fail(alloc);
            refusedBlock = new (std::nothrow) int(1);
            Escape(refusedBlock);
        }
        allocations = alloc.Allocations();
        frees = alloc.Frees();
        refused = alloc.Refused();
    }
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(frees, 2);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(refusedBlock, nullptr);
}

namespace
{
// Counts its living instances. Because the destructor does real work, the compiler needs the
// element count to destroy an array of these.
struct Tracked
{
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
    double payload[3] = {};
};
} // namespace

// An array made in the foundation's array form carries its element count, so
// a delete[] expression of this module runs every destructor; the module's
// operator delete[] gives the block back to the allocator that made it.
TEST(AllocationRouting, ArrayFormIsDestroyedByADeleteExpression)
{
    int allocations, frees, aliveAfterNew;
    Tracked::alive = 0;
    {
        CountingAllocator alloc;
        Tracked* t = new (ObjModel::mDefaultAllocator) Tracked[5];
        Escape(t);
        aliveAfterNew = Tracked::alive;
        // Runs five destructors, taking the count from 5 to 0, and then frees the whole array as
        // one block.
        delete[] t;
        allocations = alloc.Allocations();
        frees = alloc.Frees();
    }
    EXPECT_EQ(aliveAfterNew, 5);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(frees, 1);
}
