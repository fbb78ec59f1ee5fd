/*
 * Fits a camera to spheres and boxes by rewriting its view and projection matrices, and hands
 * world-box queries on to WorldBoxes. A camera call looks up the device camera, wraps it in a
 * CameraView and runs the matching Imp function; without a device camera nothing changes. The
 * sphere and box routines form a chain: an enclosing sphere becomes a sphere, and a sphere's clip
 * planes come from a box. Where a step both moves the eye and sets clip planes, the move comes
 * first, because clip distances are measured from the camera's position.
 */
#include "utilities/ViewHelper.h"

#include "core/worlds/WorldBoxes.h"

#include <cmath>

namespace Vyx
{
namespace Utilities
{
using Devices::ADrawContext;
using Devices::EWorldBoxStatus;
using Graphics::TraversalState;
using Objects::ADevMatrix;
using Objects::SBox3;
using Objects::SharedMatrix;

// ---------------------------------------------------------------------------
// Boxes: the walks themselves live with the worlds.

SBox3 ViewHelper::GetWorldBox(double runValue, unsigned int mask, Objects::IWorld* world, bool select)
{
    return Graphics::WorldBoxes::GetWorldBox(runValue, mask, world, select);
}

EWorldBoxStatus ViewHelper::GetBoxFromChildren(ADrawContext& dc, TraversalState& state, SBox3& box,
                                               unsigned int mask, bool select)
{
    return Graphics::WorldBoxes::GetBoxFromChildren(dc, state, box, mask, select);
}

EWorldBoxStatus ViewHelper::GetBoxFromIterator(Objects::IWorldIterator* it, ADrawContext* dc,
                                               TraversalState* parent, SBox3* box, unsigned int mask,
                                               bool select)
{
    return Graphics::WorldBoxes::GetBoxFromIterator(it, dc, parent, box, mask, select);
}

EWorldBoxStatus ViewHelper::GetBoxFromNode(ADrawContext* dc, TraversalState* state, SBox3* box,
                                           unsigned int mask, bool select)
{
    return Graphics::WorldBoxes::GetBoxFromNode(dc, state, box, mask, select);
}

float ViewHelper::FloatStep(float x)
{
    // frexp writes x as m * 2^e with m in [0.5, 1), and a float has 24 significant bits, so
    // neighbours of x lie 2^(e-24) apart. For 100, e is 7 and the step 2^-17, about 7.6e-6; -100
    // gives the same. Zero gets 2^-24, the step of values from 0.5 to 1.
    if (x == 0.0f)
        return std::ldexp(1.0f, -24);
    int e = 0;
    std::frexp(x, &e);
    return std::ldexp(1.0f, e - 24);
}

// ---------------------------------------------------------------------------
// Cameras

namespace
{
// The camera as the fitting steps read and change it: its axes, fields of
// view, extents, clip distances and target distance come from the device
// camera; every change is a new shared matrix or a new target distance.
class CameraView
{
public:
    // Keeps a reference and no cached values: a getter asks the device camera again, so a later
    // step reads the camera as the earlier steps left it. The device camera must outlive the view.
    explicit CameraView(Devices::ARenderCamera& camera) : mCamera(camera) {}

