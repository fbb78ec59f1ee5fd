#pragma once

#include <atomic>

// Live-instance counters. A counted class T lists NetObjectCountImpl<T> among
// its bases and adds VYX_NET_OBJECT_COUNT(T) to its body; every counted
// class of a hierarchy has its own counter, so constructing a derived class
// raises the count of every counted class on its base chain. The counts are
// relaxed atomics: one locked increment per construction and one decrement
// per destruction, no call and no ordering, so a count read while other
// threads construct or destroy instances is a momentary value.

namespace Vyx::Objects
{

template <class T> class NetObjectCountImpl
{
public:
    NetObjectCountImpl() { T::mNetObjectCount.fetch_add(1, std::memory_order_relaxed); }
    // A copy is a new live instance.
    NetObjectCountImpl(const NetObjectCountImpl&)
    {
        T::mNetObjectCount.fetch_add(1, std::memory_order_relaxed);
    }
    ~NetObjectCountImpl() { T::mNetObjectCount.fetch_sub(1, std::memory_order_relaxed); }
    // Assignment changes no count.
    NetObjectCountImpl& operator=(const NetObjectCountImpl&) { return *this; }
};

} // namespace Vyx::Objects

// The counter and its three statics, declared in the body of the counted
// class T. Place it at the start of the class body: it leaves the access
// private.
#define VYX_NET_OBJECT_COUNT(T)                                                                              \
public:                                                                                                      \
    static int NetObjectCount()                                                                              \
    {                                                                                                        \
        return mNetObjectCount.load(std::memory_order_relaxed);                                              \
    }                                                                                                        \
    static void IncreaseNetObjectCount()                                                                     \
    {                                                                                                        \
        mNetObjectCount.fetch_add(1, std::memory_order_relaxed);                                             \
    }                                                                                                        \
    static void DecreaseNetObjectCount()                                                                     \
    {                                                                                                        \
        mNetObjectCount.fetch_sub(1, std::memory_order_relaxed);                                             \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    friend class ::Vyx::Objects::NetObjectCountImpl<T>;                                                      \
    static inline std::atomic<int> mNetObjectCount                                                           \
    {                                                                                                        \
        0                                                                                                    \
    }
