#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "foundation/Export.h"
#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

// Per-type fixed-block pools for small, frequently made types. A pool is made
// at the first allocation of its type and made again at the first allocation
// after the foundation's release count has changed (a pool made while the
// release count was -1 is kept for good). A block always goes back to the
// pool current at the time of the free. Pools are never destroyed here.

namespace Vyx::Objects
{

// The slow path: makes the pool once, even when several threads make the
// first allocation of a type at the same time (the losers use the winner's
// pool). Answers the current pool, or null when none can be made.
VYX_GRAPHICS_INTERNAL IFixedBlockAllocator* MakePool(std::atomic<IFixedBlockAllocator*>& pool,
                                                     std::atomic<int>& generation, size_t blockSize,
                                                     int blockCount);

inline IFixedBlockAllocator* CurrentPool(std::atomic<IFixedBlockAllocator*>& pool,
                                         std::atomic<int>& generation, size_t blockSize, int blockCount)
{
    IFixedBlockAllocator* p = pool.load(std::memory_order_acquire);
    if (p)
    {
        const int g = generation.load(std::memory_order_relaxed);
        if (g == -1 || g == ObjModel::mReleaseCount.load(std::memory_order_relaxed))
            return p;
    }
    return MakePool(pool, generation, blockSize, blockCount);
}

inline void* PoolAllocate(std::atomic<IFixedBlockAllocator*>& pool, std::atomic<int>& generation,
                          size_t blockSize, int blockCount)
{
    IFixedBlockAllocator* p = CurrentPool(pool, generation, blockSize, blockCount);
    return p ? p->Allocate() : nullptr;
}

inline void PoolFree(std::atomic<IFixedBlockAllocator*>& pool, void* block)
{
    if (!block)
        return;
    if (IFixedBlockAllocator* p = pool.load(std::memory_order_acquire))
        p->Free(block);
}

// The block that the file-and-line form last took from the default
// allocator for a size other than the pooled type's, on this thread. Its
// matching delete runs only when a constructor fails right after that
// allocation, and receives no size: it compares with this record instead.
template <class P> struct ForeignBlockRecord
{
    static inline thread_local void* mLast = nullptr;
};

// The pool of an internal pooled type: one allocation function and one free
// function, without a size test.
template <class P, int Blocks> class InternalPool
{
public:
    static void* Allocate()
    {
        return PoolAllocate(mpDefaultAllocator, mAllocatorGeneration, sizeof(P), Blocks);
    }
    static void Free(void* block) { PoolFree(mpDefaultAllocator, block); }

    static inline std::atomic<IFixedBlockAllocator*> mpDefaultAllocator{nullptr};
    static inline std::atomic<int> mAllocatorGeneration{-1};
};

} // namespace Vyx::Objects

// The pool statics and class operators of a pooled type P whose pool is made
// with `blocks` blocks per chunk, declared in the body of P. A request of
// another size (a derived class without operators of its own) is served by
// the default allocator and given back with VyxDelete. Leaves the access
// public.
#define VYX_POOLED_ALLOCATION(P, blocks)                                                                     \
public:                                                                                                      \
    static inline std::atomic<::Vyx::Objects::IFixedBlockAllocator*> mpDefaultAllocator{nullptr};            \
    static inline std::atomic<int> mAllocatorGeneration{-1};                                                 \
    static void* operator new(size_t size) noexcept                                                          \
    {                                                                                                        \
        if (size != sizeof(P))                                                                               \
            return ::operator new(size, ::Vyx::Objects::ObjModel::mDefaultAllocator);                        \
        return ::Vyx::Objects::PoolAllocate(mpDefaultAllocator, mAllocatorGeneration, sizeof(P), blocks);    \
    }                                                                                                        \
    static void* operator new(size_t size, const char*, int) noexcept                                        \
    {                                                                                                        \
        if (size != sizeof(P))                                                                               \
        {                                                                                                    \
            void* block = ::operator new(size, ::Vyx::Objects::ObjModel::mDefaultAllocator);                 \
            ::Vyx::Objects::ForeignBlockRecord<P>::mLast = block;                                            \
            return block;                                                                                    \
        }                                                                                                    \
        return ::Vyx::Objects::PoolAllocate(mpDefaultAllocator, mAllocatorGeneration, sizeof(P), blocks);    \
    }                                                                                                        \
    static void operator delete(void* block, size_t size) noexcept                                           \
    {                                                                                                        \
        if (size == sizeof(P))                                                                               \
            ::Vyx::Objects::PoolFree(mpDefaultAllocator, block);                                             \
        else                                                                                                 \
        {                                                                                                    \
            if (block == ::Vyx::Objects::ForeignBlockRecord<P>::mLast)                                       \
                ::Vyx::Objects::ForeignBlockRecord<P>::mLast = nullptr;                                      \
            ::Vyx::Objects::VyxDelete(block);                                                                \
        }                                                                                                    \
    }                                                                                                        \
    static void operator delete(void* block, const char*, int) noexcept                                      \
    {                                                                                                        \
        if (block && block == ::Vyx::Objects::ForeignBlockRecord<P>::mLast)                                  \
        {                                                                                                    \
            ::Vyx::Objects::ForeignBlockRecord<P>::mLast = nullptr;                                          \
            ::Vyx::Objects::VyxDelete(block);                                                                \
        }                                                                                                    \
        else                                                                                                 \
            ::Vyx::Objects::PoolFree(mpDefaultAllocator, block);                                             \
    }                                                                                                        \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept                                   \
    {                                                                                                        \
        return operator new(size, "", 0);                                                                    \
    }                                                                                                        \
    static void operator delete(void* block, const std::nothrow_t&) noexcept                                 \
    {                                                                                                        \
        operator delete(block, "", 0);                                                                       \
    }                                                                                                        \
    static void* operator new(size_t, void* place) noexcept                                                  \
    {                                                                                                        \
        return place;                                                                                        \
    }                                                                                                        \
    static void* operator new[](size_t, void* place) noexcept                                                \
    {                                                                                                        \
        return place;                                                                                        \
    }                                                                                                        \
    static void operator delete(void*, void*) noexcept {}                                                    \
    static void operator delete[](void*, void*) noexcept {}                                                  \
                                                                                                             \
protected:                                                                                                   \
    /* Arrays of pooled objects are not made. */                                                             \
    static void operator delete[](void*) noexcept {}                                                         \
                                                                                                             \
public:
