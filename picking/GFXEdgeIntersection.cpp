/*
 * Gives the edge hit record its copying, run-time identity and object count. Identity rests on one
 * interned name, which serves both as interface id and as class name.
 */
#include "picking/GFXEdgeIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXEdgeIntersection::GFXEdgeIntersection(const GFXEdgeIntersection& other)
    : SceneHitRecord<Devices::EdgeIntersection>(other), Objects::NetObjectCountImpl<GFXEdgeIntersection>(
                                                            other)
{
}

GFXEdgeIntersection& GFXEdgeIntersection::operator=(const GFXEdgeIntersection& other)
{
    // Only the record is assigned; the counting base is left alone because assignment creates no
    // object.
    SceneHitRecord<Devices::EdgeIntersection>::operator=(other);
    return *this;
}

GFXEdgeIntersection::~GFXEdgeIntersection() = default;

Objects::UString* GFXEdgeIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXEdgeIntersection");
    return id;
}

void* GFXEdgeIntersection::GetInterface(Objects::UString* id)
{
    // Interned strings are compared by pointer. A null or different id goes on to the device
    // record.
    if (id && id == InterfaceID())
        return this;
    return Devices::EdgeIntersection::GetInterface(id);
}

Objects::UString* GFXEdgeIntersection::ClassName()
{
    return InterfaceID();
}

int GFXEdgeIntersection::CurObjectCount()
{
    return NetObjectCount();
}
} // namespace Graphics
} // namespace Vyx
