#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Objects
{
class ADevMatrix;
}

namespace Vyx::Devices
{
class ADrawContext;
class AVertexFormat;
}

namespace Vyx::Utilities
{

// Conversions between world space and target pixels (x right, y down, origin at the
// top-left corner of the viewport, which is ViewportSize() large), through the
// draw context's view and projection.
class VYX_DEVICES_API TransformHelper
{
public:
    // A target position (pixels; z the projected depth, 0 near to 1 far) to world space.
    static vec3<float> TargetToWorld(Vyx::Devices::ADrawContext& context, const vec3<float>& target);
    // The pixel position of a world point.
    static vec2<float> WorldToTarget(Vyx::Devices::ADrawContext& context, const vec3<float>& world);
    // (near, far) distances of a projection that maps depth to [0, 1].
    static vec2<float> GetNearFarFromProjection(const Vyx::Objects::ADevMatrix& projection);
    // The plane carried into the space `matrix` maps points into (p' = p·matrix):
    // the points on the result are the images of the points on the plane, and
    // its values keep their sign on each side. The plane is left as it was
    // and false returned when the matrix is singular.
    static bool TransformPlane(Vyx::Objects::XPlane<float>& plane, const Vyx::Objects::ADevMatrix& matrix);
    // Moves, in place, the points of `count` vertices from vertex `first` of
    // a stream laid out as `descriptor` says (its stride, in floats): every
    // three-float position field, whatever its usage index, is a point taken
    // through the matrix (p' = p·matrix, divided by w); other fields are
    // left as they are.
    static void TransformBuffer(float* data, const Vyx::Devices::AVertexFormat& descriptor, int first, int count,
                                const Vyx::Objects::ADevMatrix& matrix);
};

} // namespace Vyx::Utilities
