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
    return new (std::nothrow) GFXItemIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewVertexIntersection()
{
    return new (std::nothrow) GFXVertexIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewFacetIntersection()
{
    return new (std::nothrow) GFXFacetIntersection();
}
Devices::IIntersection* GFXIntersectionCreator::NewEdgeIntersection()
{
    return new (std::nothrow) GFXEdgeIntersection();
}
} // namespace Graphics
} // namespace Vyx
