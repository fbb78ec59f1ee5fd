#pragma once

#include <string>
#include <utility>
#include <vector>

#include "primitives/surfaces/cones/ConeNode.h"
#include "primitives/surfaces/cones/CylinderNode.h"
#include "primitives/surfaces/curved/DiskNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "primitives/surfaces/curved/TorusNode.h"
#include "primitives/surfaces/freeform/BSplineSurfaceNode.h"
#include "primitives/surfaces/freeform/BezierSurfaceNode.h"
#include "primitives/surfaces/freeform/NurbsSurfaceNode.h"
#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "primitives/surfaces/solids/BoxNode.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace SurfaceTests
{
using namespace CurveTests;

// The control points of a gently curved n x n patch over [-2, 2] x [-2, 2].
template <class T> std::vector<vec3<T>> Patch(int n)
{
    std::vector<vec3<T>> points;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const T x = T(-2 + 4.0 * i / (n - 1)), y = T(-2 + 4.0 * j / (n - 1));
            points.push_back({x, y, T(0.25) * (x * x - y * y) / T(4)});
        }
    return points;
}

// One node of every surface and solid class, in one precision, built around
// the origin; the caller holds one reference on each.
template <class T> std::vector<std::pair<std::string, APrimitiveNode*>> EverySurfaceNode()
{
    using namespace Objects;
    std::vector<std::pair<std::string, APrimitiveNode*>> nodes;
    auto add = [&](const char* what, APrimitiveNode* n)
    {
        n->AddRef();
        nodes.emplace_back(what, n);
    };
    add("box", new BoxNode<T>(new Box<T>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4)));
    add("plane", new PlaneNode<T>(new XPlane<T>(vec3<T>{0, 0, 1}, T(0))));
    auto* bounded = new BoundedPlane<T>({-1, -1, 0}, {2, 0, 0}, {0, 2, 0});
    bounded->SamplingCountU(10);
    bounded->SamplingCountV(10);
    add("bounded plane", new BoundedPlaneNode<T>(bounded));
    add("sphere", new SphereNode<T>(new Sphere<T>({0, 0, 0}, 2)));
    add("torus", new TorusNode<T>(new Torus<T>({0, 0, 0}, 3, 1, {0, 0, 1})));
    add("disk", new DiskNode<T>(new Disk<T>({0, 0, 0}, 2, {0, 0, 1})));
    add("cone", new ConeNode<T>(new Cone<T>({0, 0, 0}, {0, 0, 1}, 3, 1)));
    add("cylinder", new CylinderNode<T>(new Cylinder<T>({0, 0, 0}, {0, 0, 1}, 3, 1)));
    add("NURBS",
        new NurbsSurfaceNode<T>(new NurbsSurface<T>(3, 3, 6, 6, Patch<T>(6), std::vector<T>(36, T(1)))));
    add("Bezier", new BezierSurfaceNode<T>(new BezierSurface<T>(4, 4, Patch<T>(4))));
    add("B-spline", new BSplineSurfaceNode<T>(new BSplineSurface<T>(2, 2, 5, 5, Patch<T>(5))));
    return nodes;
}

inline void ReleaseAll(std::vector<std::pair<std::string, APrimitiveNode*>>& nodes)
{
    for (auto& n : nodes)
        n.second->ReleaseRef();
    nodes.clear();
}
} // namespace SurfaceTests

#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/SphereRegion.h"

namespace SurfaceTests
{
// A region that reports a type code of any kind and is none of them.
class ClaimedRegion : public Devices::ISelectionRegion
{
public:
    explicit ClaimedRegion(int code) : mCode(code) {}
    int RegionType() const override { return mCode; }

private:
    int mCode;
};

// A region of each volume kind, in world space.
inline Devices::ISelectionRegion* SphereAt(float x, float y, float z, float r)
{
    return new Devices::SphereRegion({x, y, z}, r);
}
inline Devices::ISelectionRegion* CubeFrom(const vec3<float>& lo, const vec3<float>& hi,
                                           Objects::SharedMatrix* matrix = nullptr)
{
    auto* cube = new Devices::CubeRegion(lo, hi);
    if (matrix)
        cube->WorldMatrix(matrix);
    return cube;
}
inline Devices::ISelectionRegion* CylinderOf(float radius, float height,
                                             Objects::SharedMatrix* matrix = nullptr)
{
    auto* cylinder = new Devices::CylinderRegion(radius, height);
    if (matrix)
        cylinder->WorldMatrix(matrix);
    return cylinder;
}

inline Objects::SharedMatrix* Translated(float x, float y, float z)
{
    auto* m = new Objects::SharedMatrix();
    m->Matrix().M41(x);
    m->Matrix().M42(y);
    m->Matrix().M43(z);
    return m;
}
// A quarter turn about z, then a translation.
inline Objects::SharedMatrix* TurnedAndMoved(float x, float y, float z)
{
    auto* m = new Objects::SharedMatrix();
    m->Matrix().M11(0);
    m->Matrix().M12(1);
    m->Matrix().M21(-1);
    m->Matrix().M22(0);
    m->Matrix().M41(x);
    m->Matrix().M42(y);
    m->Matrix().M43(z);
    return m;
}
inline Objects::SharedMatrix* Sheared()
{
    auto* m = new Objects::SharedMatrix();
    m->Matrix().M21(0.5f);
    return m;
}

// A region test of a table: the selection mode, the region (the test takes
// it) and the answer.
struct RegionCase
{
    const char* what;
    int mode;
    Devices::ISelectionRegion* region;
    Devices::ENodeSelectionResult expected;
};
inline void ExpectRegionCases(PickRig& rig, APrimitiveNode* node, Objects::SharedMatrix* matrix,
                              const std::vector<RegionCase>& cases)
{
    for (const RegionCase& c : cases)
    {
        rig.sc.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        EXPECT_EQ(rig.Test(node, c.region, matrix), c.expected) << c.what;
    }
    rig.sc.mode = Devices::eSelectCrossing;
}

// The world z on the view axis of the rig's camera at which a point
// projects to the depth d (the depth grows with z).
inline float WorldZAtDepth(PickRig& rig, float d)
{
    float lo = -9.0f, hi = 1000.0f;
    for (int i = 0; i < 100; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        vec4<float> q;
        TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 0, mid, 1});
        (q.z < d ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}
} // namespace SurfaceTests
