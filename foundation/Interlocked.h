#pragma once

#include <atomic>
#include <cstdint>

// 64-bit interlocked integer helpers; each is a full barrier.

namespace Vyx
{

// Returns the new value.
inline int64_t InterlockedIncrement64(int64_t* target)
{
    return std::atomic_ref<int64_t>(*target).fetch_add(1, std::memory_order_seq_cst) + 1;
}
// Returns the new value.
inline int64_t InterlockedDecrement64(int64_t* target)
{
    return std::atomic_ref<int64_t>(*target).fetch_sub(1, std::memory_order_seq_cst) - 1;
}
// Adds 1 and returns the old value.
inline int64_t InterlockedFetchIncrement64(int64_t* target)
{
    return std::atomic_ref<int64_t>(*target).fetch_add(1, std::memory_order_seq_cst);
}
// Returns the old value.
inline int64_t InterlockedExchange64(int64_t* target, int64_t value)
{
    return std::atomic_ref<int64_t>(*target).exchange(value, std::memory_order_seq_cst);
}
// Stores value when *target equals expected; returns whether it did.
inline bool InterlockedCompareExchange64(int64_t* target, int64_t value, int64_t expected)
{
    return std::atomic_ref<int64_t>(*target).compare_exchange_strong(expected, value,
                                                                     std::memory_order_seq_cst);
}
// Stores value when *target equals expected; returns the value found.
inline int64_t InterlockedCompareExchangeValue64(int64_t* target, int64_t value, int64_t expected)
{
    std::atomic_ref<int64_t>(*target).compare_exchange_strong(expected, value, std::memory_order_seq_cst);
    return expected;
}

} // namespace Vyx
