#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/objects/Memory.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

// Growable arrays: the list base and its ordered and unordered refinements.
// A list is parameterized by its element type and an element-lifetime policy:
// NoLifetime copies its elements and owns nothing beyond them;
// RefCountedLifetime holds one reference on every non-null pointer element.
// Lists grow to count * 2 + 2 slots when full, never shrink by themselves,
// report allocation failure by a false result and never check indexes.

namespace Vyx::Objects
{

template <class T> struct NoLifetime
{
};

template <class T> struct RefCountedLifetime;

// Takes and gives back the list's reference through the element's
// ARefCounted base, wherever that base lies in the element's class.
template <class P> struct RefCountedLifetime<P*>
{
    static void Take(P* p)
    {
        if (p)
        {
            if constexpr (std::is_convertible_v<P*, ARefCounted*>)
                static_cast<ARefCounted*>(p)->AddRef();
            else
                p->AddRef();
        }
    }
    static void Give(P* p)
    {
        if (p)
        {
            if constexpr (std::is_convertible_v<P*, ARefCounted*>)
                static_cast<ARefCounted*>(p)->ReleaseRef();
            else
                p->ReleaseRef();
        }
    }
};

template <class L> struct IsRefCountedLifetime : std::false_type
{
};
template <class P> struct IsRefCountedLifetime<RefCountedLifetime<P*>> : std::true_type
{
};

// Records whose slots start in a zero state although the type itself is
// trivial (integer vectors used as keys and cell coordinates).
template <class T> struct HasDefaultState : std::false_type
{
};
template <> struct HasDefaultState<Vyx::vec2<int>> : std::true_type
{
};
template <> struct HasDefaultState<Vyx::vec3<int>> : std::true_type
{
};

// What a list does with its slots:
// 1 reference-counted pointers; 2 plain data copied byte for byte, slots not
// initialized; 3 records with a default state, every slot constructed at
// allocation; 4 records that own resources, every slot constructed at
// allocation and destroyed with the storage.
template <class T, class L> constexpr int ListElementKind()
{
    if constexpr (IsRefCountedLifetime<L>::value)
        return 1;
    else if constexpr (!std::is_trivially_destructible_v<T>)
        return 4;
    else if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T> &&
                       !HasDefaultState<T>::value)
        return 2;
    else
        return 3;
}

// Element classes with their own array operators (the foundation's heap
// operators) take their storage from them.
template <class T>
concept HasClassArrayOperators = std::is_class_v<T> && requires(size_t n, void* p)
{
    T::operator new[](n);
    T::operator delete[](p);
};

// Raw slot storage from the foundation allocator. A byte size that would
// overflow becomes the largest size, which the allocator refuses.
template <class T> struct ListStorage
{
    static T* Allocate(int n)
    {
        const size_t count = size_t(n);
        const size_t bytes = count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T);
        if constexpr (HasClassArrayOperators<T>)
            return static_cast<T*>(T::operator new[](bytes));
        else
            return static_cast<T*>(::operator new(bytes, ObjModel::mDefaultAllocator));
    }
    static void Free(T* p)
    {
        if constexpr (HasClassArrayOperators<T>)
            T::operator delete[](p);
        else
            VyxDelete(p);
    }
};

