/*
 * Holds a view and a projection matrix by reference and works out from them, on request, the eye,
 * axes, fields of view, clip distances, shadow split depths and slice boxes. The constructors, the
 * destructor and CopyView change the two pointers through the setters, which keeps the reference
 * counts paired. Activate hands both matrices to a draw context, which derives its own products
 * from them. A null matrix reads as the identity.
 */
#include "platform/devices/cameras/RenderCamera.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderCamera::InterfaceID()
{
    // Interned on the first call and kept. GetInterface compares identifiers by address, so equal
    // text has to come from Intern to match.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderCamera");
    return id;
}

void* IRenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

ARenderCamera::ARenderCamera()
{
    ViewMatrix(Vyx::Objects::SharedMatrix::Identity());
    ProjectionMatrix(Vyx::Objects::SharedMatrix::Identity());
}

ARenderCamera::ARenderCamera(Vyx::Objects::SharedMatrix* view, Vyx::Objects::SharedMatrix* projection)
{
    ViewMatrix(view);
    ProjectionMatrix(projection);
}

// The report flag is not copied: the new camera starts with it clear, though it shares both
// matrices with the other one.
ARenderCamera::ARenderCamera(const ARenderCamera& other)
    : IRenderCamera(), Vyx::Objects::IClone(), mTargetDistance(other.mTargetDistance)
{
    ViewMatrix(other.mView);
    ProjectionMatrix(other.mProj);
}

// Setting null drops the reference held on each matrix.
ARenderCamera::~ARenderCamera()
{
    ViewMatrix(nullptr);
    ProjectionMatrix(nullptr);
}

Vyx::Objects::UString* ARenderCamera::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderCamera");
    return id;
}

// Tries its own identifier, then those of its bases. The void pointer must be cast back to exactly
// the type asked for, because a class with several bases can have a different address for each.
void* ARenderCamera::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderCamera::GetInterface(id);
}

Vyx::Objects::UString* ARenderCamera::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* ARenderCamera::Clone()
{
    return new ARenderCamera(*this);
}

void ARenderCamera::ViewMatrix(Vyx::Objects::SharedMatrix* view)
{
    // The new reference is taken before the old one is dropped, so setting the matrix already held
    // cannot destroy it in between.
    if (view)
        view->AddRef();
    Vyx::Objects::SharedMatrix* old = mView;
    mView = view;
    // A new matrix has not been checked yet, so the next Activate tests both again.
    mNonFiniteReported.store(false, std::memory_order_relaxed);
    if (old)
        old->ReleaseRef();
}

void ARenderCamera::ProjectionMatrix(Vyx::Objects::SharedMatrix* projection)
{
    if (projection)
        projection->AddRef();
    Vyx::Objects::SharedMatrix* old = mProj;
    mProj = projection;
    mNonFiniteReported.store(false, std::memory_order_relaxed);
    if (old)
        old->ReleaseRef();
}

const Vyx::Objects::ADevMatrix& ARenderCamera::View() const
{
    return (mView ? mView : Vyx::Objects::SharedMatrix::Identity())->Matrix();
}

const Vyx::Objects::ADevMatrix& ARenderCamera::Projection() const
{
    return (mProj ? mProj : Vyx::Objects::SharedMatrix::Identity())->Matrix();
}

namespace
{
// Whether the matrix was the one reported last: a stage that copies the
// host's camera for each run activates the same matrix in a new camera.
bool ReportedBefore(const void* matrix)
{
    static std::mutex lock;
    static const void* last = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    const bool before = matrix == last;
    last = matrix;
    return before;
}
} // namespace

void ARenderCamera::Activate(ADrawContext& context) const
{
    // Finite matrices are tested on each activation; once a bad one is found, the flag skips the
    // test until a setter clears it.
    if (!mNonFiniteReported.load(std::memory_order_relaxed))
    {
        const bool view = View().IsFinite(), projection = Projection().IsFinite();
        // The exchange lets one of several concurrent calls go on to report. ReportedBefore comes
        // last because it also records the matrix: a clone holding the same bad view passes the
        // exchange with its own flag but finds the address there and stays silent. When both
        // matrices are bad, the view is the one named.
        if ((!view || !projection) && !mNonFiniteReported.exchange(true) &&
            !ReportedBefore(!view ? static_cast<const void*>(mView) : mProj))
        {
            char where[96];
            std::snprintf(where, sizeof where, "%s of the camera %p",
                          !view ? "the view matrix" : "the projection", static_cast<const void*>(this));
            Sys::Error("A camera's view is not finite: nothing is drawn, hit or outlined through it.", where);
        }
    }
    // The matrices are passed on even when they are not finite; the check above only reports.
    context.ViewMatrix(mView);
    context.ProjMatrix(mProj);
}

bool ARenderCamera::IsPerspective() const
{
    // With row vectors this element carries view z into the projected w. Zero means no division by
    // depth, hence an orthographic projection.
    return Projection()(2, 3) != 0.0f;
}

vec3<float> ARenderCamera::Position() const
{
    // The inverse view maps view space to world space, so its last row is where the view origin,
    // the eye, lands. Rows 0, 1 and 2 are likewise the right, up and forward axes used below. Each
    // call inverts the matrix anew.
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(3, 0), inv(3, 1), inv(3, 2)};
}

vec3<float> ARenderCamera::Direction() const
{
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(2, 0), inv(2, 1), inv(2, 2)};
}

vec3<float> ARenderCamera::Up() const
{
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(1, 0), inv(1, 1), inv(1, 2)};
}

