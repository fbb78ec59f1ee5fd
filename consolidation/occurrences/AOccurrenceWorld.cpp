/*
 * Supplies an occurrence world's interface lookup and neutral defaults for its two per-item hooks,
 * so a derived world overrides them only when it has work to do there.
 */
#include "consolidation/occurrences/AOccurrenceWorld.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
Objects::UString* AOccurrenceWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"AOccurrenceWorld");
    return id;
}

void* AOccurrenceWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IWorld::GetInterface(id);
}

Objects::UString* AOccurrenceWorld::ClassName()
{
    return InterfaceID();
}

void AOccurrenceWorld::UpdateInstancingMesh(TraversalState*, Devices::EffectInstance*,
                                            Devices::VertexBufferBuilder&, int, int)
{
}

// Reads none of its arguments, so null is harmless here, and reports true for every item.
bool AOccurrenceWorld::UpdateResolvedNode(GeometryNode*, TraversalState*, BaseBucketKey*,
                                          Devices::IRenderItem*)
{
    return true;
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
