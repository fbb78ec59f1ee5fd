#pragma once

#include <atomic>
#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Base of the per-node data that other subsystems carry down a traversal
// beside a traversal state's own fields. Chained by increasing state index.
class VYX_GRAPHICS_API ClientTraversalState : public Objects::IClone,
                                              public Objects::IDelete,
                                              public Objects::IBaseInterface
{
public:
    ClientTraversalState() = default;
    // A copy carries the index only: inactive, without a successor.
    ClientTraversalState(const ClientTraversalState& other)
        : IClone(), IDelete(), IBaseInterface(), mIndex(other.StateIndex())
    {
    }
    ClientTraversalState& operator=(const ClientTraversalState&) { return *this; }
    ~ClientTraversalState() override;

    Objects::IClone* Clone() override = 0;
    virtual ClientTraversalState* Acquire() = 0;
    virtual void Reset(ClientTraversalState* source) = 0;
    virtual void Merge(Devices::ADrawContext& dc, TraversalState& state, ClientTraversalState& source);
    virtual void CopyFrom(ClientTraversalState* source) = 0;
    virtual void Activate(Devices::ADrawContext& dc) = 0;
    virtual void ActivateItem(Devices::ADrawContext& dc, int item);
    virtual void Clear() = 0;
    virtual void CopyItemState(ClientTraversalState* source, int item);

    // Must answer the interned name under which the prototype is registered.
    Objects::UString* ClassName() override = 0;

    unsigned short StateIndex() const { return mIndex.load(std::memory_order_relaxed); }
    void StateIndex(unsigned short index) { mIndex.store(index, std::memory_order_relaxed); }
    bool IsActive() const { return mActive; }
    void IsActive(bool active) { mActive = active; }
    ClientTraversalState* Next() const { return mNext.Get(); }
    Objects::AutoPtr<ClientTraversalState>& NextLink() { return mNext; }

    // Stores this client state in `link`. Refused when the link holds one whose
    // index is not greater than this one's. With insert, the link's old
    // contents follow this one; without, they are deleted.
    bool Link(Objects::AutoPtr<ClientTraversalState>& link, bool insert);

    // Assigns the index of the class name (position in the registry + 1) when
    // none has been assigned; safe on a prototype that passes on several
    // threads attach at once.
    void AssignIndex();

    // Counts every client state linked into a chain or destroyed, process
    // wide: a record found in a chain stays where it was while the count
    // does not change.
    static uint64_t ChainChanges() { return msChainChanges.load(std::memory_order_relaxed); }

private:
    static std::atomic<uint64_t> msChainChanges;

    // Atomic (relaxed: a plain load and store), since passes on several
    // threads read a shared prototype's index while one of them may be
    // assigning it.
    std::atomic<unsigned short> mIndex{0};
    bool mActive = false;
    Objects::AutoPtr<ClientTraversalState> mNext;
};

// Walks the active client states of a chain.
class VYX_GRAPHICS_API ClientStateIterator : public Objects::IDelete
{
public:
    explicit ClientStateIterator(ClientTraversalState* first) : mFirst(first) {}
    ~ClientStateIterator() override = default;
    void Reset() { mCurrent = nullptr; }
    bool MoveNext();
    ClientTraversalState* Next()
    {
        MoveNext();
        return Current();
    }
    ClientTraversalState* Current() const { return mCurrent; }

private:
    ClientTraversalState* mFirst;
    ClientTraversalState* mCurrent = nullptr;
};
} // namespace Graphics
} // namespace Vyx