vec3<float> ARenderCamera::Right() const
{
    const Vyx::Objects::ADevMatrix inv = Vyx::Objects::ADevMatrix::Invert(View());
    return {inv(0, 0), inv(0, 1), inv(0, 2)};
}

float ARenderCamera::AspectRatio() const
{
    // x' = x P11, y' = y P22: the view volume is 1 / P11 wide for 1 / P22 high.
    const float p11 = Projection()(0, 0), p22 = Projection()(1, 1);
    // With P11 = 1 and P22 = 2 the volume is twice as wide as high, giving 2. A zero P11 gives 0
    // instead of a division by zero.
    return p11 != 0.0f ? p22 / p11 : 0.0f;
}

float ARenderCamera::VerticalFieldOfView() const
{
    const float p22 = Projection()(1, 1);
    // Half the height at distance 1 is 1 / P22, the tangent of half the angle: P22 = 1 gives 2
    // atan(1), about 1.571 radians or 90 degrees.
    return IsPerspective() && p22 != 0.0f ? 2.0f * std::atan(1.0f / p22) : 0.0f;
}

float ARenderCamera::HorizontalFieldOfView() const
{
    const float p11 = Projection()(0, 0);
    return IsPerspective() && p11 != 0.0f ? 2.0f * std::atan(1.0f / p11) : 0.0f;
}

float ARenderCamera::HorizontalExtent() const
{
    // Projected x runs from -1 to 1, a span of 2, so P11 = 0.5 means a volume 4 units wide.
    const float p11 = Projection()(0, 0);
    return p11 != 0.0f ? 2.0f / p11 : 0.0f;
}

float ARenderCamera::VerticalExtent() const
{
    const float p22 = Projection()(1, 1);
    return p22 != 0.0f ? 2.0f / p22 : 0.0f;
}

void ARenderCamera::CopyView(const ARenderCamera& other)
{
    // Copying a camera onto itself leaves it as it is, including its report flag.
    if (&other == this)
        return;
    ViewMatrix(other.mView);
    ProjectionMatrix(other.mProj);
    mTargetDistance = other.mTargetDistance;
}

float ARenderCamera::NearClip() const
{
    return Vyx::Utilities::TransformHelper::GetNearFarFromProjection(Projection()).x;
}

float ARenderCamera::FarClip() const
{
    return Vyx::Utilities::TransformHelper::GetNearFarFromProjection(Projection()).y;
}

bool ARenderCamera::ComputeSplitLocations(int count, float* splits) const
{
    if (count < 2 || !splits)
        return false;
    const float n = NearClip(), f = FarClip();
    // The logarithmic term n (f / n)^t is defined only for n > 0 (and is what
    // makes perspective slices even in screen space); without it the split is
    // uniform.
    const float lambda = IsPerspective() && n > 0.0f && f > 0.0f ? 0.5f : 0.0f;
    const int slices = count - 1;
    // Both ends are stored directly rather than computed, so they match the clip distances without
    // rounding from pow.
    splits[0] = n;
    for (int i = 1; i < slices; ++i)
    {
        const float t = float(i) / float(slices);
        const float uniform = n + (f - n) * t;
        const float logarithmic = lambda > 0.0f ? n * std::pow(f / n, t) : uniform;
        // For count 4, near 1 and far 1000, the first inner split has t = 1/3: uniform 334,
        // logarithmic 10, result 172. The second has 667 and 100, result 383.5.
        splits[i] = uniform + lambda * (logarithmic - uniform);
    }
    splits[slices] = f;
    return true;
}

Vyx::Objects::SBox3 ARenderCamera::ComputeBoundingBox(const Vyx::Objects::SharedMatrix* view, float fromDepth,
                                                      float toDepth) const
{
    using Vyx::Objects::ADevMatrix;
    Vyx::Objects::SBox3 box;
    ADevMatrix inverseProjection(Projection());
    ADevMatrix toWorld(View());
    // A singular projection or view leaves no way back to world space, so the box is returned
    // before any point is included.
    if (!inverseProjection.Invert() || !toWorld.Invert())
        return box;
    // Near (depth 0) and far (depth 1) corners of the volume in view space.
    auto unproject = [&](float x, float y, float z, vec3<double>& out)
    {
        const float in[4] = {x, y, z, 1.0f};
        double r[4];
        for (int c = 0; c < 4; ++c)
        {
            r[c] = 0.0;
            for (int k = 0; k < 4; ++k)
                r[c] += double(in[k]) * double(inverseProjection(k, c));
        }
        // A zero w is a point at infinity with no view-space position; the caller then gives up on
        // the whole box.
        if (r[3] == 0.0)
            return false;
        out = {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
        return true;
    };
    const ADevMatrix& target = (view ? view : Vyx::Objects::SharedMatrix::Identity())->Matrix();
    // Points go from this camera's view space to world space and on to the target view. Row
    // vectors apply the left factor first, so the order matters.
    const ADevMatrix toTarget = ADevMatrix::Multiply(toWorld, target);
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of the corner picks x and bit 1 picks y: corner 2 is (-1, 1).
        const float x = corner & 1 ? 1.0f : -1.0f, y = corner & 2 ? 1.0f : -1.0f;
        vec3<double> a, b;
        if (!unproject(x, y, 0.0f, a) || !unproject(x, y, 1.0f, b))
            return Vyx::Objects::SBox3();
        const double length = b.z - a.z;
        for (float depth : {fromDepth, toDepth})
        {
            // Along the edge from the near corner to the far one, to the depth.
            const double t = length != 0.0 ? (double(depth) - a.z) / length : 0.0;
            const vec3<double> p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
            box.IncludePoint(toTarget.TransformPoint(p));
        }
    }
    return box;
}

} // namespace Vyx::Devices
