#pragma once

#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx::Graphics
{
// How far edge lines drawn over their own faces are pulled towards the
// viewer, in clip-space depth, unless a fragment is told otherwise.
constexpr float kEdgeDepthBias = 0.01f;

// The world matrix of lines drawn over their own faces: W x P x T x P^-1
// moves every point by -bias in clip-space depth (towards the viewer) and
// leaves x, y and w as they were, so that the lines win the depth test
// against the faces they lie on.
inline Objects::ADevMatrix PulledTowardsViewer(const Devices::ADrawContext& dc, const Objects::ADevMatrix& world,
                                               float bias)
{
    Objects::ADevMatrix m = Objects::ADevMatrix::Multiply(world, dc.ViewLocaleProjMatrix());
    m = Objects::ADevMatrix::Multiply(m, Objects::ADevMatrix::Translation(vec3<float>{0, 0, -bias}));
    return Objects::ADevMatrix::Multiply(m, dc.ViewLocaleProjInverse());
}
} // namespace Vyx::Graphics
