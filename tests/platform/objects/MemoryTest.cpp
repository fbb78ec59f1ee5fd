/*
 * Checks the memory layer from the bottom up: the default allocator and its tie to the global
 * operators, class-level operators that route to it, reference-counted objects, and fixed-size
 * block pools used from many threads. Tests of routing swap the shared ObjModel::mDefaultAllocator
 * for a counting one and put the old one back at the end. The static counters on the helper types
 * are shared between tests, so a test that reads one sets it to zero first. Failure is expected as
 * a null pointer throughout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ARefCounted.h"

using namespace Vyx::Objects;

namespace
{
// Counts what goes through the default allocator and can be told to fail;
// blocks come from the allocator it stands in for.
class CountingAllocator : public IMemoryAllocator
{
public:
    void* Allocate(size_t size) override
    {
        // Refusal comes before the count, so allocations holds served requests and can be compared
        // with frees.
        if (fail)
            return nullptr;
        ++allocations;
        return previous->Allocate(size);
    }
    void Free(void* block) override
    {
        // Freeing null is legal and matches no allocation, so it is passed on without being
        // counted.
        if (block)
            ++frees;
        previous->Free(block);
    }
    IMemoryAllocator* previous = nullptr;
    bool fail = false;
    int allocations = 0;
    int frees = 0;
};

// Installs a counting allocator as the default for one test.
class DefaultAllocatorSwap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old allocator is saved before the swap. In the other order previous would point at
        // the counting allocator itself and Allocate would recurse without end.
        counting.previous = ObjModel::mDefaultAllocator;
        ObjModel::mDefaultAllocator = &counting;
    }
    // Blocks came from the previous allocator, so one that outlives the swap can still be freed
    // through it.
    void TearDown() override { ObjModel::mDefaultAllocator = counting.previous; }
    CountingAllocator counting;
};

struct Tracked
{
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() { --alive; }
    double payload[3] = {};
};

struct Heaped : HeapOperators
{
    int value = 7;
};

class Counted : public ARefCounted
{
public:
    static inline int destroyed = 0;
    ~Counted() override { ++destroyed; }
};
} // namespace

TEST(Memory, DefaultAllocatorSharesTheGlobalOperators)
{
    // Allocated by the foundation, freed by code that uses the global
    // operator delete (other libraries, the standard library, the host)...
    void* a = ObjModel::mDefaultAllocator->Allocate(64);
    ASSERT_NE(a, nullptr);
    ::operator delete(a);
    // ...and the other way round.
    void* b = ::operator new(32);
    VyxDelete(b);
    VyxDelete(nullptr);
}

TEST(Memory, FailureIsNullNeverAnException)
{
    EXPECT_EQ(::operator new(SIZE_MAX, ObjModel::mDefaultAllocator), nullptr);
    // A null allocator yields a null block instead of being called through.
    EXPECT_EQ(::operator new(16, static_cast<IMemoryAllocator*>(nullptr)), nullptr);
    // An element count whose byte size overflows reaches the allocator as the
    // largest size and fails without constructing anything.
    volatile size_t huge = SIZE_MAX / sizeof(Tracked);
    Tracked::alive = 0;
    // The new expression skips the constructors on a null block because the allocation function
    // does not throw; alive staying at 0 shows that none ran.
    Tracked* t = new (ObjModel::mDefaultAllocator) Tracked[huge];
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(DefaultAllocatorSwap, HeapOperatorsRouteToTheDefaultAllocatorAndFailWithNull)
{
    Heaped* h = new Heaped;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->value, 7);
    delete h;
    Heaped* arr = new Heaped[3];
    delete[] arr;
    // One request for the single object and one for the whole array, however many elements it has.
    EXPECT_EQ(counting.allocations, 2);
    EXPECT_EQ(counting.frees, 2);

    // The nothrow form must reach the same allocator, which the count of 3 below confirms.
    Heaped* nothrow = new (std::nothrow) Heaped;
    ASSERT_NE(nothrow, nullptr);
    delete nothrow;
    EXPECT_EQ(counting.allocations, 3);

    counting.fail = true;
    EXPECT_EQ(new Heaped, nullptr);
    EXPECT_EQ(new (std::nothrow) Heaped[2], nullptr);
    // Reference-counted classes get the same null result as those built on HeapOperators.
    EXPECT_EQ(new Counted, nullptr);
}

TEST_F(DefaultAllocatorSwap, LastReleaseDestroysAndGivesMemoryBack)
{
    Counted::destroyed = 0;
    Counted* c = new Counted;
    ASSERT_NE(c, nullptr);
    // A new object starts at zero references; its creator has to take the first one.
    EXPECT_EQ(c->RefCount(), 0);
    EXPECT_EQ(c->ReleaseRef(), 0); // an unbalanced release does nothing
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(c->AddRef(), 1);
    EXPECT_EQ(c->AddRef(), 2);
    EXPECT_EQ(c->ReleaseRef(), 1);
    EXPECT_EQ(Counted::destroyed, 0);
    // The second release matches the first AddRef and takes the count from 1 to 0, which destroys
    // the object.
    EXPECT_EQ(c->ReleaseRef(), 0);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(counting.frees, counting.allocations);
}

TEST(RefCounted, CountsAreThreadSafe)
{
    Counted::destroyed = 0;
    Counted* c = new Counted;
    // This reference keeps the count at 1 or more while the threads run. Without it, one thread's
    // release could reach zero and destroy the object under the others.
    c->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [c]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    c->AddRef();
                    c->ReleaseRef();
                }
            });
    for (auto& th : threads)
        th.join();
    // The 8 x 20000 balanced pairs must leave just the reference taken above; a lost update would
    // show as another count or an early destruction.
    EXPECT_EQ(c->RefCount(), 1);
    EXPECT_EQ(Counted::destroyed, 0);
    c->ReleaseRef();
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(RefCounted, GetInterfaceAnswersOwnIdAndNullOtherwise)
{
    Counted* c = new Counted;
    c->AddRef();
    // The comparison is with the ARefCounted part of the object, since that is the address the
    // interface query hands out.
    EXPECT_EQ(c->GetInterface(ARefCounted::InterfaceID()), static_cast<ARefCounted*>(c));
    EXPECT_EQ(c->GetInterface(nullptr), nullptr);
    c->ReleaseRef();
}

TEST(FixedBlockPool, ServesBlocksOfItsSizeFromManyThreads)
{
    // Blocks of 24 bytes, 32 to a chunk, with -1 in place of a chunk limit. The last round has 8 x
    // 500 = 4000 blocks out at once, which is 125 chunks.
    IFixedBlockAllocator* pool =
        ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(HeapManager::mDefaultHeapHandle, 24, 32, -1);
    ASSERT_NE(pool, nullptr);
    EXPECT_GE(pool->BlockSize(), 24u);

    constexpr int kThreads = 8;
    constexpr int kBlocks = 500;
    // Sized before the threads start and not resized later, so each thread can fill its own inner
    // vector without a lock.
    std::vector<std::vector<void*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                {
                    for (int i = 0; i < kBlocks; ++i)
                    {
                        void* b = pool->Allocate();
                        // Write the whole block: overlapping blocks would show up
                        // as corrupted tags below.
                        std::memset(b, t, 24);
                        held[t].push_back(b);
                    }
                    // Checked after the thread has written its whole batch, so a block that
                    // overlaps another thread's would carry a foreign tag.
                    for (void* b : held[t])
                        for (int k = 0; k < 24; ++k)
                            ASSERT_EQ(static_cast<unsigned char*>(b)[k], t);
                    // The last round's blocks stay allocated so that they can be compared across
                    // threads after the join.
                    if (round != 19)
                    {
                        for (void* b : held[t])
                            pool->Free(b);
                        held[t].clear();
                    }
                }
            });
    for (auto& th : threads)
        th.join();
    // A block handed out twice collapses to one entry here and brings the size below 4000.
    std::set<void*> distinct;
    for (auto& h : held)
        distinct.insert(h.begin(), h.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads * kBlocks));
    for (auto& h : held)
        for (void* b : h)
            pool->Free(b);
    delete pool;
}

// Blocks given back on one thread serve allocations on another: a pool of one
// chunk keeps serving a thread that only allocates while another only frees.
TEST(FixedBlockPool, BlocksFreedOnOneThreadServeAnother)
{
    // One chunk of 8 blocks is the limit, so from the second round on the pool can serve only what
    // the other thread gave back.
    IFixedBlockAllocator* pool =
        ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(HeapManager::mDefaultHeapHandle, 32, 8, 1);
    ASSERT_NE(pool, nullptr);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < 8; ++i)
        {
            void* b = pool->Allocate();
            ASSERT_NE(b, nullptr) << "round " << round << ", block " << i;
            blocks.push_back(b);
        }
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 8u);
        EXPECT_EQ(pool->Allocate(), nullptr);
        // Joined within the same statement, so blocks outlives the thread and the chunk is whole
        // again before the next round.
        std::thread(
            [&]
            {
                for (void* b : blocks)
                    pool->Free(b);
            })
            .join();
    }
    delete pool;
}

TEST(FixedBlockPool, ChunkLimitMakesAllocationFailWithNull)
{
    IFixedBlockAllocator* pool =
        ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(HeapManager::mDefaultHeapHandle, 16, 4, 1);
    ASSERT_NE(pool, nullptr);
    void* blocks[4];
    for (auto& b : blocks)
        ASSERT_NE(b = pool->Allocate(), nullptr);
    EXPECT_EQ(pool->Allocate(), nullptr);
    pool->Free(blocks[2]);
    // With the single chunk of 4 used up, the block just freed is the one candidate left.
    EXPECT_EQ(pool->Allocate(), blocks[2]);
    delete pool;
}
