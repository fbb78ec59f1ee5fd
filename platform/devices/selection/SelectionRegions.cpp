#include <cmath>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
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
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}
UString* ISelectionRegion::ClassName()
{
    return InterfaceID();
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
    Vyx::Objects::SharedMatrix* m = mWorld.Get();
    return m ? m : Vyx::Objects::SharedMatrix::Identity();
}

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

VYX_REGION_IDENTITY(PointRegion, ISelectionRegion, u"Vyx.Devices.PointRegion")
VYX_REGION_IDENTITY(CubeRegion, ISelectionRegion3D, u"Vyx.Devices.CubeRegion")
VYX_REGION_IDENTITY(SphereRegion, ISelectionRegion, u"Vyx.Devices.SphereRegion")
VYX_REGION_IDENTITY(CylinderRegion, ISelectionRegion3D, u"Vyx.Devices.CylinderRegion")
#undef VYX_REGION_IDENTITY

namespace
{
// p times a matrix with the perspective divide (w = 0 leaves x, y, z).
vec4<float> Project(const Vyx::Objects::ADevMatrix& m, const vec3<float>& p)
{
    vec4<float> r;
    r.x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    r.y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    r.z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
    r.w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    if (r.w != 0.0f)
    {
        r.x /= r.w;
        r.y /= r.w;
        r.z /= r.w;
    }
    return r;
}
} // namespace

Vyx::Objects::Ray<float> PointRegion::GetRay(const ADrawContext& dc) const
{
    const Vyx::Objects::ADevMatrix& inverse = dc.ViewProjInverse();
    vec4<float> n = Project(inverse, vec3<float>{mPoint.x, mPoint.y, 0.0f});
    vec4<float> f = Project(inverse, vec3<float>{mPoint.x, mPoint.y, 1.0f});
    return Vyx::Objects::Ray<float>(vec3<float>{n.x, n.y, n.z}, vec3<float>{f.x - n.x, f.y - n.y, f.z - n.z});
}

bool PointRegion::IntersectPoint(const vec3<float>& p, const ADrawContext& dc, const SelectionContext& sc,
                                 vec3<float>& projected, float limit) const
{
    vec4<float> q = Project(dc.ViewProjMatrix(), p);
    projected = {q.x, q.y, q.z};
    const vec2<int> size = dc.ViewportSize();
    // The aperture in normalized units per axis (2 units span the viewport).
    const float ax = size.x > 0 ? 2.0f * mAperture / float(size.x) : 0.0f;
    const float ay = size.y > 0 ? 2.0f * mAperture / float(size.y) : 0.0f;
    if (std::fabs(q.x - mPoint.x) > ax || std::fabs(q.y - mPoint.y) > ay)
        return false;
    const vec2<float> window = sc.NearFarClips();
    return q.z >= window.x && q.z <= window.y && q.z <= limit;
}

NodeState::NodeState(const NodeState& other) : mLines0(other.mLines0), mLines1(other.mLines1)
{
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

void NodeState::Reset(const NodeState& other)
{
    mFlags = other.mFlags;
    mHitNode = other.mHitNode;
    mPath = other.mPath.Get();
    mWorldMatrix = other.mWorldMatrix.Get();
    mLevel = other.mLevel;
    mInstance = other.mInstance;
    mHitID = other.mHitID;
}

void NodeState::Clear()
{
    mFlags = 0;
    mHitNode = nullptr;
    mPath = nullptr;
    mWorldMatrix = nullptr;
    mLines0.Clear();
    mLines1.Clear();
    mLevel = 1;
    mInstance = -1;
    mHitID = nullptr;
}

} // namespace Vyx::Devices