    bool IsPerspective() const { return mCamera.IsPerspective(); }
    bool IsLeftHanded() const { return mCamera.IsLeftHanded(); }
    vec3<float> Position() const { return mCamera.Position(); }
    vec3<float> Direction() const { return mCamera.Direction(); }
    vec3<float> Up() const { return mCamera.Up(); }
    // View space to world space: the inverse of the view matrix.
    ADevMatrix WorldMatrix() const
    {
        SharedMatrix* view = mCamera.ViewMatrix();
        return view ? ADevMatrix::Invert(view->Matrix()) : ADevMatrix();
    }
    float TargetDistance() const { return mCamera.TargetDistance(); }
    void TargetDistance(float distance) { mCamera.TargetDistance(distance); }
    float HorizontalFieldOfView() const { return mCamera.HorizontalFieldOfView(); }
    float VerticalFieldOfView() const { return mCamera.VerticalFieldOfView(); }
    float HorizontalExtent() const { return mCamera.HorizontalExtent(); }
    float VerticalExtent() const { return mCamera.VerticalExtent(); }
    float AspectRatio() const { return mCamera.AspectRatio(); }
    float NearClip() const { return mCamera.NearClip(); }
    float FarClip() const { return mCamera.FarClip(); }
    // A copy of the current projection, to change some of its elements.
    ADevMatrix Projection() const
    {
        SharedMatrix* projection = mCamera.ProjectionMatrix();
        return projection ? projection->Matrix() : ADevMatrix();
    }
    void Projection(const ADevMatrix& m) { mCamera.ProjectionMatrix(new SharedMatrix(m)); }
    void View(const vec3<float>& eye)
    {
        // Only the eye moves; direction and up are read from the camera and carried into the new
        // matrix, so the fitting steps never turn it.
        mCamera.ViewMatrix(new SharedMatrix(ADevMatrix::ComputeViewMatrix(eye, Direction(), Up())));
    }

private:
    Devices::ARenderCamera& mCamera;
};

void SetProjection(CameraView& camera, const ADevMatrix& matrix)
{
    camera.Projection(matrix);
}
void SetView(CameraView& camera, const vec3<float>& eye)
{
    camera.View(eye);
}
ADevMatrix CurrentProjection(CameraView& camera)
{
    return camera.Projection();
}

// Declared ahead because the sphere fit below calls this before its definition, and this in turn
// calls the box routine.
bool AdjustSphereNearAndFarClippingPlanesImp(CameraView& camera, const vec3<float>& center, float radius,
                                             float depthFactor, float farToNearLimit);
bool AdjustBoxNearAndFarClippingPlanesImp(CameraView& camera, const vec3<float>& boxMin,
                                          const vec3<float>& boxMax, float depthFactor, float farToNearLimit);
bool SetRangeImp(CameraView& camera, vec2<float> nearFar);

void FlipHandednessImp(CameraView& camera)
{
    // View x is multiplied by the first row (M34 and M43 below show the row-vector layout), so
    // negating that whole row mirrors the image left to right and leaves depth alone. A second
    // call restores the matrix.
    ADevMatrix p = CurrentProjection(camera);
    p.M11(-p.M11());
    p.M12(-p.M12());
    p.M13(-p.M13());
    p.M14(-p.M14());
    SetProjection(camera, p);
}

bool AdjustLocationToSeeSphereImp(CameraView& camera, const vec3<float>& center, float radius,
                                  float fitFactor, float depthFactor, float farToNearLimit)
{
    // Written as a negated test so that a NaN radius is refused along with a negative one.
    if (!(radius >= 0.0f))
        return false;
    bool leftHanded = camera.IsLeftHanded();
    vec3<float> d = camera.Direction();
    if (radius == 0.0f)
    {
        radius = 0.1f * camera.TargetDistance();
        if (!(radius > 0.0f))
        {
            vec3<float> p = camera.Position();
            vec3<float> v{center.x - p.x, center.y - p.y, center.z - p.z};
            radius = 0.1f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }
        if (!(radius > 0.0f))
            radius = 0.1f;
    }
    if (camera.IsPerspective())
    {
        // The narrower of the two fields of view decides, so that the sphere fits both ways.
        float h = 0.5f * std::min(camera.HorizontalFieldOfView(), camera.VerticalFieldOfView());
        if (!(h > 0.0f))
            return false;
        // The edge of the view touches the sphere at a tangent, in front of its centre, which
        // makes the distance radius / sin(h) and not radius / tan(h). For a 60 degree field h is
        // 30 degrees, so radius 5 with fitFactor 1 gives a distance of 10.
        camera.TargetDistance(fitFactor * radius / std::sin(h));
        float t = camera.TargetDistance();
        SetView(camera, vec3<float>{center.x - d.x * t, center.y - d.y * t, center.z - d.z * t});
        // Has to follow SetView, as the clip distances are taken from the new position. The answer
        // is true once the camera has moved, whatever this step returns.
        AdjustSphereNearAndFarClippingPlanesImp(camera, center, radius, depthFactor, farToNearLimit);
        return true;
    }
    // Distance does not change the size of an orthographic image; it only has to place the sphere
    // inside the depth range. Radius 5 and depthFactor 1.2 put the eye 6 from the centre with a
    // range of 0 to 12, and the sphere fills 1 to 11.
    camera.TargetDistance(depthFactor * radius);
    float t = camera.TargetDistance();
    SetView(camera, vec3<float>{center.x - d.x * t, center.y - d.y * t, center.z - d.z * t});
    float w = 2.0f * depthFactor * radius;
    float horizontal = camera.HorizontalExtent();
    float vertical = camera.VerticalExtent();
    float width, height;
    // The shorter side gets w and the longer one is scaled up to keep the camera's proportions.
    // With extents 4 by 3 and w = 12 the result is 16 by 12.
    if (vertical > horizontal)
    {
        width = w;
        height = w * vertical / horizontal;
    }
    else
    {
        width = w * horizontal / vertical;
        height = w;
    }
    SetProjection(camera, ADevMatrix::ComputeOrthoProjection(width, height, 0.0f, 2.0f * radius * depthFactor,
                                                             leftHanded));
    return true;
}

bool AdjustLocationToSeeEnclosingSphereImp(CameraView& camera, const vec3<float>& boxMin,
                                           const vec3<float>& boxMax, float fitFactor, float depthFactor,
                                           float farToNearLimit)
{
    // The centre is worked out in double and narrowed only when it is handed to the sphere step.
    SBox3 box(vec3<double>{boxMin.x, boxMin.y, boxMin.z}, vec3<double>{boxMax.x, boxMax.y, boxMax.z});
    vec3<double> c = box.Center();
    float radius = static_cast<float>(box.Radius());
    return AdjustLocationToSeeSphereImp(
        camera, vec3<float>{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)},
        radius, fitFactor, depthFactor, farToNearLimit);
}

bool AdjustEnclosingSphereNearAndFarClippingPlanesImp(CameraView& camera, const vec3<float>& boxMin,
                                                      const vec3<float>& boxMax, float depthFactor,
                                                      float farToNearLimit)
{
    vec3<float> center{0.5f * (boxMin.x + boxMax.x), 0.5f * (boxMin.y + boxMax.y),
                       0.5f * (boxMin.z + boxMax.z)};
    vec3<float> e{boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z};
    // Half the diagonal: a box of 2 by 4 by 4 has diagonal 6 and radius 3. Squaring drops the
    // signs, so swapped corners give the same sphere here, whereas the box routine refuses them.
    float radius = 0.5f * std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    return AdjustSphereNearAndFarClippingPlanesImp(camera, center, radius, depthFactor, farToNearLimit);
}

bool AdjustSphereNearAndFarClippingPlanesImp(CameraView& camera, const vec3<float>& center, float radius,
                                             float depthFactor, float farToNearLimit)
{
    vec3<float> d = camera.Direction();
    // The box passed on is not the sphere's bounding box but the one whose diagonal is the
    // sphere's diameter along the view direction. Projected on a unit direction it reaches exactly
    // one radius to either side of the centre; the bounding box would reach up to 1.73 radii on a
    // slanted view.
    vec3<float> a{center.x - d.x * radius, center.y - d.y * radius, center.z - d.z * radius};
    vec3<float> b{center.x + d.x * radius, center.y + d.y * radius, center.z + d.z * radius};
    vec3<float> lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    vec3<float> hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return AdjustBoxNearAndFarClippingPlanesImp(camera, lo, hi, depthFactor, farToNearLimit);
}

bool AdjustBoxNearAndFarClippingPlanesImp(CameraView& camera, const vec3<float>& boxMin,
                                          const vec3<float>& boxMax, float depthFactor, float farToNearLimit)
{
    // Refuses swapped corners and NaN. A box that is flat along an axis passes.
    if (!(boxMax.x >= boxMin.x) || !(boxMax.y >= boxMin.y) || !(boxMax.z >= boxMin.z))
        return false;
    vec3<float> d = camera.Direction();
    const double lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const double hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    const float dir[3] = {d.x, d.y, d.z};
    // The far and near ends of the box measured along the view direction. On each axis the sign of
    // the direction picks the corner, so eight corners need not be tried. Looking along (0, 0, -1)
    // at z from 2 to 6, fd is -2 and nd is -6.
    float fd = 0.0f, nd = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        double farValue = dir[axis] >= 0.0f ? hi[axis] : lo[axis];
        double nearValue = dir[axis] >= 0.0f ? lo[axis] : hi[axis];
        fd += static_cast<float>(static_cast<double>(dir[axis]) * farValue);
        nd += static_cast<float>(static_cast<double>(dir[axis]) * nearValue);
    }
    vec3<float> p = camera.Position();
    // The eye on the same scale; subtracting it turns the ends into distances from the camera.
    // With the eye at z = 10 in that example ed is -10, so the box runs from 4 to 8.
    float ed = d.x * p.x + d.y * p.y + d.z * p.z;
    // A box without depth along the view would leave a range of zero to divide by, so it is padded
    // on both sides: by a tenth of the target distance, else a tenth of its distance from the eye,
    // else 0.1.
    if (fd == nd)
    {
        float s = 0.1f * camera.TargetDistance();
        if (!(s > 0.0f))
            s = 0.1f * (fd - ed);
        if (!(s > 0.0f))
            s = 0.1f;
        nd -= s;
        fd += s;
    }
    if (!(depthFactor > 0.0f))
        return false;
    // Scales the depth range about its middle, half of the change at either end. The range 4 to 8
    // with depthFactor 1.5 gives m = 1 and so 3 to 9, which is 6 long instead of 4.
    float m = (fd - nd) * (depthFactor - 1.0f) * 0.5f;
    float farDistance = fd + m - ed;
    float nearDistance = nd - m - ed;
    ADevMatrix projection = CurrentProjection(camera);
    if (camera.IsPerspective())
    {
        // The whole range lies behind the eye: the projection stays as it is, and the call still
        // counts as done.
        if (farDistance <= 0.0f)
            return true;
        // A perspective near plane must lie in front of the eye, and a large far to near ratio
        // costs depth precision. With far 9 and a limit of 1000 near becomes 0.009, also when the
        // eye is inside the box.
        if (nearDistance <= 0.0f || farDistance / nearDistance > farToNearLimit)
            nearDistance = farDistance / farToNearLimit;
        // A range under 1e-6 is not divided by; i = 0 marks it, and M33 and M43 then take the
        // fixed values 0 and -1.
        float i = farDistance - nearDistance < 1e-6f ? 0.0f : 1.0f / (farDistance - nearDistance);
        // Only the depth elements change, so field of view and aspect survive. M34 = 1 makes w the
        // view depth, and the depth after division runs from 0 at near to 1 at far. For 3 to 9,
        // M33 is 1.5 and M43 is -4.5: depth 3 gives 0, and depth 9 gives 9 / 9 = 1.
        projection.M33(i * farDistance);
        projection.M43(i == 0.0f ? -1.0f : -farDistance * nearDistance * i);
        projection.M34(1.0f);
        projection.M44(0.0f);
        SetProjection(camera, projection);
        return true;
    }
    // Orthographic depth is linear and has no division by w, so near may be zero or negative and
    // the ratio limit does not apply. For 3 to 9 depth 3 maps to 0 and depth 9 to 1.
    float i = 1.0f / (farDistance - nearDistance);
    projection.M33(i);
    projection.M43(-nearDistance * i);
    SetProjection(camera, projection);
    return true;
}

bool SetRangeImp(CameraView& camera, vec2<float> nearFar)
{
    float nearValue = nearFar.x;
    float farValue = nearFar.y;
    if (farValue <= nearValue)
        return false;
    bool perspective = camera.IsPerspective();
    // A perspective projection cannot start at or behind the eye; an orthographic one can.
    if (nearValue <= 0.0f && perspective)
        return false;
    // Builds a whole new matrix from the field of view or the extents, unlike the clipping
    // routines above, which edit the depth elements of the current one.
    if (perspective)
        SetProjection(camera,
                      ADevMatrix::ComputeFOVProjection(camera.VerticalFieldOfView(), camera.AspectRatio(),
                                                       nearValue, farValue, camera.IsLeftHanded()));
    else
        SetProjection(camera,
                      ADevMatrix::ComputeOrthoProjection(camera.HorizontalExtent(), camera.VerticalExtent(),
                                                         nearValue, farValue, camera.IsLeftHanded()));
    return true;
}

bool FitToBoxImp(CameraView& camera, const SBox3& box, bool keepAspect)
{
    if (camera.IsPerspective() || box.IsEmpty())
        return false;
    vec3<double> c = box.Center();
    // The box is in view space, so its centre and nearest z go through the view-to-world matrix,
    // which has to be read before SetView replaces the view. The eye lands in the middle of the
    // near face: x -2 to 6, y 0 to 4, z 10 to 30 gives the target (2, 2, 10), and the clip range
    // then runs from 0 to the depth, 20.
    vec3<float> target{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(box.mMin.z)};
    vec3<float> eye = camera.WorldMatrix().TransformPoint(target);
    SetView(camera, eye);
    float width = static_cast<float>(box.LengthByAxis(0));
    float height = static_cast<float>(box.LengthByAxis(1));
    float depth = static_cast<float>(box.LengthByAxis(2));
    if (keepAspect)
    {
        float a = camera.AspectRatio();
        // Grows the side that is too short and never shrinks the other, so the box stays fully
        // visible. A box of 8 by 4 becomes 8 by 8 at aspect 1 and 16 by 4 at aspect 4.
        if (width / height > a)
            height = width / a;
        else
            width = a * height;
    }
    SetProjection(camera,
                  ADevMatrix::ComputeOrthoProjection(width, height, 0.0f, depth, camera.IsLeftHanded()));
    return true;
}

bool FitNearFarToBoxImp(CameraView& camera, const SBox3& box, bool keepFar)
{
    if (box.IsEmpty())
        return false;
    float minZ = static_cast<float>(box.mMin.z);
    // Near and far are moved outward by one float step, so that a face lying exactly on the end of
    // the box is not clipped; it also gives a flat box a range that is not empty. The box's z
    // values are taken as view distances.
    float nearValue = minZ - ViewHelper::FloatStep(minZ);
    // In perspective, near does not go below the current near clip, which keeps it in front of the
    // eye when the box reaches behind the camera.
    if (camera.IsPerspective() && nearValue <= camera.NearClip())
        nearValue = camera.NearClip();
    float farValue;
    if (keepFar)
    {
        farValue = camera.FarClip();
    }
    else
    {
        float maxZ = static_cast<float>(box.mMax.z);
        farValue = maxZ + ViewHelper::FloatStep(maxZ);
    }
    // Happens when the box ends before the near plane: with a near clip of 1 and z from -5 to 0.5,
    // near is 1 and far about 0.5. The camera stays unchanged.
    if (!(nearValue < farValue))
        return false;
    return SetRangeImp(camera, vec2<float>{nearValue, farValue});
}

Devices::ARenderCamera* DeviceCamera(Devices::IRenderCamera& camera)
{
    // GetInterface answers an untyped pointer, so the cast is valid only for the type whose id was
    // asked for.
    return static_cast<Devices::ARenderCamera*>(camera.GetInterface(Devices::ARenderCamera::InterfaceID()));
}
} // namespace

