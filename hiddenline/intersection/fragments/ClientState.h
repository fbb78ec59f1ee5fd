#pragma once

#include "core/states/ClientTraversalState.h"
#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics::IntersectionEdges
{
class OccurrenceNode;

// Carries the current occurrence-tree node of a creation traversal from a
// parent state to its children.
class VYX_GRAPHICS_API ClientState : public ClientTraversalState
{
public:
    ClientState() = default;
    ClientState(const ClientState& other) : ClientTraversalState(other) {}
    ClientState& operator=(const ClientState&) = delete;

    static Objects::UString* InterfaceID();
    Objects::UString* ClassName() override { return InterfaceID(); }
    void* GetInterface(Objects::UString* id) override;

    // Both make a new state without node.
    Objects::IClone* Clone() override;
    ClientTraversalState* Acquire() override;
    // Both take the other state's node.
    void Reset(ClientTraversalState* source) override;
    void CopyFrom(ClientTraversalState* source) override;
    void Activate(Devices::ADrawContext&) override {}
    void Clear() override { mNode = nullptr; }

    OccurrenceNode* Node() const { return mNode; }
    void Node(OccurrenceNode* node) { mNode = node; }

private:
    OccurrenceNode* mNode = nullptr;
};
} // namespace Vyx::Graphics::IntersectionEdges
