#pragma once

#include "core/states/ClientTraversalState.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// Carries, from a state to its children, the node whose consolidation
// mapping the LOD consolidation agent files into: the occurrence node that
// the pre-consolidation agent met above them.
class VYX_GRAPHICS_API ConsolidationTraversalState : public ClientTraversalState
{
public:
    ConsolidationTraversalState() = default;
    ConsolidationTraversalState(const ConsolidationTraversalState& other)
        : ClientTraversalState(other), mSourceNode(other.mSourceNode)
    {
    }
    ~ConsolidationTraversalState() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    Objects::IClone* Clone() override;
    ClientTraversalState* Acquire() override;
    void Reset(ClientTraversalState* parent) override;
    void CopyFrom(ClientTraversalState* parent) override { Reset(parent); }
    void Activate(Devices::ADrawContext&) override {}
    void ActivateItem(Devices::ADrawContext&, int) override {}
    void Clear() override { mSourceNode = nullptr; }

    ARenderNode* SourceNode() const { return mSourceNode; }
    void SourceNode(ARenderNode* node) { mSourceNode = node; }

    // The state's active consolidation client state, or null.
    static ConsolidationTraversalState* Of(TraversalState* state);

private:
    ARenderNode* mSourceNode = nullptr;
};
} // namespace Graphics
} // namespace Vyx
