/*
 * Filters a visited node's render items down to two primitive types, counting the matches first
 * and changing the list only when it is mixed.
 */
#include "stylization/agents/PrimitiveTypeAgent.h"

#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl PrimitiveTypeAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    if (!state || (state->CullingState() & CullState::Occluded))
        return eContinue;
    Objects::ISpatialNode* node = state->SpatialNode();
    if (!node || node->SpatialCell())
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    if (items.Count() == 0)
        return eSkipAgents;
    // An item without geometry has no primitive type: it is of another kind.
    auto kept = [this](Devices::IRenderItem* item)
    {
        Devices::IRenderGeom* geometry = item->RenderGeometry();
        return geometry && Kept(static_cast<int>(geometry->PrimitiveType()));
    };
    // Null entries count as neither. With lines kept, the list {triangles, lines, null} gives
    // present = 2 and keptCount = 1, so entry 0 becomes null; a list of nulls alone gives
    // keptCount = 0 and skips the later agents.
    int present = 0, keptCount = 0;
    for (int i = 0; i < items.Count(); ++i)
    {
        if (Devices::IRenderItem* item = items[i])
        {
            ++present;
            keptCount += kept(item) ? 1 : 0;
        }
    }
    if (keptCount == 0)
        return eSkipAgents;
    if (keptCount == present)
        return eContinue;
    for (int i = items.Count() - 1; i >= 0; --i)
    {
        Devices::IRenderItem* item = items[i];
        // Setting null instead of removing keeps the other items at their indices.
        if (item && !kept(item))
            items.SetAt(i, nullptr);
    }
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
