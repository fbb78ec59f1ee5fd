/*
 * Draws an unbounded plane through a finite patch and answers selection against the plane itself.
 * RealizeNode measures the view with FrustumBox, keeps the last patch while it still reaches over
 * that view, and otherwise boxes a copy of the plane with PatchBox and realizes it. SampledModel
 * is the link between the two: it hands out mPatch once there is one. The region tests ignore the
 * patch and work from the model's coefficients, which RegionPlane carries into world or region
 * space for the sphere, cube and cylinder. They need a model, which SelectTest checks first.
 */
#include "primitives/surfaces/planes/PlaneNode.h"

#include <cmath>
#include <exception>
#include <new>

#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/model/ObjModel.h"
#include "primitives/surfaces/base/SurfaceSelection.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ENodeSelectionResult;
using Objects::SBox3;
using Objects::UString;

template <class T> PlaneNode<T>::PlaneNode() = default;

template <class T> PlaneNode<T>::PlaneNode(Objects::XPlane<T>* plane)
{
    APrimitiveNode::Model(plane);
    // Both flags are set together because the plane has no finite extent by which it could be
    // bounded or culled.
    this->SetFlags(ItemFlag::Unbounded | ItemFlag::NoCulling, true);
}

// The patch is not copied, so the new node starts with a null mPatch and builds its own at its
// first realization.
template <class T> PlaneNode<T>::PlaneNode(const PlaneNode& other) : ASurfaceNode<T>(other) {}

template <class T> PlaneNode<T>& PlaneNode<T>::operator=(const PlaneNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> PlaneNode<T>::~PlaneNode() = default;

// The answer does not depend on the model or on the patch, so a patch rebuilt for a new view
// leaves the node's world box unchanged.
template <class T> SBox3 PlaneNode<T>::WorldBox()
{
    const double h = 6981463572480.0;
    return SBox3({-h, -h, -h}, {h, h, h});
}

template <class T> Objects::XPlane<T>* PlaneNode<T>::PlaneModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::XPlane<T>*>(m->GetInterface(Objects::XPlane<T>::InterfaceID())) : nullptr;
}

// Before the first realization there is no patch and the model itself is returned. RealizeNode
// depends on this choice and therefore stores the new patch before it calls the base.
template <class T> Objects::APrimitive* PlaneNode<T>::SampledModel()
{
    return mPatch.Get() ? mPatch.Get() : this->Model();
}

template <class T> int PlaneNode<T>::VertexCountOfLOD(int lod)
{
    // A count from realized geometry wins. Only when there is none is it estimated from the
    // sampling grid, so 10 by 20 samples give 200, and no model gives 0.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::XPlane<T>* plane = PlaneModel();
    return plane ? plane->SamplingCountU() * plane->SamplingCountV() : 0;
}

