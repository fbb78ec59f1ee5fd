#include "platform/objects/Memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
// The default allocator serves blocks from the process's global operator new
// and gives them back to its operator delete. This library replaces neither,
// so the calls reach whatever the process uses: the C++ runtime's, a
// sanitizer's or the host's own replacement. Code of every library then frees
// a block through the operators that made it, wherever it was made: the
// standard library's compiled parts, libraries that replace nothing, and
// modules whose own global operators route here.
class GlobalOperatorAllocator final : public IMemoryAllocator
{
public:
    constexpr GlobalOperatorAllocator() = default;
    void* Allocate(size_t size) override { return ::operator new(size, std::nothrow); }
    void Free(void* block) override { ::operator delete(block); }
};

// A small test-and-test-and-set lock for the pools' free lists.
class PoolLock
{
public:
    void lock()
    {
        for (int spins = 0;; ++spins)
        {
            if (!mFlag.exchange(true, std::memory_order_acquire))
                return;
            while (mFlag.load(std::memory_order_relaxed))
            {
                if (spins < 16)
                    __builtin_ia32_pause();
                else
                    std::this_thread::yield();
                ++spins;
            }
        }
    }
    void unlock() { mFlag.store(false, std::memory_order_release); }

private:
    std::atomic<bool> mFlag{false};
};

// A fixed-block pool: blocks are carved from chunks of `blocksPerChunk`
// blocks; free blocks form singly linked lists through their first word.
// The free blocks are spread over shards, one per thread (threads beyond the
// shard count share), each with its own lock, so that threads which take and
// give back blocks at the same time do not meet on one lock. A thread gives
// blocks back to its own shard; when its shard is empty it takes over the
// free list of another shard before it carves a new chunk, so blocks freed by
// one thread serve another instead of the pool growing. Chunks live until
// the pool is destroyed.
class ConcurrentFixedBlockAllocator final : public IFixedBlockAllocator
{
public:
    // The pool itself comes from malloc, as its chunks do, whatever the
    // process does with the global operators; whoever holds it may destroy it
    // with delete, which gives it back to free.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
    static void operator delete(void* block) noexcept { std::free(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

    ConcurrentFixedBlockAllocator(size_t blockSize, int blocksPerChunk, int maxChunks)
        : mBlockSize(Round(blockSize)), mBlocksPerChunk(blocksPerChunk > 0 ? blocksPerChunk : 32),
          mMaxChunks(maxChunks)
    {
    }
    ~ConcurrentFixedBlockAllocator() override
    {
        Chunk* c = mChunks;
        while (c)
        {
            Chunk* next = c->next;
            std::free(c);
            c = next;
        }
    }

    void* Allocate() override
    {
        const unsigned me = ThreadShard();
        Shard& own = mShards[me];
        for (;;)
        {
            if (FreeBlock* b = Pop(own))
                return b;
            if (FreeBlock* b = Steal(me))
                return b;
            if (!Grow(own))
                // At the chunk limit: a block another thread gave back since
                // the search above is still good.
                return Steal(me);
        }
    }

    void Free(void* block) override
    {
        if (!block)
            return;
        Shard& own = mShards[ThreadShard()];
        FreeBlock* b = static_cast<FreeBlock*>(block);
        std::lock_guard<PoolLock> guard(own.lock);
        b->next = own.free.load(std::memory_order_relaxed);
        own.free.store(b, std::memory_order_relaxed);
    }

    size_t BlockSize() const override { return mBlockSize; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct alignas(16) Chunk
    {
        Chunk* next;
    };
    static constexpr unsigned kShards = 32;
    // The list head is atomic only so that other threads may look whether a
    // shard has blocks without taking its lock; it changes under the lock.
    // Shards are a cache line long, so the hot words of two shards never
    // share a line (the pool itself is not over-aligned: it is made with
    // malloc).
    struct Shard
    {
        PoolLock lock;
        std::atomic<FreeBlock*> free{nullptr};
        char pad[64 - sizeof(PoolLock) - sizeof(std::atomic<FreeBlock*>)];
    };

    static unsigned ThreadShard()
    {
        static std::atomic<unsigned> next{0};
        thread_local unsigned shard = next.fetch_add(1, std::memory_order_relaxed) % kShards;
        return shard;
    }

    static size_t Round(size_t size)
    {
        if (size < sizeof(FreeBlock))
            size = sizeof(FreeBlock);
        return (size + 15) & ~size_t(15);
    }

    static FreeBlock* Pop(Shard& s)
    {
        if (!s.free.load(std::memory_order_relaxed))
            return nullptr;
        std::lock_guard<PoolLock> guard(s.lock);
        FreeBlock* b = s.free.load(std::memory_order_relaxed);
        if (b)
            s.free.store(b->next, std::memory_order_relaxed);
        return b;
    }

    // Puts the list beginning at `first` in front of the shard's list.
    static void Splice(Shard& s, FreeBlock* first)
    {
        if (!first)
            return;
        FreeBlock* last = first;
        std::lock_guard<PoolLock> guard(s.lock);
        if (FreeBlock* head = s.free.load(std::memory_order_relaxed))
        {
            while (last->next)
                last = last->next;
            last->next = head;
        }
        s.free.store(first, std::memory_order_relaxed);
    }

    // Takes the whole free list of the first other shard that has one: the
    // first block is the result, the rest goes to the caller's shard.
    FreeBlock* Steal(unsigned me)
    {
        for (unsigned k = 1; k < kShards; ++k)
        {
            Shard& victim = mShards[(me + k) % kShards];
            if (!victim.free.load(std::memory_order_relaxed))
                continue;
            FreeBlock* list;
            {
                std::lock_guard<PoolLock> guard(victim.lock);
                list = victim.free.load(std::memory_order_relaxed);
                victim.free.store(nullptr, std::memory_order_relaxed);
            }
            if (!list)
                continue;
            Splice(mShards[me], list->next);
            return list;
        }
        return nullptr;
    }

    // Carves a new chunk into the shard's free list.
    bool Grow(Shard& s)
    {
        FreeBlock* first = nullptr;
        {
            std::lock_guard<PoolLock> guard(mChunkLock);
            if (mMaxChunks >= 0 && mChunkCount >= mMaxChunks)
                return false;
            size_t count = size_t(mBlocksPerChunk);
            if (mBlockSize > (SIZE_MAX - sizeof(Chunk)) / count)
                return false;
            Chunk* c = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + mBlockSize * count));
            if (!c)
                return false;
            c->next = mChunks;
            mChunks = c;
            ++mChunkCount;
            char* blocks = reinterpret_cast<char*>(c + 1);
            // Link the new blocks so that they are handed out in address order.
            for (size_t i = count; i-- > 0;)
            {
                FreeBlock* b = reinterpret_cast<FreeBlock*>(blocks + i * mBlockSize);
                b->next = first;
                first = b;
            }
        }
        Splice(s, first);
        return true;
    }

    Shard mShards[kShards];
    PoolLock mChunkLock;
    Chunk* mChunks = nullptr;
    int mChunkCount = 0;
    const size_t mBlockSize;
    const int mBlocksPerChunk;
    const int mMaxChunks;
};

class ConcurrentFixedBlockAllocatorCreator final : public IFixedBlockAllocatorCreator
{
public:
    constexpr ConcurrentFixedBlockAllocatorCreator() = default;
    IFixedBlockAllocator* Create(void* /*heapHandle*/, size_t blockSize, int blocksPerChunk,
                                 int maxChunks) override
    {
        if (blockSize == 0 || blockSize > (size_t(1) << 30))
            return nullptr;
        return new (std::nothrow) ConcurrentFixedBlockAllocator(blockSize, blocksPerChunk, maxChunks);
    }
};

// Holds an object that is made before any code runs and never destroyed.
// Threads that outlive main (TBB's workers, a traversal thread still
// parked) and the static destructors of other libraries allocate and free
// through the default allocator until the process is gone.
template <class T> union Immortal
{
    constexpr Immortal() : value() {}
    ~Immortal() {}
    T value;
};

constinit Immortal<GlobalOperatorAllocator> gGlobalOperatorAllocator;
constinit Immortal<ConcurrentFixedBlockAllocatorCreator> gPoolCreator;
int gDefaultHeap = 0;
} // namespace

