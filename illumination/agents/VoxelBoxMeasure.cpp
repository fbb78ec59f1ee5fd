/*
 * Shared measuring helpers of the voxelization agents. NodeBox yields a world box, Measure reduces
 * it to one size, and InRegion combines that size with an overlap test.
 */
#include "illumination/agents/VoxelBoxMeasure.h"

#include <algorithm>

#include "consolidation/world/ConsolidationItem.h"
#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
namespace VoxelBoxMeasure
{
float Measure(const Objects::SBox3& box)
{
    if (box.IsEmpty())
        return 0.0f;
    float e[3] = {static_cast<float>(box.mMax.x - box.mMin.x), static_cast<float>(box.mMax.y - box.mMin.y),
                  static_cast<float>(box.mMax.z - box.mMin.z)};
    // Extents 8, 1, 3 sort to 1, 3, 8 and give 3, so neither one long side nor one thin side
    // decides the size.
    std::sort(e, e + 3);
    return e[1];
}

Objects::SBox3 NodeBox(Devices::ADrawContext& dc, TraversalState& state, ARenderNode* node)
{
    if (!node)
    {
        Objects::ISpatialNode* spatial = state.SpatialNode();
        return spatial ? spatial->WorldBox() : Objects::SBox3();
    }
    auto* clone = static_cast<TraversalState*>(state.Clone());
    if (!clone)
        return Objects::SBox3();
    // Only the clone is altered, so the visited state keeps its matrix, locale and box. Emptying
    // the box drops the one inherited from the state before the node is realized.
    clone->WorldMatrix(nullptr);
    clone->WorldLocale(nullptr);
    clone->CurrentBox(Objects::SBox3());
    node->RealizeWorldBox(dc, *clone);
    // The box is copied out before the clone that holds it is deleted.
    const Objects::SBox3 box = clone->CurrentBox();
    clone->Delete();
    return box;
}

bool InRegion(const Devices::VoxelConeTracingSetting* setting, const Objects::SBox3& box)
{
    if (!setting)
        return true;
    // No voxelized box yet: no region to leave.
    const Objects::Box3& world = setting->VoxelizationWorldBox();
    if (!world.IsEmpty())
    {
        const Objects::SBox3 region({world.mMin.x, world.mMin.y, world.mMin.z}, {world.mMax.x, world.mMax.y, world.mMax.z});
        if (!box.Intersects(region))
            return false;
    }
    // A box exactly as large as the minimum passes.
    return !(Measure(box) < setting->minimumObjectSize);
}

ConsolidationItem* AsConsolidated(Devices::IRenderItem* item)
{
    return dynamic_cast<ConsolidationItem*>(item);
}
} // namespace VoxelBoxMeasure
} // namespace Graphics
} // namespace Vyx
