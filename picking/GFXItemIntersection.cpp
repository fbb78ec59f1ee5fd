/*
 * Copies item hit records, answers interface queries from the class's own id down to the device's
 * item record, and marks a record in its flags once it names a render node.
 */
#include "picking/GFXItemIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXItemIntersection::GFXItemIntersection(const GFXItemIntersection& other)
    : SceneHitRecord<Devices::ItemIntersection>(other), Objects::NetObjectCountImpl<GFXItemIntersection>(
                                                            other)
{
}

GFXItemIntersection& GFXItemIntersection::operator=(const GFXItemIntersection& other)
{
    SceneHitRecord<Devices::ItemIntersection>::operator=(other);
    return *this;
}

GFXItemIntersection::~GFXItemIntersection() = default;

Objects::UString* GFXItemIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXItemIntersection");
    return id;
}

void* GFXItemIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::ItemIntersection::GetInterface(id);
}

Objects::UString* GFXItemIntersection::ClassName()
{
    return InterfaceID();
}

int GFXItemIntersection::CurObjectCount()
{
    return NetObjectCount();
}

void GFXItemIntersection::HitNode(Objects::IBaseInterface* node)
{
    // The base must store the node first, because the test below reads the stored result: an
    // object without the render-node interface stores null and leaves the flags alone. With a
    // node, flags of 4 become 5.
    SceneHitRecord<Devices::ItemIntersection>::HitNode(node);
    if (HitRenderNode())
        Flags(Flags() | 1u);
}
} // namespace Graphics
} // namespace Vyx