// Expects a parameter named camera and declares device and view for the call to use. It ends in a
// return, so it has to be the last statement of a function that answers bool.
#define VYX_WITH_CAMERA(call)                                                                                \
    Devices::ARenderCamera* device = DeviceCamera(camera);                                                   \
    if (!device)                                                                                             \
        return false;                                                                                        \
    CameraView view(*device);                                                                                \
    return call

void ViewHelper::FlipHandedness(Devices::IRenderCamera& camera)
{
    // Written out because the macro returns a value and this function has none.
    if (Devices::ARenderCamera* device = DeviceCamera(camera))
    {
        CameraView view(*device);
        FlipHandednessImp(view);
    }
}

bool ViewHelper::AdjustLocationToSeeSphere(Devices::IRenderCamera& camera, const vec3<float>& center,
                                           float radius, float fitFactor, float depthFactor,
                                           float farToNearLimit)
{
    VYX_WITH_CAMERA(
        AdjustLocationToSeeSphereImp(view, center, radius, fitFactor, depthFactor, farToNearLimit));
}

bool ViewHelper::AdjustLocationToSeeEnclosingSphere(Devices::IRenderCamera& camera, const vec3<float>& boxMin,
                                                    const vec3<float>& boxMax, float fitFactor,
                                                    float depthFactor, float farToNearLimit)
{
    VYX_WITH_CAMERA(
        AdjustLocationToSeeEnclosingSphereImp(view, boxMin, boxMax, fitFactor, depthFactor, farToNearLimit));
}

