/*
 * Copies vertex hit records and answers what they are: a query for the class's own interned id
 * yields this object, and another id is passed on to the device's vertex record.
 */
#include "picking/GFXVertexIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXVertexIntersection::GFXVertexIntersection(const GFXVertexIntersection& other)
    : SceneHitRecord<Devices::VertexIntersection>(other), Objects::NetObjectCountImpl<GFXVertexIntersection>(
                                                              other)
{
}

GFXVertexIntersection& GFXVertexIntersection::operator=(const GFXVertexIntersection& other)
{
    // The counting base is not assigned, since assignment changes what a record holds and not how
    // many records exist.
    SceneHitRecord<Devices::VertexIntersection>::operator=(other);
    return *this;
}

GFXVertexIntersection::~GFXVertexIntersection() = default;

Objects::UString* GFXVertexIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXVertexIntersection");
    return id;
}

void* GFXVertexIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::VertexIntersection::GetInterface(id);
}

Objects::UString* GFXVertexIntersection::ClassName()
{
    return InterfaceID();
}

int GFXVertexIntersection::CurObjectCount()
{
    return NetObjectCount();
}
} // namespace Graphics
} // namespace Vyx
