#pragma once

#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

namespace Vyx
{
namespace Graphics
{
// A list of plain values (pointers, mostly) that holds its first N values in
// place: the records made per node, which hold as many for nearly every
// node, then cost no allocation of their own. Storage grows to count * 2 + 2
// slots when full; a growth that finds no memory appends nothing. Copies
// start empty (the lists that hold these own what their values point to).
template <class T, int N = 1> class InlineFirstList
{
    static_assert(std::is_trivially_copyable_v<T>, "values are moved with memcpy");
    static_assert(N >= 1);

public:
    InlineFirstList() = default;
    InlineFirstList(const InlineFirstList&) : InlineFirstList() {}
    InlineFirstList& operator=(const InlineFirstList&) = delete;
    ~InlineFirstList()
    {
        if (mData != mInline)
            delete[] mData;
    }

    int Count() const { return mCount; }
    T operator[](int i) const { return mData[i]; }
    T* Data() { return mData; }
    const T* Data() const { return mData; }

    int IndexOf(T value) const
    {
        for (int i = 0; i < mCount; ++i)
            if (mData[i] == value)
                return i;
        return -1;
    }
    bool Contains(T value) const { return IndexOf(value) >= 0; }

    bool Add(T value)
    {
        if (mCount == mCapacity && !Grow())
            return false;
        mData[mCount++] = value;
        return true;
    }

    // Removes the value at i, keeping the order of the others.
    void RemoveAt(int i)
    {
        std::memmove(mData + i, mData + i + 1, sizeof(T) * static_cast<size_t>(mCount - i - 1));
        --mCount;
    }

    // Keeps the first `count` values (count <= Count()); the storage stays.
    void Truncate(int count) { mCount = count; }
    void Clear() { mCount = 0; }

private:
    bool Grow()
    {
        const long long want = static_cast<long long>(mCount) * 2 + 2;
        if (want > INT_MAX)
            return false;
        const int capacity = static_cast<int>(want);
        T* grown = new (std::nothrow) T[static_cast<size_t>(capacity)];
        if (!grown)
            return false;
        std::memcpy(grown, mData, sizeof(T) * static_cast<size_t>(mCount));
        if (mData != mInline)
            delete[] mData;
        mData = grown;
        mCapacity = capacity;
        return true;
    }

    T* mData = mInline;
    int mCount = 0;
    int mCapacity = N;
    T mInline[N] = {};
};
} // namespace Graphics
} // namespace Vyx
