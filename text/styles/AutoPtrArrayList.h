#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Text
{

// An ordered list of exclusive holders that owns its elements. Adding moves
// the pointer into a new slot; replacing or removing an element destroys it,
// and so does destroying the list. A list cannot be copied: its owners copy
// its elements one by one.
template <class T> class _AutoPtrArrayList : public Objects::_ArrayList<Objects::AutoPtr<T>>
{
    using Base = Objects::_ArrayList<Objects::AutoPtr<T>>;

public:
    _AutoPtrArrayList() = default;
    _AutoPtrArrayList(const _AutoPtrArrayList&) = delete;
    _AutoPtrArrayList& operator=(const _AutoPtrArrayList&) = delete;
    ~_AutoPtrArrayList() override = default;

    // Appends `element`, which the list then owns. When the storage cannot
    // grow (to twice the count plus two) the list is unchanged, the result is
    // false and the caller still owns the element.
    bool Add(T* element)
    {
        if (this->mCount >= this->mCapacity && !this->Grow())
            return false;
        this->mData[this->mCount] = element;
        ++this->mCount;
        return true;
    }

    // Moves the holder's element into a new last slot; the holder is emptied
    // only when that succeeds.
    bool Add(Objects::AutoPtr<T>& holder)
    {
        if (this->mCount >= this->mCapacity && !this->Grow())
            return false;
        this->mData[this->mCount] = holder;
        ++this->mCount;
        return true;
    }

    // 0 <= index <= Count(); the later slots move up. False as for Add.
    bool Insert(int index, T* element)
    {
        if (this->mCount >= this->mCapacity && !this->Grow())
            return false;
        for (int i = this->mCount; i > index; --i)
            this->mData[i] = this->mData[i - 1];
        this->mData[index] = element;
        ++this->mCount;
        return true;
    }

    T* Get(int index) const { return index >= 0 && index < this->mCount ? this->mData[index].Get() : nullptr; }
    T* operator[](int index) const { return Get(index); }

    // Replaces the element at an index (0 <= index < Count()); the previous
    // one is destroyed.
    void Set(int index, T* element) { this->mData[index] = element; }
    // The same with the holder's element; the holder is emptied.
    void Set(int index, Objects::AutoPtr<T>& holder) { this->mData[index] = holder; }

    // Destroys the element at an index; the later slots move down.
    bool RemoveAt(int index) { return Base::RemoveAt(index); }

    // Destroys the last element.
    bool RemoveLast() { return this->mCount > 0 && Base::RemoveAt(this->mCount - 1); }
};

} // namespace Vyx::Text
