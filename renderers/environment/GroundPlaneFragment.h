#pragma once

#include "foundation/Export.h"
#include "script/fragments/AScriptProcFragment.h"

namespace Vyx
{
namespace Graphics
{
// "VE_GroundPlane": a ground plane under a world. Inputs "GroundPlaneAxis"
// (int, 1), "GroundPlaneOffset" (float, 0), "FlipGroundPlane" (bool),
// "world", "ShowSurface" (bool, true), "ShowWires" (bool), "XSegments" and
// "YSegments" (int, 12); outputs "GroundPlane" (the plane alone), "World"
// (the input world with the plane) and "Plane" (its equation a, b, c, e of
// a·x + b·y + c·z + e = 0). The first build puts the plane at the bottom of
// the world's box along the axis; later builds, made only when an input
// changed, take the offset input.
class VYX_GRAPHICS_API GroundPlaneFragment : public AScriptProcFragment
{
public:
    GroundPlaneFragment();
    GroundPlaneFragment(const GroundPlaneFragment& other) = default;

    VYX_CLASS_IDENTITY(GroundPlaneFragment, u"GroundPlaneFragment", AScriptProcFragment)
    VYX_CLONE_COPY(GroundPlaneFragment)

    bool Run(void* interpreter) override;
};

// "VE_ReflectCamera": the camera "camera" mirrored in the plane
// "reflectionPlane" (a, b, c, e; exact for a unit normal), as
// "ReflectedCamera", with the input camera's projection. Rebuilt only when an
// input changed.
class VYX_GRAPHICS_API ReflectCameraFragment : public AScriptProcFragment
{
public:
    ReflectCameraFragment();
    ReflectCameraFragment(const ReflectCameraFragment& other) = default;

    VYX_CLASS_IDENTITY(ReflectCameraFragment, u"ReflectCameraFragment", AScriptProcFragment)
    VYX_CLONE_COPY(ReflectCameraFragment)

    bool Run(void* interpreter) override;
};
} // namespace Graphics
} // namespace Vyx
