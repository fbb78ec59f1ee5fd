#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace Vyx::Text
{

// A heap array of plain values whose growth reports failure instead of
// relying on an exception: this library's allocation answers null when
// memory runs out. Reads like a vector (size, [], data, begin, end).
template <class T> class OwnedArray
{
public:
    OwnedArray() = default;
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T* data() { return mData.get(); }
    const T* data() const { return mData.get(); }
    T& operator[](size_t i) { return mData[i]; }
    const T& operator[](size_t i) const { return mData[i]; }
    T* begin() { return mData.get(); }
    T* end() { return mData.get() + mSize; }
    const T* begin() const { return mData.get(); }
    const T* end() const { return mData.get() + mSize; }

    // n entries, the first ones kept and new ones set to `value`; false
    // (and unchanged) when out of memory.
    bool resize(size_t n, const T& value = T())
    {
        if (n <= mCapacity)
        {
            std::fill(mData.get() + std::min(n, mSize), mData.get() + n, value);
            mSize = n;
            return true;
        }
        std::unique_ptr<T[]> grown(new (std::nothrow) T[n]);
        if (!grown)
            return false;
        std::copy(mData.get(), mData.get() + mSize, grown.get());
        std::fill(grown.get() + mSize, grown.get() + n, value);
        mData = std::move(grown);
        mSize = mCapacity = n;
        return true;
    }
    // n copies of `value`; false when out of memory.
    bool assign(size_t n, const T& value)
    {
        mSize = 0;
        return resize(n, value);
    }
    // A copy of n values; false when out of memory.
    bool assign(const T* from, size_t n)
    {
        mSize = 0;
        if (!resize(n))
            return false;
        std::copy(from, from + n, mData.get());
        return true;
    }
    void clear() { mSize = 0; }
    void swap(OwnedArray& other) noexcept
    {
        mData.swap(other.mData);
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
    }

private:
    std::unique_ptr<T[]> mData;
    size_t mSize = 0;
    size_t mCapacity = 0;
};

} // namespace Vyx::Text
