/*
 * Answers interface queries for the selection regions, computes their window boxes, tests points
 * against a pick position and maintains the per-node record NodeState. An interface query climbs
 * from the concrete class through its bases until an id matches. Initialize gives a 2D region its
 * view-projection matrix, its near and far clips and, where needed, a window size; the conversions
 * between normalized and window points in PointRegion depend on a positive size. NodeState divides
 * its copying between Reset and the copy operations, while Clear empties a record for reuse.
 */
#include <algorithm>
#include <cmath>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/RegionMath.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/selection/SphereRegion.h"

namespace Vyx::Devices
{
using Vyx::Objects::Intern;
using Vyx::Objects::UString;

UString* ISelectionRegion::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Devices.ISelectionRegion");
    return id;
}
void* ISelectionRegion::GetInterface(UString* id)
{
    // Ids are compared by address, so a query has to use a pointer obtained through Intern;
    // another UString with equal text would not match. The result is this level's own pointer as
    // void*, to be cast back to the class whose id was asked for.
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}
UString* ISelectionRegion::ClassName()
{
    return InterfaceID();
}

void ISelectionRegion::Initialize(ADrawContext&, const SelectionContext&) {}

UString* ISelectionRegion2D::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Devices.ISelectionRegion2D");
    return id;
}
void* ISelectionRegion2D::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ISelectionRegion::GetInterface(id);
}
void ISelectionRegion2D::Initialize(ADrawContext& dc, const SelectionContext& sc)
{
    mViewProj = dc.ViewProjMatrix();
    mNearFar = sc.NearFarClips();
    // A size with both sides positive is kept; otherwise both sides are replaced together. A
    // window of 800 x 0 on a 1024 x 768 viewport becomes 1024 x 768, so the 800 is dropped too.
    if (mWindow.x <= 0.0f || mWindow.y <= 0.0f)
    {
        const vec2<int> size = dc.ViewportSize();
        mWindow = {static_cast<float>(size.x), static_cast<float>(size.y)};
    }
}
vec2<float> ISelectionRegion2D::InverseWindowSize() const
{
    // An axis without a size yields 0 instead of a division by zero: 800 x 0 gives {0.00125, 0}.
    return {mWindow.x > 0.0f ? 1.0f / mWindow.x : 0.0f, mWindow.y > 0.0f ? 1.0f / mWindow.y : 0.0f};
}

UString* ISelectionRegion3D::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Devices.ISelectionRegion3D");
    return id;
}
void* ISelectionRegion3D::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ISelectionRegion::GetInterface(id);
}
Vyx::Objects::SharedMatrix* ISelectionRegion3D::WorldMatrix() const
{
    // An unset matrix stands for identity, which spares callers a separate case for regions given
    // directly in world space.
    Vyx::Objects::SharedMatrix* m = mWorld.Get();
    return m ? m : Vyx::Objects::SharedMatrix::Identity();
}

// Base has to name the direct base class, because a query that does not match continues there.
// SphereRegion passes ISelectionRegion, so asking a sphere for ISelectionRegion3D finds no match
// on its way up.
#define VYX_REGION_IDENTITY(Class, Base, Text)                                                               \
    UString* Class::InterfaceID()                                                                            \
    {                                                                                                        \
        static UString* const id = Intern(Text);                                                             \
        return id;                                                                                           \
    }                                                                                                        \
    void* Class::GetInterface(UString* id)                                                                   \
    {                                                                                                        \
        if (id && id == InterfaceID())                                                                       \
            return this;                                                                                     \
        return Base::GetInterface(id);                                                                       \
    }                                                                                                        \
    UString* Class::ClassName()                                                                              \
    {                                                                                                        \
        return InterfaceID();                                                                                \
    }

