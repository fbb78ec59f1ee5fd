#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IDelete.h"

// One-pointer holders. The slot changes only by atomic exchange, so
// concurrent assignments to one holder each displace exactly one previous
// object, which is then released or destroyed exactly once. A holder shares
// reference-counted objects and owns every other object exclusively: copying
// an exclusive holder moves the object out of the source.

namespace Vyx::Objects
{

template <class T> class Atomic;

// The storage policy of a holder: stores are exchanges with full ordering,
// reads are plain loads.
template <class T> class Atomic<T*>
{
public:
    Atomic() = default;
    explicit Atomic(T* p) : mSlot(p) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T* Load() const { return mSlot.load(std::memory_order_acquire); }
    T* Exchange(T* p) { return mSlot.exchange(p, std::memory_order_seq_cst); }
    void Store(T* p) { mSlot.exchange(p, std::memory_order_seq_cst); }

private:
    std::atomic<T*> mSlot{nullptr};
};

// Objects whose class derives from ARefCounted are shared; they are reached
// through that base, wherever it lies. The test needs the complete class, so
// it is made only inside the operations.
template <class T> constexpr bool IsSharedHeld()
{
    return std::is_convertible_v<T*, ARefCounted*>;
}

template <class T> inline void HolderAddRef(T* p)
{
    if constexpr (std::is_convertible_v<T*, ARefCounted*>)
        static_cast<ARefCounted*>(p)->AddRef();
    else
        p->AddRef();
}

template <class T> inline void HolderRelease(T* p)
{
    if constexpr (std::is_convertible_v<T*, ARefCounted*>)
        static_cast<ARefCounted*>(p)->ReleaseRef();
    else
        p->ReleaseRef();
}

// Destroys an exclusively held object: IDelete objects through Delete, every
// other class through its (virtual) destructor and its operator delete.
template <class T> inline void HolderDestroy(T* p)
{
    if constexpr (std::is_convertible_v<T*, IDelete*>)
        static_cast<IDelete*>(p)->Delete();
    else
        delete p;
}

// A returned pointer that carries one reference to its receiver. Building it
// from a pointer adds that reference; a holder built or assigned from it
// adopts the reference; dropped unclaimed, it releases the reference.
template <class T> class ReturnPtr
{
public:
    ReturnPtr() = default;
    explicit ReturnPtr(T* p) : mp(p)
    {
        if (mp)
            HolderAddRef(mp);
    }
    ReturnPtr(ReturnPtr&& other) noexcept : mp(other.mp) { other.mp = nullptr; }
    ReturnPtr(const ReturnPtr&) = delete;
    ReturnPtr& operator=(const ReturnPtr&) = delete;
    ~ReturnPtr()
    {
        if (mp)
            HolderRelease(mp);
    }

    T* Get() const { return mp; }
    T* operator->() const { return mp; }
    bool IsNull() const { return mp == nullptr; }
    // Hands the reference to the caller.
    T* Detach()
    {
        T* p = mp;
        mp = nullptr;
        return p;
    }

private:
    T* mp = nullptr;
};

// Makes a shared object and takes its first reference in the same step: a
// holder built or assigned from the result adopts that reference, and Detach
// hands it to a slot that is released by hand. Empty when the allocation
// answers null (class allocation never throws).
template <class T, class... Args> ReturnPtr<T> MakeShared(Args&&... args)
{
    static_assert(IsSharedHeld<T>(), "only shared objects carry references");
    return ReturnPtr<T>(new T(std::forward<Args>(args)...));
}

template <class T, class S = Atomic<T*>> class AutoPtr
{
public:
    AutoPtr() = default;

    // A shared holder adds a reference; an exclusive one takes the object over.
    AutoPtr(T* p)
    {
        mSlot.Store(nullptr);
        mSlot.Exchange(p);
        if constexpr (IsSharedHeld<T>())
        {
            if (p)
                HolderAddRef(p);
        }
    }

    AutoPtr(const AutoPtr& other)
    {
        mSlot.Store(nullptr);
        if constexpr (IsSharedHeld<T>())
        {
            T* p = other.mSlot.Load();
            mSlot.Exchange(p);
            if (p)
                HolderAddRef(p);
        }
        else
            mSlot.Exchange(other.mSlot.Exchange(nullptr));
    }

    AutoPtr(AutoPtr&& other) noexcept { mSlot.Exchange(other.mSlot.Exchange(nullptr)); }

    // Adopts the reference the returned pointer carries (of this class or
    // one derived from it).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> AutoPtr(ReturnPtr<U>&& r)
    {
        static_assert(IsSharedHeld<T>(), "a returned pointer carries a reference");
        mSlot.Exchange(r.Detach());
    }

    ~AutoPtr()
    {
        T* p = mSlot.Load();
        if (p)
            Drop(p);
    }

    // Shared: the incoming reference is taken first, then exchanged in, then
    // the outgoing one released, so assigning a holder to itself is safe.
    // Exclusive: the object is taken out of the source and the outgoing
    // object destroyed unless it is the incoming one.
    AutoPtr& operator=(const AutoPtr& other)
    {
        if constexpr (IsSharedHeld<T>())
            Assign(other.mSlot.Load());
        else
        {
            T* incoming = other.mSlot.Exchange(nullptr);
            T* outgoing = mSlot.Exchange(incoming);
            if (outgoing && outgoing != incoming)
                HolderDestroy(outgoing);
        }
        return *this;
    }

    // The source's reference (or object) moves in; the outgoing one is given
    // up. Two shared holders of one object hold two references, so the
    // outgoing reference goes even when it is the incoming object.
    AutoPtr& operator=(AutoPtr&& other) noexcept
    {
        if (&other == this)
            return *this;
        T* incoming = other.mSlot.Exchange(nullptr);
        T* outgoing = mSlot.Exchange(incoming);
        if constexpr (IsSharedHeld<T>())
        {
            if (outgoing)
                HolderRelease(outgoing);
        }
        else if (outgoing && outgoing != incoming)
            HolderDestroy(outgoing);
        return *this;
    }

    AutoPtr& operator=(T* p)
    {
        if constexpr (IsSharedHeld<T>())
            Assign(p);
        else
        {
            T* outgoing = mSlot.Exchange(p);
            if (outgoing && outgoing != p)
                HolderDestroy(outgoing);
        }
        return *this;
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    AutoPtr& operator=(ReturnPtr<U>&& r)
    {
        static_assert(IsSharedHeld<T>(), "a returned pointer carries a reference");
        T* outgoing = mSlot.Exchange(r.Detach());
        if (outgoing)
            HolderRelease(outgoing);
        return *this;
    }

    T* operator->() const { return mSlot.Load(); }
    operator T*() const { return mSlot.Load(); }
    T* Get() const { return mSlot.Load(); }
    bool IsNull() const { return mSlot.Load() == nullptr; }

private:
    void Assign(T* incoming)
    {
        if (incoming)
            HolderAddRef(incoming);
        T* outgoing = mSlot.Exchange(incoming);
        if (outgoing)
            HolderRelease(outgoing);
    }

    static void Drop(T* p)
    {
        if constexpr (IsSharedHeld<T>())
            HolderRelease(p);
        else
            HolderDestroy(p);
    }

    // Mutable because copying an exclusive holder empties its source.
    mutable S mSlot;
};

} // namespace Vyx::Objects
