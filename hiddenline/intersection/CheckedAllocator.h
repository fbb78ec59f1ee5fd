#pragma once

#include <cstddef>
#include <new>

namespace Vyx::Graphics::IntersectionEdges
{
// The allocator of the containers a tree build grows: the module's global
// operator new answers null when memory runs out, and this turns that into
// std::bad_alloc, so that the build can stop and free what it made instead
// of writing through a null block.
template <class T> struct CheckedAllocator
{
    using value_type = T;

    CheckedAllocator() = default;
    template <class U> CheckedAllocator(const CheckedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        void* block = ::operator new(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }

    template <class U> bool operator==(const CheckedAllocator<U>&) const noexcept { return true; }
};
} // namespace Vyx::Graphics::IntersectionEdges
