#pragma once

#include <atomic>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"

namespace Vyx::Objects
{
class SBox3;
class SharedMatrix;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;

class VYX_DEVICES_API IRenderCamera : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    // Writes the camera's view and projection into a draw context.
    virtual void Activate(ADrawContext& context) const = 0;
};

// A camera of a view matrix and a projection matrix (row vectors, left-handed view
// space looking down +z, projected depth from 0 at the near plane to 1 at the far
// one). Both are shared matrices held by one reference each; every matrix handed
// to a camera should be a new shared matrix.
class VYX_DEVICES_API ARenderCamera : public IRenderCamera, public Vyx::Objects::IClone
{
public:
    ARenderCamera();
    ARenderCamera(Vyx::Objects::SharedMatrix* view, Vyx::Objects::SharedMatrix* projection);
    ARenderCamera(const ARenderCamera& other);
    ARenderCamera& operator=(const ARenderCamera&) = delete;
    ~ARenderCamera() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    // A view or projection that is not finite draws, hits and outlines
    // nothing: activating it reports so once for the matrices it holds.
    void Activate(ADrawContext& context) const override;

    Vyx::Objects::SharedMatrix* ViewMatrix() const { return mView; }
    void ViewMatrix(Vyx::Objects::SharedMatrix* view);
    Vyx::Objects::SharedMatrix* ProjectionMatrix() const { return mProj; }
    void ProjectionMatrix(Vyx::Objects::SharedMatrix* projection);
    bool IsPerspective() const;
    bool IsLeftHanded() const { return true; }
    vec3<float> Position() const;
    vec3<float> Direction() const;
    vec3<float> Up() const;
    vec3<float> Right() const;
    // Width over height of the view volume, and its fields of view in radians
    // (perspective; 0 for orthographic), and its extents (orthographic; at distance
    // 1 for perspective).
    float AspectRatio() const;
    float VerticalFieldOfView() const;
    float HorizontalFieldOfView() const;
    float HorizontalExtent() const;
    float VerticalExtent() const;
    // The distance to the point the camera looks at (kept, not derived).
    float TargetDistance() const { return mTargetDistance; }
    void TargetDistance(float distance) { mTargetDistance = distance; }
    // Takes over the view of another camera: its view and projection matrices
    // (shared: the cameras set new matrices rather than change them) and its
    // target distance.
    void CopyView(const ARenderCamera& other);
    // Near and far clip distances recovered from the projection.
    float NearClip() const;
    float FarClip() const;

    // The view depths that split the view volume into count - 1 slices for
    // cascaded shadow maps: splits[0] the near plane, splits[count - 1] the far
    // one, between them the mean of the uniform split and, for a perspective
    // camera whose near plane lies in front of the eye, the logarithmic one
    // (an orthographic camera, or a near plane at 0, splits uniformly). False,
    // with splits untouched, for a count below 2 or no array.
    bool ComputeSplitLocations(int count, float* splits) const;
    // The box, in the space of `view` (a view matrix; null for the identity),
    // of the slice of this camera's view volume between the view depths
    // `fromDepth` and `toDepth`, its corners taken along the volume's four
    // edges. Empty when the projection cannot be inverted.
    Vyx::Objects::SBox3 ComputeBoundingBox(const Vyx::Objects::SharedMatrix* view, float fromDepth,
                                           float toDepth) const;

private:
    const Vyx::Objects::ADevMatrix& View() const;
    const Vyx::Objects::ADevMatrix& Projection() const;

    Vyx::Objects::SharedMatrix* mView = nullptr;
    Vyx::Objects::SharedMatrix* mProj = nullptr;
    float mTargetDistance = 1.0f;
    // Whether the matrices held now were found not finite and reported.
    mutable std::atomic<bool> mNonFiniteReported{false};
};

} // namespace Vyx::Devices