VYX_REGION_IDENTITY(PointRegion, ISelectionRegion2D, u"Vyx.Devices.PointRegion")
VYX_REGION_IDENTITY(RectangleRegion, ISelectionRegion2D, u"Vyx.Devices.RectangleRegion")
VYX_REGION_IDENTITY(PolygonRegion, ISelectionRegion2D, u"Vyx.Devices.PolygonRegion")
VYX_REGION_IDENTITY(LassoRegion, ISelectionRegion2D, u"Vyx.Devices.LassoRegion")
VYX_REGION_IDENTITY(CircleRegion, ISelectionRegion2D, u"Vyx.Devices.CircleRegion")
VYX_REGION_IDENTITY(CubeRegion, ISelectionRegion3D, u"Vyx.Devices.CubeRegion")
VYX_REGION_IDENTITY(SphereRegion, ISelectionRegion, u"Vyx.Devices.SphereRegion")
VYX_REGION_IDENTITY(CylinderRegion, ISelectionRegion3D, u"Vyx.Devices.CylinderRegion")
#undef VYX_REGION_IDENTITY

namespace
{
// The box of a list of window points ((0, 0) twice for none).
void PointsBox(const Point2DList& points, vec2<float>& min, vec2<float>& max)
{
    // Reading points[0] below needs at least one point.
    if (points.empty())
    {
        min = max = {0.0f, 0.0f};
        return;
    }
    // Seeding with the first point keeps the origin out of the box: (5, 7) and (9, 3) give (5, 3)
    // to (9, 7), whereas a start at zero would pull min down to (0, 0).
    min = max = points[0];
    for (const vec2<float>& p : points)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
}
} // namespace

void RectangleRegion::BoundingBox(vec2<float>& min, vec2<float>& max) const
{
    // The two corners may be stored in any order, as after a drag up or to the left: (50, 40) and
    // (10, 90) give min (10, 40) and max (50, 90).
    min = {std::min(mMin.x, mMax.x), std::min(mMin.y, mMax.y)};
    max = {std::max(mMin.x, mMax.x), std::max(mMin.y, mMax.y)};
}
void PolygonRegion::BoundingBox(vec2<float>& min, vec2<float>& max) const
{
    PointsBox(mPoints, min, max);
}
void LassoRegion::BoundingBox(vec2<float>& min, vec2<float>& max) const
{
    PointsBox(mVertices, min, max);
}
void CircleRegion::BoundingBox(vec2<float>& min, vec2<float>& max) const
{
    // Min stays at or below max as long as the radius is not negative.
    min = {mCenter.x - mRadius, mCenter.y - mRadius};
    max = {mCenter.x + mRadius, mCenter.y + mRadius};
}

vec2<float> PointRegion::WindowPoint() const
{
    const vec2<float> w = WindowSize();
    // Normalized coordinates run from -1 to 1 with y up, window coordinates from the top left with
    // y down, hence the flipped sign for y. In an 800 x 600 window (0.5, 0.5) becomes (600, 150).
    return {(mPoint.x + 1.0f) * 0.5f * w.x, (1.0f - mPoint.y) * 0.5f * w.y};
}
void PointRegion::WindowPoint(const vec2<float>& p)
{
    const vec2<float> w = WindowSize();
    // Exact inverse of the getter: (600, 150) in 800 x 600 returns to (0.5, 0.5). Without a
    // positive size on both axes the old point stays, so the window size must be known before this
    // call.
    if (w.x > 0.0f && w.y > 0.0f)
        mPoint = {2.0f * p.x / w.x - 1.0f, 1.0f - 2.0f * p.y / w.y};
}
void PointRegion::BoundingBox(vec2<float>& min, vec2<float>& max) const
{
    min = max = WindowPoint();
}

Vyx::Objects::Ray<float> PointRegion::GetRay(const ADrawContext& dc) const
{
    const Vyx::Objects::ADevMatrix& inverse = dc.ViewProjInverse();
    // The same x and y are taken back to world space at depth 0 and at depth 1. The ray starts at
    // the first and is given the whole difference as its direction, which is not a unit vector.
    vec4<float> n = RegionMath::Project(inverse, vec3<float>{mPoint.x, mPoint.y, 0.0f});
    vec4<float> f = RegionMath::Project(inverse, vec3<float>{mPoint.x, mPoint.y, 1.0f});
    return Vyx::Objects::Ray<float>(vec3<float>{n.x, n.y, n.z}, vec3<float>{f.x - n.x, f.y - n.y, f.z - n.z});
}

