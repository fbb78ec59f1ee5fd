#pragma once

#include "core/drawOrder/DrawOrderConsolidationData.h"
#include "pipeline/agents/ListOfAgents.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderLODConsolidation;

// A draw-order world's consolidation key and agent lists. A consolidated
// world composes its lists once, from a prototype segment world: the
// draw-order parent agent first, then the prototype's agents; in the realize
// list the Z agent right after each swap agent. Each segment's own world
// takes a copy of the key and clones of the lists, the draw-order agents
// among them serving the world.
class DrawOrderWorldConsolidation : public DrawOrderConsolidationData
{
public:
    // Takes ownership of `key`; a consolidated world without one gets the
    // default key.
    DrawOrderWorldConsolidation(BaseDrawOrderWorld& world, BaseBucketKey* key, bool consolidated);
    ~DrawOrderWorldConsolidation() override;
    DrawOrderWorldConsolidation(const DrawOrderWorldConsolidation&) = delete;
    DrawOrderWorldConsolidation& operator=(const DrawOrderWorldConsolidation&) = delete;

    BaseBucketKey* Key() const override { return mKey; }
    ListOfAgents& Agents() override { return mAgents; }
    ListOfAgents& RealizeAgents() override { return mRealizeAgents; }
    void Agents(BaseDrawOrderWorld& world, const ListOfAgents& list) override;
    void RealizeAgents(BaseDrawOrderWorld& world, const ListOfAgents& list) override;
    void HandleImpostorsSpecially(BaseDrawOrderWorld& world, bool on) override;
    uint64_t SizeofConsolidatedItems(BaseDrawOrderWorld& world, Devices::EMemoryScope scope) override;

    // A new own world for a segment of the world: a copy of the key, the
    // world's impostor flag, clones of the non-empty lists. Null when memory
    // is short.
    DrawOrderLODConsolidation* NewSegmentWorld(BaseDrawOrderWorld& world) const;

private:
    // Composes the lists from a prototype segment world; false, the lists
    // left empty, when a draw-order agent cannot be made.
    bool ComposeAgents(BaseDrawOrderWorld& world);

    BaseBucketKey* mKey = nullptr;
    ListOfAgents mAgents;
    ListOfAgents mRealizeAgents;
};
} // namespace Graphics
} // namespace Vyx