template <class T> SBox3 PlaneNode<T>::FrustumBox(Devices::ADrawContext& dc)
{
    SBox3 box;
    box.Clear();
    try
    {
        static const float corners[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const Objects::ADevMatrix& inverse = dc.ViewProjInverse();
        // Four corners serve both ends of the volume: k % 4 picks the corner and k < 4 the depth,
        // 0 for the first four and 1 for the rest. So k = 5 gives (1, -1, 1).
        for (int k = 0; k < 8; ++k)
        {
            const vec4<float> ndc{corners[k % 4][0], corners[k % 4][1], k < 4 ? 0.0f : 1.0f, 1.0f};
            vec4<float> p;
            TransformPoint4f(inverse, p, ndc);
            // The inverse of a perspective projection leaves w different from 1, so the point must
            // be divided by w before it joins the box.
            box.IncludePoint(vec3<double>{double(p.x / p.w), double(p.y / p.w), double(p.z / p.w)});
        }
    }
    catch (const std::exception&)
    {
        // The box gathered so far still serves.
        Objects::ObjModel::Error("FrustumBox failed");
    }
    return box;
}

template <class T> SBox3 PlaneNode<T>::PatchBox(const Objects::XPlane<T>& plane, const SBox3& frustum)
{
    // An empty box has no usable centre or size, so it is passed back as it is. RealizeNode does
    // not reuse a patch whose box is empty, so the next call tries again.
    if (frustum.IsEmpty())
        return frustum;
    const vec3<double> c = frustum.Center();
    const vec4<T>& k = plane.Coefficients();
    const double len = std::sqrt(double(k.x) * k.x + double(k.y) * k.y + double(k.z) * k.z);
    // The distance from the view's centre to the plane. Dividing by the normal's length allows
    // coefficients that are not normalized, and a zero normal gives 0 instead of a division by
    // zero.
    const double d =
        len > 0.0 ? std::fabs(double(k.x) * c.x + double(k.y) * c.y + double(k.z) * c.z + double(k.w)) / len
                  : 0.0;
    const vec3<double> size{frustum.mMax.x - frustum.mMin.x, frustum.mMax.y - frustum.mMin.y,
                            frustum.mMax.z - frustum.mMin.z};
    const double h = 0.5 * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
    // A cube of half edge e has a bounding sphere of radius e * sqrt(3), hence the division. For a
    // view box from -1 to 1 on each axis and the plane z = 3, d is 3 and h about 1.73; the
    // sphere's radius is then 2 * 4.73 = 9.46 and e about 5.46.
    const double e = kPatchMargin * (d + h) / std::sqrt(3.0);
    return SBox3({c.x - e, c.y - e, c.z - e}, {c.x + e, c.y + e, c.z + e});
}

template <class T>
void PlaneNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it)
{
    Objects::XPlane<T>* plane = PlaneModel();
    if (!plane)
        return;
    const SBox3 frustum = FrustumBox(dc);
    Objects::XPlane<T>* patch = mPatch.Get();
    // The last patch serves while the view's bounding sphere stays inside
    // its sphere, unless the geometry, the effect or the style changed
    // meanwhile.
    if (patch && !patch->GetWorldBox().IsEmpty() && this->TestAll(ItemFlag::FullyRealized) &&
        !this->StyleChanged())
    {
        const vec3<double> fc = frustum.Center();
        const vec3<T>& pc = patch->Center();
        const float dx = float(fc.x) - float(pc.x), dy = float(fc.y) - float(pc.y),
                    dz = float(fc.z) - float(pc.z);
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const vec3<double> size{frustum.mMax.x - frustum.mMin.x, frustum.mMax.y - frustum.mMin.y,
                                frustum.mMax.z - frustum.mMin.z};
        const double h = 0.5 * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
        // One sphere lies inside another when the distance between centres plus the inner radius
        // does not exceed the outer radius. With a distance of 3 and a view radius of 2, the patch
        // is kept from a radius of 5 upwards.
        if (double(d) + h <= double(patch->Radius()))
            return;
    }
    // A fresh patch of the current plane over the view. Its box is a cube
    // about the view's centre whose sphere holds the view's sphere twice
    // over, so that the patch covers the view and a camera that moves
    // within that margin keeps it.
    Objects::AutoPtr<Objects::XPlane<T>> fresh(new (std::nothrow) Objects::XPlane<T>(*plane));
    // If the allocation fails, the node returns before touching mPatch or any flag, so the
    // previous patch stays in place.
    if (!fresh.Get())
        return;
    fresh->SetWorldBox(PatchBox(*plane, frustum));
    // The order matters from here on. The patch must be in mPatch before the base realizes, since
    // SampledModel reads it, and GeometryRealized must be cleared or the geometry of the old patch
    // could pass as current. The style mark and FullyRealized are settled last, because the reuse
    // test above reads both on the next call.
    mPatch = fresh.Get();
    this->SetFlags(ItemFlag::GeometryRealized, false);
    APrimitiveNode::RealizeNode(dc, ts, it);
    this->StyleChanged(false);
    this->SetFlags(ItemFlag::FullyRealized, true);
}

