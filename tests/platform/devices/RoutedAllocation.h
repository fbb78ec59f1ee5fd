#pragma once

namespace DeviceTests
{
// While a RoutedAllocation lives, the calling thread's global allocations
// (the standard containers and strings of the device layer among them) come
// from the foundation's default allocator, so that a CountingAllocator
// installed there counts and refuses them as it does class allocations. A
// refused global allocation throws std::bad_alloc, as the standard operator
// does. Other threads allocate as usual.
class RoutedAllocation
{
public:
    RoutedAllocation();
    ~RoutedAllocation();
    RoutedAllocation(const RoutedAllocation&) = delete;
    RoutedAllocation& operator=(const RoutedAllocation&) = delete;

private:
    bool mOuter;
};
} // namespace DeviceTests
