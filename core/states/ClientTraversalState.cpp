#include "core/states/ClientTraversalState.h"

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
std::atomic<uint64_t> ClientTraversalState::msChainChanges{0};

ClientTraversalState::~ClientTraversalState()
{
    msChainChanges.fetch_add(1, std::memory_order_relaxed);
}

void ClientTraversalState::Merge(Devices::ADrawContext&, TraversalState&, ClientTraversalState&) {}

void ClientTraversalState::ActivateItem(Devices::ADrawContext&, int) {}

void ClientTraversalState::CopyItemState(ClientTraversalState* source, int)
{
    CopyFrom(source);
}

bool ClientTraversalState::Link(Objects::AutoPtr<ClientTraversalState>& link, bool insert)
{
    ClientTraversalState* held = link.Get();
    if (held && held->mIndex <= mIndex)
        return false;
    msChainChanges.fetch_add(1, std::memory_order_relaxed);
    if (insert)
    {
        // This object takes the link's contents over as its successor.
        Objects::AutoPtr<ClientTraversalState> rest(std::move(link));
        mNext = std::move(rest);
        link = this;
    }
    else
    {
        link = this; // the old contents are deleted
    }
    return true;
}

void ClientTraversalState::AssignIndex()
{
    if (mIndex == 0)
        mIndex = TraversalState::IndexOf(ClassName());
}

bool ClientStateIterator::MoveNext()
{
    ClientTraversalState* next = mCurrent ? mCurrent->Next() : mFirst;
    while (next && !next->IsActive())
        next = next->Next();
    mCurrent = next;
    return next != nullptr;
}
} // namespace Graphics
} // namespace Vyx