template <class T>
ENodeSelectionResult PlaneNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    if (!PlaneModel())
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    return this->RegionKindTest(dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult PlaneNode<T>::PointRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::PointRegion>(dc, Devices::eRegionPoint);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::Ray<float> pick;
    if (!SurfaceSelection::LocalPickRay(*region, dc, ts, pick))
        return Devices::eSelectionNotHandled;
    // The model's own plane: its geometry offset is 0, so the local frame
    // holds it as it is.
    const vec4<T>& k = PlaneModel()->Coefficients();
    const Objects::XPlane<float> local(vec4<float>{float(k.x), float(k.y), float(k.z), float(k.w)});
    // The intersection runs in float for both instantiations, to match the pick ray. PickAt is
    // therefore called with float rather than T.
    float t = 0.0f;
    if (!pick.Intersect(local, t))
        return Devices::eSelectionMiss;
    return SurfaceSelection::PickAt<float>(this, pick, t, *region, dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult PlaneNode<T>::SphereRegionTest(Devices::ADrawContext& dc,
                                                    const Devices::SelectionContext& sc, TraversalState& ts,
                                                    Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    if (sc.mode == Devices::eSelectWindow)
        return Devices::eSelectionMiss; // an unbounded plane is never inside a sphere
    bool handled = true;
    // No region matrix is passed, so the plane arrives in world space, where the sphere's centre
    // and radius are given.
    const Objects::XPlane<T> world = RegionPlane(ts.WorldMatrix(), nullptr, handled);
    if (!handled)
        return Devices::eSelectionNotHandled;
    const vec3<float> c = region->WorldSpaceCenter();
    const vec4<T>& k = world.Coefficients();
    const double len = std::sqrt(double(k.x) * k.x + double(k.y) * k.y + double(k.z) * k.z);
    // Without a normal there is no plane to measure from, and the division below would fail.
    if (len == 0.0)
        return Devices::eSelectionMiss;
    const double distance =
        std::fabs(double(k.x) * c.x + double(k.y) * c.y + double(k.z) * c.z + double(k.w)) / len;
    // Touching counts as crossing, since only a greater distance misses. For the plane (0, 0, 2,
    // -4) and a centre at (0, 0, 5) the distance is |10 - 4| / 2 = 3, so a radius of 3 still hits.
    if (distance > double(region->WorldSpaceRadius()))
        return Devices::eSelectionMiss;
    return SurfaceSelection::VolumeHit(this, dc, sc, ts, hits);
}

// The caller must set handled to true beforehand, because it is written only on failure. If the
// world matrix cannot be inverted, the untransformed plane is returned merely to return something
// and must not be used. The result is not normalized.
template <class T>
Objects::XPlane<T> PlaneNode<T>::RegionPlane(Objects::SharedMatrix* w, Objects::SharedMatrix* r,
                                             bool& handled)
{
    const vec4<T> k = PlaneModel()->Coefficients();
    if (SurfaceSelection::IsIdentity(w) && SurfaceSelection::IsIdentity(r))
        return Objects::XPlane<T>(k);
    // Planes map by the inverse transpose: a local point x lies on the plane
    // when x . k = 0, and x = z R inverse(W) for a region-space point z.
    Objects::ADevMatrix m;
    m.Identity();
    if (!SurfaceSelection::IsIdentity(w) && !m.SetInverse(w->Matrix()))
    {
        handled = false;
        return Objects::XPlane<T>(k);
    }
    if (!SurfaceSelection::IsIdentity(r))
        m.SetMultiply(r->Matrix(), m);
    Objects::ADevMatrix mt;
    mt.SetTranspose(m);
    vec4<float> out;
    // With a world matrix that moves by (0, 0, 5) and no region matrix, the plane z = 0, held as
    // (0, 0, 1, 0), becomes (0, 0, 1, -5), which is z = 5.
    TransformPoint4f(mt, out, vec4<float>{float(k.x), float(k.y), float(k.z), float(k.w)});
    return Objects::XPlane<T>(vec4<T>{T(out.x), T(out.y), T(out.z), T(out.w)});
}

template <class T>
ENodeSelectionResult PlaneNode<T>::CubeRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CubeRegion>(dc, Devices::eRegionCube);
    if (!region)
        return Devices::eSelectionMiss;
    // An unbounded plane cannot lie inside a cube, so window mode misses without any geometry
    // being tested.
    if (sc.mode != Devices::eSelectCrossing)
        return Devices::eSelectionMiss;
    bool handled = true;
    const Objects::XPlane<T> plane = RegionPlane(ts.WorldMatrix(), region->WorldMatrix(), handled);
    if (!handled)
        return Devices::eSelectionNotHandled;
    const Objects::SBox3 cube = SurfaceSelection::CubeBox(region->Min(), region->Max());
    // The plane cuts the box when the box lies on neither side of it.
    if (cube.IsEmpty() || plane.Intersect(cube) != 0)
        return Devices::eSelectionMiss;
    return SurfaceSelection::VolumeHit(this, dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult PlaneNode<T>::CylinderRegionTest(Devices::ADrawContext& dc,
                                                      const Devices::SelectionContext& sc, TraversalState& ts,
                                                      Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CylinderRegion>(dc, Devices::eRegionCylinder);
    if (!region)
        return Devices::eSelectionMiss;
    if (sc.mode != Devices::eSelectCrossing)
        return Devices::eSelectionMiss;
    bool handled = true;
    const Objects::XPlane<T> plane = RegionPlane(ts.WorldMatrix(), region->WorldMatrix(), handled);
    if (!handled)
        return Devices::eSelectionNotHandled;
    // In the cylinder's own frame half the height and the radius describe it fully, so the
    // region's matrix has to be folded into the plane first.
    const T half = SurfaceSelection::HalfHeight<T>(region->Height());
    if (!plane.Intersect(half, T(region->Radius())))
        return Devices::eSelectionMiss;
    return SurfaceSelection::VolumeHit(this, dc, sc, ts, hits);
}

template class PlaneNode<float>;
template class PlaneNode<double>;
} // namespace Graphics
} // namespace Vyx
