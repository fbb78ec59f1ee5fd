/*
 * Gives a geometry node a double-precision origin and rebases its world matrix when that origin
 * moves. RenderGeometry hands the geometry to the base node first and then the offset to
 * GeometryOffset, which decides from WorldBoxValid and the box whether the matrix changes as well.
 */
#include "core/nodes/GeometryNodeDouble.h"

namespace Vyx
{
namespace Graphics
{
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

UString* GeometryNodeDouble::InterfaceID()
{
    static UString* id = Objects::Intern(u"GeometryNodeDouble");
    return id;
}

void* GeometryNodeDouble::GetInterface(UString* id)
{
    if (id == InterfaceID() || id == GeometryNode::InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

UString* GeometryNodeDouble::ClassName()
{
    return InterfaceID();
}

void GeometryNodeDouble::RenderGeometry(Devices::IRenderGeom* geometry, const vec3<double>& offset)
{
    GeometryNode::RenderGeometry(geometry);
    GeometryOffset(offset);
}

void GeometryNodeDouble::GeometryOffset(const vec3<double>& offset)
{
    if (Test(ItemFlag::WorldBoxValid))
    {
        SBox3 box = WorldBox();
        if (BoxContains(box, offset))
            return; // the geometry keeps its current origin
        vec3<double> old = mOffset;
        mOffset = offset;
        // Only the step between the two origins is passed, so the old one is read before mOffset
        // is overwritten: from x = 100 to x = 1000 passes 900.
        SharedMatrix* rebased = OffsetWorldMatrix(
            WorldMatrix(), vec3<double>{offset.x - old.x, offset.y - old.y, offset.z - old.z});
        GeometryNode::WorldMatrix(rebased, true);
        return;
    }
    mOffset = offset;
}
} // namespace Graphics
} // namespace Vyx
