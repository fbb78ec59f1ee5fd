#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// A geometry node whose geometry is stored relative to a double-precision
// offset, so that geometry far from the origin keeps its float precision.
class VYX_GRAPHICS_API GeometryNodeDouble : public GeometryNode
{
public:
    GeometryNodeDouble() = default;
    GeometryNodeDouble(const GeometryNodeDouble& other) = default;
    GeometryNodeDouble& operator=(const GeometryNodeDouble& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    vec3<double> GeometryOrigin() override { return mOffset; }
    void RenderGeometry(Devices::IRenderGeom* geometry, const vec3<double>& offset);
    using GeometryNode::RenderGeometry;
    void GeometryOffset(const vec3<double>& offset);

protected:
    ~GeometryNodeDouble() override = default;

private:
    vec3<double> mOffset{0.0, 0.0, 0.0};
};
} // namespace Graphics
} // namespace Vyx
