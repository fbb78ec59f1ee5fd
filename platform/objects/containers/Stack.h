#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/objects/Memory.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

// A growable last-in, first-out array. Elements are copied as values; nothing
// is counted or released when an element is popped. Element 0 is the bottom.

namespace Vyx::Objects
{

template <class T, class L = NoLifetime<T>> class _Stack : public IClone
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "stack elements are plain values");

public:
    _Stack() = default;
    _Stack(const _Stack&) = delete;
    _Stack& operator=(const _Stack&) = delete;

    ~_Stack() override
    {
        VyxDelete(mData);
        mData = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    // A new stack with this one's capacity and elements, or null.
    IClone* Clone() override
    {
        _Stack* copy = ::new (ObjModel::mDefaultAllocator) _Stack();
        if (!copy)
            return nullptr;
        if (copy->SetCapacity(mCapacity) && mCount > 0)
        {
            std::memcpy(static_cast<void*>(copy->mData), static_cast<const void*>(mData),
                        size_t(mCount) * sizeof(T));
            copy->mCount = mCount;
        }
        return copy;
    }

    // The stack takes no lock of its own.
    virtual bool IsSynchronized() const { return false; }

    // When the stack cannot grow the value is dropped and the stack stays as
    // it was.
    void Push(const T& value)
    {
        if (mCount >= mCapacity) [[unlikely]]
        {
            const T copy(value);
            const int64_t want = int64_t(mCount) * 2 + 2;
            if (want > INT32_MAX || !SetCapacity(int(want)))
                return;
            mData[mCount++] = copy;
            return;
        }
        mData[mCount++] = value;
    }

    // A zero value when empty.
    T Pop()
    {
        if (mCount < 1)
            return T();
        return mData[--mCount];
    }

    T Top() const
    {
        if (mCount < 1)
            return T();
        return mData[mCount - 1];
    }

    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }

    // A negative capacity is refused, leaving the stack as it was.
    bool SetCapacity(int n)
    {
        if (n == mCapacity)
            return true;
        if (n < 0)
            return false;
        const int keep = n < mCount ? n : mCount;
        T* fresh = nullptr;
        if (n > 0)
        {
            fresh = ListStorage<T>::Allocate(n);
            if (!fresh)
                return false;
            if (keep > 0)
                std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(mData),
                            size_t(keep) * sizeof(T));
        }
        VyxDelete(mData);
        mData = fresh;
        mCount = keep;
        mCapacity = n;
        return true;
    }

private:
    T* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};

} // namespace Vyx::Objects
