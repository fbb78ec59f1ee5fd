#pragma once

#include <cstddef>
#include <new>

namespace Vyx::Tarvik
{

// Records of one kind for one fill or normalization, taken from blocks of
// the module's allocator that are all freed together when the pool dies. A
// record given back is reused by the next request, so a fill of a few
// hundred records makes a handful of allocations instead of one per record.
// The records must be trivially destructible: the pool never destroys them.
template <typename T> class RecordPool
{
public:
    explicit RecordPool(size_t firstBlock = 32) : mNextBlock(firstBlock < 4 ? 4 : firstBlock) {}
    ~RecordPool()
    {
        while (mBlocks)
        {
            Block* next = mBlocks->mNext;
            ::operator delete(mBlocks);
            mBlocks = next;
        }
    }
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A default-initialized record; null when memory runs out.
    T* New()
    {
        void* slot;
        if (mFree)
        {
            slot = mFree;
            mFree = mFree->mNext;
        }
        else
        {
            if (!mBlocks || mBlocks->mUsed == mBlocks->mCapacity)
            {
                size_t bytes = sizeof(Block) + mNextBlock * kSlot;
                Block* b = static_cast<Block*>(::operator new(bytes, std::nothrow));
                if (!b)
                    return nullptr;
                b->mNext = mBlocks;
                b->mUsed = 0;
                b->mCapacity = mNextBlock;
                mBlocks = b;
                mNextBlock *= 2;
            }
            slot = reinterpret_cast<unsigned char*>(mBlocks + 1) + mBlocks->mUsed++ * kSlot;
        }
        return new (slot) T();
    }

    // Gives a record back for reuse; null is ignored.
    void Free(T* record)
    {
        if (record)
            mFree = new (static_cast<void*>(record)) Link{mFree};
    }

private:
    struct Link
    {
        Link* mNext;
    };
    struct alignas(std::max_align_t) Block
    {
        Block* mNext;
        size_t mUsed;
        size_t mCapacity;
    };
    static constexpr size_t kAlign = alignof(T) > alignof(Link) ? alignof(T) : alignof(Link);
    static constexpr size_t kSize = sizeof(T) > sizeof(Link) ? sizeof(T) : sizeof(Link);
    static constexpr size_t kSlot = (kSize + kAlign - 1) / kAlign * kAlign;

    Block* mBlocks = nullptr;
    Link* mFree = nullptr;
    size_t mNextBlock;
};

} // namespace Vyx::Tarvik
