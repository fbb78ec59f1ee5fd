/*
 * Passes the occurrence-tree node from one traversal state to the next as a plain pointer that is
 * never deleted here; Clone and Acquire start without a node, while a null source makes Reset and
 * CopyFrom clear it.
 */
#include "hiddenline/intersection/fragments/ClientState.h"

#include <new>

namespace Vyx::Graphics::IntersectionEdges
{
Objects::UString* ClientState::InterfaceID()
{
    static Objects::UString* const id =
        Objects::Intern(u"Vyx.Graphics.IntersectionEdges.CullingAgent.ClientState");
    return id;
}

void* ClientState::GetInterface(Objects::UString* id)
{
    // Comparing pointers is enough because the id is an interned string.
    return id == InterfaceID() ? this : nullptr;
}

Objects::IClone* ClientState::Clone()
{
    return new (std::nothrow) ClientState();
}

ClientTraversalState* ClientState::Acquire()
{
    return new (std::nothrow) ClientState();
}

void ClientState::Reset(ClientTraversalState* source)
{
    mNode = source ? static_cast<ClientState*>(source)->mNode : nullptr;
}

void ClientState::CopyFrom(ClientTraversalState* source)
{
    mNode = source ? static_cast<ClientState*>(source)->mNode : nullptr;
}
} // namespace Vyx::Graphics::IntersectionEdges
