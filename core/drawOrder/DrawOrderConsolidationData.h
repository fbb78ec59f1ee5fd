#pragma once

#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;
class BaseDrawOrderWorld;
class ListOfAgents;

// What a draw-order world holds of the consolidation and pipeline layers,
// which lie above it: its consolidation key and the two agent lists its
// consolidated segments run. Made by the consolidation layer
// (DrawOrderConsolidationAccess::newWorldData) and owned by the world; the
// world's operations on them come here.
class VYX_GRAPHICS_API DrawOrderConsolidationData
{
public:
    virtual ~DrawOrderConsolidationData() = default;

    // The key the segments' own worlds copy (owned; may be null).
    virtual BaseBucketKey* Key() const = 0;
    // The agents the consolidated segments run when they consolidate, and
    // those they run when they realize their merged nodes (owned).
    virtual ListOfAgents& Agents() = 0;
    virtual ListOfAgents& RealizeAgents() = 0;
    // Takes the list's agents over (the current ones are deleted) and hands
    // clones to every segment's own world.
    virtual void Agents(BaseDrawOrderWorld& world, const ListOfAgents& list) = 0;
    // The same for the realize agents; the segments get clones only when
    // the world consolidates.
    virtual void RealizeAgents(BaseDrawOrderWorld& world, const ListOfAgents& list) = 0;
    // Every consolidating segment world that is still empty takes the flag.
    virtual void HandleImpostorsSpecially(BaseDrawOrderWorld& world, bool on) = 0;
    // The bytes of the merged items of every consolidating segment world.
    virtual uint64_t SizeofConsolidatedItems(BaseDrawOrderWorld& world, Devices::EMemoryScope scope) = 0;
};
} // namespace Graphics
} // namespace Vyx
