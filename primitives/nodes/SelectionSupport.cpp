/*
 * Holds the stateless steps that selection tests share: finding out what kind of region the draw
 * context carries, getting it as a typed interface, choosing the depth to beat, and recording a
 * hit. What the steps need comes in through the draw, selection and traversal contexts, and
 * AddItemHit leaves its result in the caller's intersection list.
 */
#include "primitives/nodes/SelectionSupport.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace SelectionSupport
{
int RegionKind(Devices::ADrawContext& dc)
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    return region ? (region->RegionType() & Devices::kRegionKindMask) : 0;
}

void* RegionOfKind(Devices::ADrawContext& dc, int kind, Objects::UString* id, bool& invalid)
{
    invalid = false;
    // A different kind gives null with `invalid` still false, so a caller can tell it from a
    // matching region that lacks the interface. For a nonzero `kind`, passing this test also
    // proves that a region exists, since RegionKind answers 0 without one.
    if (RegionKind(dc) != kind)
        return nullptr;
    void* seen = dc.SelectionRegion()->GetInterface(id);
    if (!seen)
    {
        Devices::Sys::Error(u"Invalid selection region.");
        invalid = true;
    }
    return seen;
}

float DepthLimit(const Devices::SelectionContext& sc, Devices::ADrawContext& dc,
                 Devices::IIntersectionList* hits)
{
    float limit = 1.001f;
    if (sc.ClosestHitOnly() && hits)
        hits->TryGetMinimumDistance(limit, dc.IsParallelPass());
    return limit;
}

Devices::ENodeSelectionResult AddItemHit(ARenderNode* node, Devices::ADrawContext& dc,
                                         const Devices::SelectionContext& sc, TraversalState& ts,
                                         Devices::IIntersectionList* hits, bool withDistance, float distance,
                                         bool closestOnly)
{
    if (!hits)
        return Devices::eSelectionMiss;
    Devices::IIntersection* record = hits->NewItemIntersection();
    if (!record)
        return Devices::eSelectionMiss;
    // Keeps the record alive until the callback has run, even if the list does not keep it.
    Objects::AutoPtr<Devices::IIntersection> hold(record);
    record->HitNode(static_cast<Objects::ARefCounted*>(node));
    record->HitPath(ts.Path());
    record->WorldMatrix(ts.WorldMatrix());
    // The distance must be in place before the record is added, because the closest-only path
    // compares by it.
    if (withDistance)
        record->Distance(distance);
    if (closestOnly)
        hits->AddIfShortestDistance(record, dc.IsParallelPass());
    else
        hits->Add(record);
    if (Devices::NodeState* state = ts.SelectionState())
        record->CheckOnHitCB(sc, *state);
    else
        record->CheckOnHitCB(sc);
    return Devices::eSelectionHit;
}
} // namespace SelectionSupport
} // namespace Graphics
} // namespace Vyx
