/*
 * Hands one source node pointer down a traversal as client data of its states. Of finds the data
 * by interface id, and Reset, which CopyFrom also uses, inherits the pointer from the parent's
 * data.
 */
#include "consolidation/agents/ConsolidationTraversalState.h"

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* ConsolidationTraversalState::InterfaceID()
{
    // Interned once, which lets GetInterface compare ids by address.
    static Objects::UString* const id = Objects::Intern(u"ConsolidationTraversalState");
    return id;
}

void* ConsolidationTraversalState::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

Objects::IClone* ConsolidationTraversalState::Clone()
{
    return new (std::nothrow) ConsolidationTraversalState(*this);
}

ClientTraversalState* ConsolidationTraversalState::Acquire()
{
    // Starts without a source node, unlike Clone, which keeps the present one.
    return new (std::nothrow) ConsolidationTraversalState();
}

// The pointer is copied without taking a reference, so the node must outlive the states. A null
// parent, the object itself or client data of another kind leaves the present node as it is.
void ConsolidationTraversalState::Reset(ClientTraversalState* parent)
{
    if (!parent || parent == this)
        return;
    if (auto* other = static_cast<ConsolidationTraversalState*>(parent->GetInterface(InterfaceID())))
        mSourceNode = other->mSourceNode;
}

ConsolidationTraversalState* ConsolidationTraversalState::Of(TraversalState* state)
{
    ClientTraversalState* client = state ? state->ClientState(InterfaceID()) : nullptr;
    return client ? static_cast<ConsolidationTraversalState*>(client) : nullptr;
}
} // namespace Graphics
} // namespace Vyx
