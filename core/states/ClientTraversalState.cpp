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
    if (held && held->StateIndex() <= StateIndex())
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
    // The registry's prototypes are shared by every pass: passes on several
    // threads may assign a prototype's index at once, each the same value.
    if (StateIndex() == 0)
        StateIndex(TraversalState::IndexOf(ClassName()));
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
