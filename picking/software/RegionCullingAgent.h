#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class IIntersectionList;
class ISelectionRegion;
class NodeState;
class SelectionContext;
} // namespace Devices
namespace Objects
{
class SBox3;
}
namespace Graphics
{
// Culls the selection traversal against the query's region: a node or cell
// whose box misses the region is pruned, one wholly inside is marked inside
// (0x80), which its subtree inherits and the picking agents use for whole
// hits. Boxes without extent are grown to two pixels, so that single points
// are found by window regions. When only the nearest object hit through a
// pick point is asked for, a box lying wholly deeper than the nearest hit of
// the intersection list so far is pruned too: the traversal walks the world
// front to back, so most of what lies behind the first hit is never visited.
class VYX_GRAPHICS_API RegionCullingAgent : public AAgent
{
public:
    RegionCullingAgent();
    RegionCullingAgent(const RegionCullingAgent&) : RegionCullingAgent() {}

    VYX_CLASS_IDENTITY(RegionCullingAgent, u"RegionCullingAgent", AAgent)
    VYX_CLONE_NEW(RegionCullingAgent)

    // Takes the selection context and the intersection list; true, so that cells are culled too.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

    static Objects::UString* SelectionContextName();

protected:
    ~RegionCullingAgent() override = default;

private:
    // Whether every point of the box lies deeper than the nearest hit so far,
    // for a query whose record asks for the nearest object hit only.
    bool BeyondNearestHit(Devices::ISelectionRegion& region, const Devices::NodeState* record,
                          const Objects::SBox3& box) const;

    Devices::SelectionContext* mContext = nullptr;
    Devices::IIntersectionList* mList = nullptr;
};
} // namespace Graphics
} // namespace Vyx
