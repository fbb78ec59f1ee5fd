/*
 * Declares functions that hold no state of their own: the class has no data members, so whatever
 * passes between calls lives in the caller's arguments. The box queries deliver an SBox3, the same
 * type the two Fit functions accept, so a measured box can be handed straight on. The camera
 * functions take the camera by non-const reference and so can change the caller's own object.
 */
#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/cameras/RenderCamera.h"

namespace Vyx
{
namespace Graphics
{
// A forward declaration is enough because the state is only passed by reference or pointer here; a
// source file that creates one or reads its members needs the full definition.
class TraversalState;
}

namespace Utilities
{
// Bounding boxes of worlds and node children, and the placement of cameras so
// that a box or a sphere is seen and tightly enclosed by near and far planes.
class VYX_GRAPHICS_API ViewHelper
{
public:
    // Everything in the class is static, so an object would carry nothing.
    ViewHelper() = delete;

    // Returns the box by value with no status beside it, unlike the three queries that follow.
    static Objects::SBox3 GetWorldBox(double runValue, unsigned int mask, Objects::IWorld* world,
                                      bool select);
    // The box is a non-const reference because the return value is taken up by the status.
    static Devices::EWorldBoxStatus GetBoxFromChildren(Devices::ADrawContext& dc,
                                                       Graphics::TraversalState& state, Objects::SBox3& box,
                                                       unsigned int mask, bool select);
    // Takes the context, parent state and box as pointers where GetBoxFromChildren takes
    // references, so the signature alone does not exclude null.
    static Devices::EWorldBoxStatus GetBoxFromIterator(Objects::IWorldIterator* it, Devices::ADrawContext* dc,
                                                       Graphics::TraversalState* parent, Objects::SBox3* box,
                                                       unsigned int mask, bool select);
    static Devices::EWorldBoxStatus GetBoxFromNode(Devices::ADrawContext* dc, Graphics::TraversalState* state,
                                                   Objects::SBox3* box, unsigned int mask, bool select);

    static void FlipHandedness(Devices::IRenderCamera& camera);
    static bool AdjustLocationToSeeSphere(Devices::IRenderCamera& camera, const vec3<float>& center,
                                          float radius, float fitFactor, float depthFactor,
                                          float farToNearLimit);
    // Takes two box corners in place of the center and radius that AdjustLocationToSeeSphere
    // expects; the remaining parameters are the same.
    static bool AdjustLocationToSeeEnclosingSphere(Devices::IRenderCamera& camera, const vec3<float>& boxMin,
                                                   const vec3<float>& boxMax, float fitFactor,
                                                   float depthFactor, float farToNearLimit);
    // There is no fitFactor here, unlike in the AdjustLocation functions: only the depth
    // parameters are passed.
    static bool AdjustSphereNearAndFarClippingPlanes(Devices::IRenderCamera& camera,
                                                     const vec3<float>& center, float radius,
                                                     float depthFactor, float farToNearLimit);
    static bool AdjustEnclosingSphereNearAndFarClippingPlanes(Devices::IRenderCamera& camera,
                                                              const vec3<float>& boxMin,
                                                              const vec3<float>& boxMax, float depthFactor,
                                                              float farToNearLimit);
    static bool AdjustBoxNearAndFarClippingPlanes(Devices::IRenderCamera& camera, const vec3<float>& boxMin,
                                                  const vec3<float>& boxMax, float depthFactor,
                                                  float farToNearLimit);
    // Both distances travel in one vec2 passed by value, so the caller's pair stays as it was.
    static bool SetRange(Devices::IRenderCamera& camera, vec2<float> nearFar);
    static bool FitToBox(Devices::IRenderCamera& camera, const Objects::SBox3& box, bool keepAspect);
    static bool FitNearFarToBox(Devices::IRenderCamera& camera, const Objects::SBox3& box, bool keepFar);
    // The matrices come back through the first two parameters, so the caller must own both before
    // the call.
    static void RetrieveUnitPerPixelMatrices(mat4<float>& first, mat4<float>& second, float width,
                                             float height, Devices::AVirtualDevice& device);

    // The spacing of single-precision values at the magnitude of x.
    static float FloatStep(float x);
};
} // namespace Utilities
} // namespace Vyx