constinit IMemoryAllocator* ObjModel::mDefaultAllocator = &gGlobalOperatorAllocator.value;
constinit IFixedBlockAllocatorCreator* ObjModel::mConcurrentFixedBlockAllocatorCreator = &gPoolCreator.value;
constinit std::atomic<int> ObjModel::mReleaseCount{0};
constinit void* HeapManager::mDefaultHeapHandle = &gDefaultHeap;

void VyxDelete(void* block)
{
    if (block)
        ObjModel::mDefaultAllocator->Free(block);
}

void* HeapOperators::operator new(size_t size) noexcept
{
    return ::operator new(size, ObjModel::mDefaultAllocator);
}
void* HeapOperators::operator new[](size_t size) noexcept
{
    return ::operator new[](size, ObjModel::mDefaultAllocator);
}
void HeapOperators::operator delete(void* block) noexcept
{
    VyxDelete(block);
}
void HeapOperators::operator delete[](void* block) noexcept
{
    VyxDelete(block);
}
void* HeapOperators::operator new(size_t size, const char*, int) noexcept
{
    return ::operator new(size, ObjModel::mDefaultAllocator);
}
void HeapOperators::operator delete(void* block, const char*, int) noexcept
{
    VyxDelete(block);
}
} // namespace Vyx::Objects

void* operator new(size_t size, Vyx::Objects::IMemoryAllocator* allocator) noexcept
{
    if (!allocator)
        return nullptr;
    return allocator->Allocate(size);
}

void* operator new[](size_t size, Vyx::Objects::IMemoryAllocator* allocator) noexcept
{
    if (!allocator)
        return nullptr;
    return allocator->Allocate(size);
}

void operator delete(void* block, Vyx::Objects::IMemoryAllocator* allocator) noexcept
{
    if (block && allocator)
        allocator->Free(block);
}

void operator delete[](void* block, Vyx::Objects::IMemoryAllocator* allocator) noexcept
{
    if (block && allocator)
        allocator->Free(block);
}
