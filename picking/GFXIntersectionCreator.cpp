/*
 * Hands the device's picking code new hit records of the scene graph's own classes, one fresh
 * object per call. Nothing here keeps a pointer to a record, so it belongs to the code that asked
 * for it.
 */
#include "picking/GFXIntersectionCreator.h"

#include <new>

#include "picking/GFXEdgeIntersection.h"
#include "picking/GFXFacetIntersection.h"
#include "picking/GFXItemIntersection.h"
#include "picking/GFXVertexIntersection.h"

namespace Vyx
{
namespace Graphics
{
Devices::IIntersection* GFXIntersectionCreator::NewItemIntersection()
{
    return new GFXItemIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewVertexIntersection()
{
    return new GFXVertexIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewFacetIntersection()
{
    return new GFXFacetIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewEdgeIntersection()
{
    return new GFXEdgeIntersection();
}
} // namespace Graphics
} // namespace Vyx
