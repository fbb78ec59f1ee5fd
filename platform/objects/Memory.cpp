#include "platform/objects/Memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/objects/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
// The default allocator is malloc itself, so blocks cross library boundaries
// freely: whatever one side allocates, the other may free.
class MallocAllocator final : public IMemoryAllocator
{
public:
    constexpr MallocAllocator() = default;
    void* Allocate(size_t size) override { return std::malloc(size ? size : 1); }
    void Free(void* block) override { std::free(block); }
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
// blocks; free blocks form a singly linked list through their first word.
// Chunks live until the pool is destroyed.
class ConcurrentFixedBlockAllocator final : public IFixedBlockAllocator
{
public:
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
        std::lock_guard<PoolLock> guard(mLock);
        if (!mFree && !Grow())
            return nullptr;
        FreeBlock* b = mFree;
        mFree = b->next;
        return b;
    }

    void Free(void* block) override
    {
        if (!block)
            return;
        std::lock_guard<PoolLock> guard(mLock);
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = mFree;
        mFree = b;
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

    static size_t Round(size_t size)
    {
        if (size < sizeof(FreeBlock))
            size = sizeof(FreeBlock);
        return (size + 15) & ~size_t(15);
    }

    bool Grow()
    {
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
        char* first = reinterpret_cast<char*>(c + 1);
        // Link the new blocks so that they are handed out in address order.
        for (size_t i = count; i-- > 0;)
        {
            FreeBlock* b = reinterpret_cast<FreeBlock*>(first + i * mBlockSize);
            b->next = mFree;
            mFree = b;
        }
        return true;
    }

    PoolLock mLock;
    FreeBlock* mFree = nullptr;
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
        void* place = std::malloc(sizeof(ConcurrentFixedBlockAllocator));
        if (!place)
            return nullptr;
        return new (place) ConcurrentFixedBlockAllocator(blockSize, blocksPerChunk, maxChunks);
    }
};

constinit MallocAllocator gMallocAllocator;
constinit ConcurrentFixedBlockAllocatorCreator gPoolCreator;
int gDefaultHeap = 0;
} // namespace

constinit IMemoryAllocator* ObjModel::mDefaultAllocator = &gMallocAllocator;
constinit IFixedBlockAllocatorCreator* ObjModel::mConcurrentFixedBlockAllocatorCreator = &gPoolCreator;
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