bool ViewHelper::AdjustSphereNearAndFarClippingPlanes(Devices::IRenderCamera& camera,
                                                      const vec3<float>& center, float radius,
                                                      float depthFactor, float farToNearLimit)
{
    VYX_WITH_CAMERA(
        AdjustSphereNearAndFarClippingPlanesImp(view, center, radius, depthFactor, farToNearLimit));
}

bool ViewHelper::AdjustEnclosingSphereNearAndFarClippingPlanes(Devices::IRenderCamera& camera,
                                                               const vec3<float>& boxMin,
                                                               const vec3<float>& boxMax, float depthFactor,
                                                               float farToNearLimit)
{
    VYX_WITH_CAMERA(
        AdjustEnclosingSphereNearAndFarClippingPlanesImp(view, boxMin, boxMax, depthFactor, farToNearLimit));
}

bool ViewHelper::AdjustBoxNearAndFarClippingPlanes(Devices::IRenderCamera& camera, const vec3<float>& boxMin,
                                                   const vec3<float>& boxMax, float depthFactor,
                                                   float farToNearLimit)
{
    VYX_WITH_CAMERA(AdjustBoxNearAndFarClippingPlanesImp(view, boxMin, boxMax, depthFactor, farToNearLimit));
}

bool ViewHelper::SetRange(Devices::IRenderCamera& camera, vec2<float> nearFar)
{
    VYX_WITH_CAMERA(SetRangeImp(view, nearFar));
}