// Element equality used by IndexOf: the type's own equality; vectors compare
// every component exactly (a NaN never matches, +0 matches -0).
template <class T> inline bool ListItemEquals(const T& a, const T& b)
{
    return a == b;
}
template <class T> inline bool ListItemEquals(const Vyx::vec2<T>& a, const Vyx::vec2<T>& b)
{
    return a.x == b.x && a.y == b.y;
}
template <class T> inline bool ListItemEquals(const Vyx::vec3<T>& a, const Vyx::vec3<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
template <class T> inline bool ListItemEquals(const Vyx::vec4<T>& a, const Vyx::vec4<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// What operator[] of a reference-counting list returns: the address of the
// slot. Reading yields the pointer the slot holds now, without a reference.
template <class P> class RefCountedValueRef
{
public:
    explicit RefCountedValueRef(P** slot) : mpSlot(slot) {}
    operator P*() const { return *mpSlot; }
    P* operator->() const { return *mpSlot; }
    P* Get() const { return *mpSlot; }

private:
    P** mpSlot;
};

template <class T, class L = NoLifetime<T>> class _ListBase : public IClone
{
protected:
    static constexpr int kKind = ListElementKind<T, L>();
    static constexpr bool kCounted = kKind == 1;
    using Storage = ListStorage<T>;

public:
    using ElementType = T;
    using Ref = std::conditional_t<kCounted, RefCountedValueRef<std::remove_pointer_t<T>>, T&>;

    // A position before the first element; MoveNext steps to the next one.
    class Iterator
    {
    public:
        explicit Iterator(const _ListBase* list) : mIndex(-1), mpList(list) {}
        bool MoveNext() { return ++mIndex < mpList->mCount; }
        Ref Current() const { return mpList->GetAt(mIndex); }
        int Index() const { return mIndex; }
        void Reset() { mIndex = -1; }

    private:
        int mIndex;
        const _ListBase* mpList;
    };

    _ListBase() = default;

    explicit _ListBase(int capacity) { SetCapacity(capacity); }

    _ListBase(const _ListBase& other) { CopyFrom(other); }

    explicit _ListBase(const _ListBase* other)
    {
        if (other)
            CopyFrom(*other);
    }

    ~_ListBase() override { ReleaseAll(); }

    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    T* Data() const { return mData; }

    Ref operator[](int index) const { return GetAt(index); }
    Ref GetAt(int index) const
    {
        if constexpr (kCounted)
            return Ref(&mData[index]);
        else
            return mData[index];
    }

    Iterator GetIterator() const { return Iterator(this); }

    bool Add(const T& value)
    {
        // The count is read once and written after the element, so that an
        // element store (which may alias the count) does not force a reload.
        const int n = mCount;
        if (n >= mCapacity) [[unlikely]]
        {
            // Plain values travel by copy into the growth path, which keeps
            // them out of memory on the fast path.
            if constexpr (kKind <= 2 && sizeof(T) <= 2 * sizeof(void*))
                return GrowAndAddCopy(value);
            else
                return GrowAndAdd(value);
        }
        StoreNew(n, value);
        mCount = n + 1;
        return true;
    }

    void SetAt(int index, const T& value)
    {
        if constexpr (kCounted)
        {
            T old = mData[index];
            L::Take(value);
            mData[index] = value;
            L::Give(old);
        }
        else
            mData[index] = value;
    }

    int IndexOf(const T& value) const
    {
        for (int i = 0; i < mCount; ++i)
            if (ItemEquals(mData[i], value))
                return i;
        return -1;
    }

    bool Contains(const T& value) const { return IndexOf(value) >= 0; }

    void Clear()
    {
        if constexpr (kCounted)
        {
            for (int i = mCount - 1; i >= 0; --i)
                GiveUp(i);
        }
        else if constexpr (kKind != 2)
        {
            for (int i = 0; i < mCount; ++i)
                ResetSlot(i);
        }
        mCount = 0;
    }

    // Never allocates. n is kept between 0 and the capacity.
    void SetCount(int n)
    {
        if (n < 0)
            n = 0;
        if (n > mCapacity)
            n = mCapacity;
        if constexpr (kCounted)
        {
            for (int i = mCount - 1; i >= n; --i)
                GiveUp(i);
            for (int i = mCount; i < n; ++i)
                mData[i] = nullptr;
        }
        else if constexpr (kKind != 2)
        {
            for (int i = n; i < mCount; ++i)
                ResetSlot(i);
        }
        mCount = n;
    }

    virtual bool SetCapacity(int n)
    {
        if (n == mCapacity)
            return true;
        if (n < 0)
            return false;
        T* fresh = nullptr;
        if (n > 0)
        {
            fresh = AllocateSlots(n);
            if (!fresh)
                return false;
        }
        const int keep = n < mCount ? n : mCount;
        if constexpr (kCounted)
        {
            for (int i = mCount - 1; i >= n; --i)
                GiveUp(i);
        }
        if constexpr (kKind <= 2)
        {
            if (keep > 0)
                std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(mData),
                            size_t(keep) * sizeof(T));
        }
        else
        {
            for (int i = 0; i < keep; ++i)
                fresh[i] = mData[i];
        }
        FreeSlots(mData, mCapacity);
        mData = fresh;
        mCount = keep;
        mCapacity = n;
        return true;
    }

    // Null when out of memory: a copy without storage is given back.
    IClone* Clone() override
    {
        _ListBase* copy = ::new (ObjModel::mDefaultAllocator) _ListBase(*this);
        if (copy && copy->mCount != mCount)
        {
            // Given back to the allocator it came from a moment ago.
            copy->~_ListBase();
            ::operator delete(copy, ObjModel::mDefaultAllocator);
            return nullptr;
        }
        return copy;
    }

    // Exchanges the elements of two lists of one type; allocates nothing, so
    // a copy made aside can take a list's place once it is whole.
    void Swap(_ListBase& other) noexcept
    {
        std::swap(mData, other.mData);
        std::swap(mCount, other.mCount);
        std::swap(mCapacity, other.mCapacity);
    }

    // Assigning a list to itself changes nothing. When the storage for the
    // copy cannot be had, the list is left empty.
    _ListBase& operator=(const _ListBase& other)
    {
        if (&other == this)
            return *this;
        Clear();
        SetCapacity(other.mCapacity);
        CopyElements(other);
        return *this;
    }

protected:
    static bool ItemEquals(const T& a, const T& b) { return ListItemEquals(a, b); }

    // Slots [0, n) of new storage; kinds 3 and 4 construct every slot.
    static T* AllocateSlots(int n)
    {
        T* p = Storage::Allocate(n);
        if constexpr (kKind >= 3)
        {
            if (p)
                for (int i = 0; i < n; ++i)
                    ::new (static_cast<void*>(p + i)) T();
        }
        return p;
    }

    // Kind 4 destroys every slot, the last first, before the storage goes.
    static void FreeSlots(T* p, int capacity)
    {
        if (!p)
            return;
        if constexpr (kKind == 4)
            for (int i = capacity - 1; i >= 0; --i)
                p[i].~T();
        (void)capacity;
        Storage::Free(p);
    }

    // Destroys the element in place and default-constructs it again.
    void ResetSlot(int i)
    {
        if constexpr (kKind == 4)
        {
            mData[i].~T();
            ::new (static_cast<void*>(mData + i)) T();
        }
        else if constexpr (kKind == 3)
            ::new (static_cast<void*>(mData + i)) T();
    }

    // Kind 1: slot to null, then the reference goes; other kinds: reset.
    void GiveUp(int i)
    {
        if constexpr (kCounted)
        {
            T p = mData[i];
            mData[i] = nullptr;
            L::Give(p);
        }
        else
            ResetSlot(i);
    }

    // Stores a value into a free slot, taking the list's reference.
    void StoreNew(int i, const T& value)
    {
        if constexpr (kCounted)
            L::Take(value);
        mData[i] = value;
    }

    // The growth path of Add. A value that lives in the storage being
    // replaced is copied out first so that it survives the reallocation.
    bool GrowAndAdd(const T& value)
    {
        if (IsInStorage(&value))
        {
            const T copy(value);
            return GrowAndAdd(copy);
        }
        if (!Grow())
            return false;
        StoreNew(mCount, value);
        ++mCount;
        return true;
    }

    [[gnu::noinline]] bool GrowAndAddCopy(T value)
    {
        if (!Grow())
            return false;
        StoreNew(mCount, value);
        ++mCount;
        return true;
    }

    bool IsInStorage(const T* p) const
    {
        return mData && std::less_equal<const T*>()(mData, p) && std::less<const T*>()(p, mData + mCapacity);
    }

    // Grows through the virtual SetCapacity to count * 2 + 2 slots.
    bool Grow()
    {
        const int64_t want = int64_t(mCount) * 2 + 2;
        if (want > INT_MAX)
            return false;
        return this->SetCapacity(int(want));
    }

    void ReleaseAll()
    {
        if constexpr (kCounted)
        {
            for (int i = mCount - 1; i >= 0; --i)
                GiveUp(i);
        }
        FreeSlots(mData, mCapacity);
        mData = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    // Copy construction: the source's capacity, then its elements. When the
    // storage cannot be had the list stays empty.
    void CopyFrom(const _ListBase& other)
    {
        if (other.mCapacity > 0)
            SetCapacity(other.mCapacity);
        CopyElements(other);
    }

    void CopyElements(const _ListBase& other)
    {
        if (mCapacity < other.mCount)
            return;
        if constexpr (kCounted)
        {
            for (int i = 0; i < other.mCount; ++i)
            {
                L::Take(other.mData[i]);
                mData[i] = other.mData[i];
            }
        }
        else if constexpr (kKind == 2)
        {
            if (other.mCount > 0)
                std::memcpy(static_cast<void*>(mData), static_cast<const void*>(other.mData),
                            size_t(other.mCount) * sizeof(T));
        }
        else
        {
            for (int i = 0; i < other.mCount; ++i)
                mData[i] = other.mData[i];
        }
        mCount = other.mCount;
    }

    T* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};

// The ordered list: removal and insertion keep the order of the others.
template <class T, class L = NoLifetime<T>> class _ArrayList : public _ListBase<T, L>
{
    using Base = _ListBase<T, L>;
    using Base::kCounted;
    using Base::kKind;

public:
    _ArrayList() = default;
    explicit _ArrayList(int capacity) : Base(capacity) {}
    _ArrayList(const _ArrayList& other) : Base(other) {}
    _ArrayList(const Base& other) : Base(other) {}
    explicit _ArrayList(const Base* other) : Base(other) {}
    ~_ArrayList() override = default;

    _ArrayList& operator=(const _ArrayList& other)
    {
        Base::operator=(other);
        return *this;
    }
    _ArrayList& operator=(const Base& other)
    {
        Base::operator=(other);
        return *this;
    }

    // 0 <= index <= Count().
    bool Insert(int index, const T& value)
    {
        if (this->mCount >= this->mCapacity)
        {
            if (this->IsInStorage(&value))
            {
                const T copy(value);
                return this->Grow() && InsertAt(index, copy);
            }
            if (!this->Grow())
                return false;
        }
        return InsertAt(index, value);
    }

    bool RemoveAt(int index)
    {
        T* d = this->mData;
        const int last = this->mCount - 1;
        if constexpr (kCounted)
        {
            T removed = d[index];
            if (index < last)
                std::memmove(static_cast<void*>(d + index), static_cast<const void*>(d + index + 1),
                             size_t(last - index) * sizeof(T));
            this->mCount = last;
            L::Give(removed);
        }
        else if constexpr (kKind == 2)
        {
            if (index < last)
                std::memmove(static_cast<void*>(d + index), static_cast<const void*>(d + index + 1),
                             size_t(last - index) * sizeof(T));
            this->mCount = last;
        }
        else
        {
            // The removed element goes last, after the list has let it go.
            [[maybe_unused]] T removed(d[index]);
            for (int i = index; i < last; ++i)
                d[i] = d[i + 1];
            this->ResetSlot(last);
            this->mCount = last;
        }
        return true;
    }

    // Removes the first equal element; false when there is none.
    bool Remove(const T& value)
    {
        const int i = this->IndexOf(value);
        if (i < 0)
            return false;
        return RemoveAt(i);
    }

private:
    bool InsertAt(int index, const T& value)
    {
        T* d = this->mData;
        const int count = this->mCount;
        // A value held at or after the insertion point moves up with the
        // elements being shifted.
        const T* source = &value;
        if (this->IsInStorage(source) && source >= d + index && source < d + count)
            ++source;
        if constexpr (kKind <= 2)
        {
            if (index < count)
                std::memmove(static_cast<void*>(d + index + 1), static_cast<const void*>(d + index),
                             size_t(count - index) * sizeof(T));
        }
        else
        {
            for (int i = count; i > index; --i)
                d[i] = d[i - 1];
        }
        this->StoreNew(index, *source);
        this->mCount = count + 1;
        return true;
    }
};

// The unordered list: removal moves the last element into the hole.
template <class T, class L = NoLifetime<T>> class _UnorderedList : public _ListBase<T, L>
{
    using Base = _ListBase<T, L>;
    using Base::kCounted;
    using Base::kKind;

public:
    _UnorderedList() = default;
    explicit _UnorderedList(int capacity) : Base(capacity) {}
    _UnorderedList(const _UnorderedList& other) : Base(other) {}
    _UnorderedList(const Base& other) : Base(other) {}
    explicit _UnorderedList(const Base* other) : Base(other) {}
    ~_UnorderedList() override = default;

    _UnorderedList& operator=(const _UnorderedList& other)
    {
        Base::operator=(other);
        return *this;
    }
    _UnorderedList& operator=(const Base& other)
    {
        Base::operator=(other);
        return *this;
    }

    bool RemoveAt(int index)
    {
        T* d = this->mData;
        const int last = this->mCount - 1;
        if constexpr (kCounted)
        {
            this->GiveUp(index);
            d[index] = d[last];
        }
        else
        {
            if (index != last)
                d[index] = d[last];
            this->ResetSlot(last);
        }
        this->mCount = last;
        return true;
    }

    bool Remove(const T& value)
    {
        const int i = this->IndexOf(value);
        if (i < 0)
            return false;
        return RemoveAt(i);
    }
};

} // namespace Vyx::Objects
