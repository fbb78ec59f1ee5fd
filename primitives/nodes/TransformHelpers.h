#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

// Points and directions through the device matrix (row vectors: output
// component j is x·M1j + y·M2j + z·M3j + w·M4j), each with one fixed
// evaluation order: the y term, then the x term added to it, then the z
// term, then the fourth-row term. Output and input are distinct vectors.

namespace Vyx
{
namespace Graphics
{
VYX_GRAPHICS_API vec4<float>& TransformPoint4f(const Objects::ADevMatrix& m, vec4<float>& out,
                                               const vec4<float>& in);
VYX_GRAPHICS_API vec3<float>& TransformPoint3f(const Objects::ADevMatrix& m, vec3<float>& out,
                                               const vec3<float>& in);
// TransformPoint4f, then x, y and z times 1/w' (left as they are when w' is 0).
VYX_GRAPHICS_API vec4<float>& TransformProject4f(const Objects::ADevMatrix& m, vec4<float>& out,
                                                 const vec4<float>& in);
VYX_GRAPHICS_API vec3<float>& TransformDirection3f(const Objects::ADevMatrix& m, vec3<float>& out,
                                                   const vec3<float>& in);
// The double twins: every matrix element widened to double.
VYX_GRAPHICS_API vec3<double>& TransformDirection3d(const Objects::ADevMatrix& m, vec3<double>& out,
                                                    const vec3<double>& in);
VYX_GRAPHICS_API vec3<double>& TransformPoint3d(const Objects::ADevMatrix& m, vec3<double>& out,
                                                const vec3<double>& in);
} // namespace Graphics
} // namespace Vyx
