#pragma once

#include "consolidation/occurrences/AOccurrenceNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The LOD-consolidated world's occurrence node: one for every appearance of
// a host's node under an occurrence path, filed as a member of a LOD
// consolidation cell.
class VYX_GRAPHICS_API OccurrenceNode : public Occurrences::AOccurrenceNode,
                                        public Objects::NetObjectCountImpl<OccurrenceNode>
{
public:
    // The occurrence of the node the state visits (never a cell); its item
    // flags are the source node's with Generated added.
    explicit OccurrenceNode(TraversalState& state);
    OccurrenceNode(OccurrenceNode& other);
    OccurrenceNode& operator=(OccurrenceNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

protected:
    ~OccurrenceNode() override = default;

private:
    VYX_NET_OBJECT_COUNT(OccurrenceNode);
};
} // namespace Graphics
} // namespace Vyx
