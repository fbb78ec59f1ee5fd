#pragma once

#include "platform/objects/containers/ListBase.h"

// Ordered sets of (function, context) callback pairs. Entries keep the order
// in which they were added. An owner walks a set by reading Count() once and
// then indexing entry by entry, so that entries added by a callback are not
// called in the same walk and growth leaves the walk on valid storage.

namespace Vyx::Devices
{

template <class F> struct _Delegate
{
    F mFunction;
    void* mContext;

    _Delegate() = default;
    _Delegate(F function, void* context) : mFunction(function), mContext(context) {}

    bool operator==(const _Delegate& other) const
    {
        return mFunction == other.mFunction && mContext == other.mContext;
    }
};

template <class F> class _DelegateSet
{
public:
    class FunctionList : public Objects::_ArrayList<_Delegate<F>, Objects::NoLifetime<_Delegate<F>>>
    {
        using Base = Objects::_ArrayList<_Delegate<F>, Objects::NoLifetime<_Delegate<F>>>;

    public:
        FunctionList() = default;
        FunctionList(const FunctionList& other) : Base(other) {}
        FunctionList& operator=(const FunctionList& other)
        {
            Base::operator=(other);
            return *this;
        }
        ~FunctionList() override = default;
    };

    _DelegateSet() = default;

    // The pair becomes the only entry, without the null test. Without storage
    // the set stays empty.
    explicit _DelegateSet(const _Delegate<F>& d)
    {
        if (mList.SetCapacity(2))
            mList.Add(d);
    }

    _DelegateSet(const _DelegateSet& other) : mList(other.mList) {}

    // Assigning a set to itself changes nothing.
    _DelegateSet& operator=(const _DelegateSet& other)
    {
        if (&other != this)
            mList = other.mList;
        return *this;
    }

    // The set becomes exactly that pair, keeping its capacity.
    _DelegateSet& operator=(const _Delegate<F>& d)
    {
        const _Delegate<F> copy = d;
        mList.Clear();
        if (mList.Capacity() == 0 && !mList.SetCapacity(2))
            return *this;
        mList.Add(copy);
        return *this;
    }

    // Nothing happens for a null function or a pair already present.
    void Add(F function, void* context) { Add(_Delegate<F>(function, context)); }
    void Add(const _Delegate<F>& d)
    {
        if (!d.mFunction || mList.IndexOf(d) >= 0)
            return;
        mList.Add(d);
    }

    // Appends without the null or duplicate test.
    _DelegateSet& operator+=(const _Delegate<F>& d)
    {
        mList.Add(d);
        return *this;
    }

    // Removes the first equal pair; later pairs keep their order.
    bool Remove(F function, void* context) { return Remove(_Delegate<F>(function, context)); }
    bool Remove(const _Delegate<F>& d) { return mList.Remove(d); }

    _DelegateSet& operator-=(const _Delegate<F>& d)
    {
        Remove(d);
        return *this;
    }

    // An index at or past the last position removes the last pair. The set
    // must not be empty.
    void RemoveAt(int index)
    {
        const int last = mList.Count() - 1;
        if (last < 0)
            return;
        mList.RemoveAt(index > last ? last : (index < 0 ? 0 : index));
    }

    int Count() const { return mList.Count(); }
    bool IsNull() const { return mList.Count() == 0; }
    int Capacity() const { return mList.Capacity(); }
    void Clear() { mList.Clear(); }

    _Delegate<F>& operator[](int index) const { return mList[index]; }
    _Delegate<F>& Delegate(int index) const { return mList[index]; }
    void SetDelegate(int index, const _Delegate<F>& d) { mList.SetAt(index, d); }

private:
    FunctionList mList;
};

} // namespace Vyx::Devices
