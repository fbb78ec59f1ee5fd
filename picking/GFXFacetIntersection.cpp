/*
 * Gives the facet hit record its copying and its identity: copies carry the device record with
 * node, path and matrix, and an interface query falls through to the device's facet record when
 * the id is not this class's own.
 */
#include "picking/GFXFacetIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXFacetIntersection::GFXFacetIntersection(const GFXFacetIntersection& other)
    : SceneHitRecord<Devices::FacetIntersection>(other), Objects::NetObjectCountImpl<GFXFacetIntersection>(
                                                             other)
{
}

GFXFacetIntersection& GFXFacetIntersection::operator=(const GFXFacetIntersection& other)
{
    SceneHitRecord<Devices::FacetIntersection>::operator=(other);
    return *this;
}

GFXFacetIntersection::~GFXFacetIntersection() = default;

Objects::UString* GFXFacetIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXFacetIntersection");
    return id;
}

void* GFXFacetIntersection::GetInterface(Objects::UString* id)
{
    // Ids are compared by address, so the caller must pass the interned id itself.
    if (id && id == InterfaceID())
        return this;
    return Devices::FacetIntersection::GetInterface(id);
}

Objects::UString* GFXFacetIntersection::ClassName()
{
    return InterfaceID();
}

int GFXFacetIntersection::CurObjectCount()
{
    return NetObjectCount();
}
} // namespace Graphics
} // namespace Vyx