bool ViewHelper::FitToBox(Devices::IRenderCamera& camera, const SBox3& box, bool keepAspect)
{
    VYX_WITH_CAMERA(FitToBoxImp(view, box, keepAspect));
}

bool ViewHelper::FitNearFarToBox(Devices::IRenderCamera& camera, const SBox3& box, bool keepFar)
{
    VYX_WITH_CAMERA(FitNearFarToBoxImp(view, box, keepFar));
}
#undef VYX_WITH_CAMERA

void ViewHelper::RetrieveUnitPerPixelMatrices(mat4<float>& first, mat4<float>& second, float width,
                                              float height, Devices::AVirtualDevice&)
{
    // Maps pixels, with y running down, to clip space, with y running up; the last four values are
    // the offsets. At 800 by 600, (0, 0) goes to (-1, 1), (400, 300) to (0, 0) and (800, 600) to
    // (1, -1). Depth goes from -1..1 to 0..1. Width and height must not be zero, as both are
    // divided by.
    const float values[16] = {2.0f / width, 0.0f, 0.0f, 0.0f, 0.0f,  -2.0f / height, 0.0f, 0.0f,
                              0.0f,         0.0f, 0.5f, 0.0f, -1.0f, 1.0f,           0.5f, 1.0f};
    for (int i = 0; i < 16; ++i)
        first.flat(i) = values[i];
    second = identity();
}
} // namespace Utilities
} // namespace Vyx