bool PointRegion::IntersectPoint(const vec3<float>& p, const ADrawContext& dc, const SelectionContext& sc,
                                 vec3<float>& projected, float limit) const
{
    // Matrix and viewport come from dc, not from the values Initialize stored. The projected point
    // is written before the tests, so the caller receives it even when the result is false.
    vec4<float> q = RegionMath::Project(dc.ViewProjMatrix(), p);
    projected = {q.x, q.y, q.z};
    const vec2<int> size = dc.ViewportSize();
    // The aperture in normalized units per axis (2 units span the viewport).
    const float ax = size.x > 0 ? 2.0f * mAperture / float(size.x) : 0.0f;
    // An aperture of 4 on a viewport 800 wide and 600 high gives 0.01 and about 0.0133, which is 4
    // pixels to either side on both axes. An empty viewport leaves a tolerance of 0, which only an
    // exact match passes.
    const float ay = size.y > 0 ? 2.0f * mAperture / float(size.y) : 0.0f;
    // The aperture is a rectangle tested per axis, so a point near its corner passes although it
    // lies farther away than the aperture itself.
    if (std::fabs(q.x - mPoint.x) > ax || std::fabs(q.y - mPoint.y) > ay)
        return false;
    const vec2<float> window = sc.NearFarClips();
    // All bounds are inclusive, so a point exactly at the limit still counts as a hit. The limit
    // is passed by value; narrowing it after a hit is left to the caller.
    return q.z >= window.x && q.z <= window.y && q.z <= limit;
}

NodeState::NodeState(const NodeState& other) : mLines0(other.mLines0), mLines1(other.mLines1)
{
    // Reset does not touch the line lists, which is why the initializers copy them. The copy takes
    // over neither mVertices, mComponents and mTransform nor mProjected.
    Reset(other);
}

NodeState& NodeState::operator=(const NodeState& other)
{
    if (this != &other)
    {
        Reset(other);
        mLines0 = other.mLines0;
        mLines1 = other.mLines1;
    }
    return *this;
}

NodeState::~NodeState() = default;

UString* NodeState::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Devices.NodeState");
    return id;
}

void NodeState::Path(Vyx::Objects::ARefCounted* path, Vyx::Objects::SharedMatrix* matrix)
{
    mPath = path;
    mWorldMatrix = matrix;
}

namespace
{
// A traversal resets and clears a record for every node it visits, and most
// of the time the holder already holds what it is given (often nothing):
// only a change takes and drops references.
template <class T> void AssignIfChanged(Vyx::Objects::AutoPtr<T>& holder, T* value)
{
    if (holder.Get() != value)
        holder = value;
}
} // namespace

// Overwrites the flags, hit, path, world matrix, level and instance but leaves the line lists,
// vertex data, transform and projected points as they are; Clear is what empties those.
void NodeState::Reset(const NodeState& other)
{
    mFlags = other.mFlags;
    mHitNode = other.mHitNode;
    AssignIfChanged(mPath, other.mPath.Get());
    AssignIfChanged(mWorldMatrix, other.mWorldMatrix.Get());
    mLevel = other.mLevel;
    mInstance = other.mInstance;
    mHitID = other.mHitID;
}

void NodeState::Clear()
{
    mFlags = 0;
    mHitNode = nullptr;
    // A bare nullptr has its own type, from which the template cannot deduce T, so the cast
    // supplies it.
    AssignIfChanged(mPath, static_cast<Vyx::Objects::ARefCounted*>(nullptr));
    AssignIfChanged(mWorldMatrix, static_cast<Vyx::Objects::SharedMatrix*>(nullptr));
    mLines0.Clear();
    mLines1.Clear();
    mLevel = eLevelObject;
    mInstance = -1;
    mHitID = nullptr;
    mVertices = nullptr;
    mComponents = 3;
    AssignIfChanged(mTransform, static_cast<Vyx::Objects::SharedMatrix*>(nullptr));
    mProjected.clear();
}

} // namespace Vyx::Devices
