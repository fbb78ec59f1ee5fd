/*
 * Realizes a box as a primitive node and tests it against point, sphere and cube regions.
 * SelectTest settles the cases that need no geometry, then passes on to one test per region kind.
 * Those tests start from LocalBox, which puts the box at the local origin because its position is
 * held by the world matrix. The point test stays in the local frame, the sphere is brought into
 * that frame, and for a cube the box is carried into the cube's frame instead.
 */
#include "primitives/surfaces/solids/BoxNode.h"

#include <cmath>
#include <new>

#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/SphereRegion.h"
#include "primitives/surfaces/base/SurfaceSelection.h"
#include "primitives/surfaces/solids/BoxChangePacket.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ENodeSelectionResult;
using Objects::UString;

template <class T> BoxNode<T>::BoxNode() = default;

template <class T> BoxNode<T>::BoxNode(Objects::Box<T>* model)
{
    // A new node has no world matrix yet, so nothing moves: the matrix made
    // at first use carries the box's centre.
    APrimitiveNode::Model(model);
}

template <class T>
BoxNode<T>::BoxNode(const BoxNode& other)
    : APrimitiveNode(other), Objects::NetObjectCountImpl<BoxNode<T>>(other)
{
}

template <class T> BoxNode<T>& BoxNode<T>::operator=(const BoxNode& other)
{
    APrimitiveNode::operator=(other);
    return *this;
}

template <class T> BoxNode<T>::~BoxNode() = default;

template <class T> UString* BoxNode<T>::InterfaceID()
{
    // The interned id is looked up once per instantiation and kept, which lets GetInterface
    // recognise it by comparing pointers rather than text.
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"BoxNode<float>" : u"BoxNode<double>");
    return id;
}

template <class T> void* BoxNode<T>::GetInterface(UString* id)
{
    if (id && (id == InterfaceID() || id == APrimitiveNode::InterfaceID()))
        return this;
    return ARenderNode::GetInterface(id);
}

template <class T> UString* BoxNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> IChangePacket* BoxNode<T>::NewChangePacket()
{
    // The allocation does not throw, so the caller can receive null when memory runs out.
    return new (std::nothrow) BoxChangePacket<T>(*this);
}

template <class T> int BoxNode<T>::VertexCountOfLOD(int)
{
    // A box has eight corners at every level of detail, so the level is ignored.
    return Model() ? 8 : 0;
}

template <class T> void BoxNode<T>::EffectInst(Devices::EffectInstance* effect)
{
    mEffect = effect;
    // The stored effect takes hold only when it is realized, so the flag is cleared to have that
    // done again.
    this->SetFlags(ItemFlag::EffectRealized, false);
}

template <class T> Objects::Box<T>* BoxNode<T>::BoxModel()
{
    Objects::APrimitive* model = Model();
    return model ? static_cast<Objects::Box<T>*>(model->GetInterface(Objects::Box<T>::InterfaceID()))
                 : nullptr;
}

// Needs a model, which SelectTest has checked before any region test runs. Only axes and lengths
// are taken from it; adding its centre here would count the position twice, once in the box and
// once in the world matrix.
template <class T> Objects::Box<T> BoxNode<T>::LocalBox()
{
    Objects::Box<T>* model = BoxModel();
    return Objects::Box<T>(vec3<T>{T(0), T(0), T(0)}, model->Axis(0), model->Axis(1), model->Axis(2),
                           model->Length(0), model->Length(1), model->Length(2));
}

template <class T>
ENodeSelectionResult BoxNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                            TraversalState& ts, Devices::IIntersectionList* hits)
{
    Objects::Box<T>* model = BoxModel();
    if (!model)
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    const int kind = SelectionSupport::RegionKind(dc);
    // The kind is checked before the volume, so an unsupported region such as a cylinder is
    // answered "not handled" even for an empty box.
    if (kind != Devices::eRegionPoint && kind != Devices::eRegionCube && kind != Devices::eRegionSphere)
        return Devices::eSelectionNotHandled;
    if (model->IsEmpty())
        return Devices::eSelectionMiss; // a box of no volume is never met
    switch (kind)
    {
    case Devices::eRegionPoint:
        return PointRegionTest(dc, sc, ts, hits);
    case Devices::eRegionCube:
        return CubeRegionTest(dc, sc, ts, hits);
    default:
        return SphereRegionTest(dc, sc, ts, hits);
    }
}

template <class T>
ENodeSelectionResult BoxNode<T>::PointRegionTest(Devices::ADrawContext& dc,
                                                 const Devices::SelectionContext& sc, TraversalState& ts,
                                                 Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::PointRegion>(dc, Devices::eRegionPoint);
    if (!region)
        return Devices::eSelectionMiss;
    return SurfaceSelection::PickSolid<T>(this, LocalBox(), *region, dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult BoxNode<T>::SphereRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::SharedMatrix* w = ts.WorldMatrix();
    // A sphere stays a sphere only under rotation, translation and uniform scale. Any other matrix
    // would turn it into an ellipsoid in the local frame, which this test cannot express.
    if (!SurfaceSelection::IsSimilarity(w))
        return Devices::eSelectionNotHandled;
    const vec3<float> c = region->WorldSpaceCenter();
    double radius = double(region->WorldSpaceRadius());
    vec3<double> centre{double(c.x), double(c.y), double(c.z)};
    if (!SurfaceSelection::IsIdentity(w))
    {
        // The sphere into the local frame, by the inverse of a rotation with
        // a uniform scale.
        const Objects::ADevMatrix& m = w->Matrix();
        const double wt = double(m.M44());
        // The length of the first column is the uniform scale; under a similarity the other
        // columns have the same length, so one is enough.
        const double s =
            std::sqrt(double(m.M11()) * m.M11() + double(m.M21()) * m.M21() + double(m.M31()) * m.M31());
        // Both values are divisors below.
        if (s == 0.0 || wt == 0.0)
            return Devices::eSelectionNotHandled;
        const vec3<double> d{centre.x - double(m.M41()) / wt, centre.y - double(m.M42()) / wt,
                             centre.z - double(m.M43()) / wt};
        // The inverse of a rotation scaled by s is its transpose divided by s squared, so each
        // local coordinate is one matrix row dotted with d and multiplied by k. With scale 2, a
        // translation of (10, 0, 0), M44 = 1 and a world centre of (14, 0, 0), d is (4, 0, 0), k
        // is 1/4 and the local centre is (2, 0, 0). A radius of 3 shrinks to 1.5.
        const double k = wt / (s * s);
        centre = {k * (double(m.M11()) * d.x + double(m.M12()) * d.y + double(m.M13()) * d.z),
                  k * (double(m.M21()) * d.x + double(m.M22()) * d.y + double(m.M23()) * d.z),
                  k * (double(m.M31()) * d.x + double(m.M32()) * d.y + double(m.M33()) * d.z)};
        radius = radius * wt / s;
    }
    const Objects::Sphere<T> sphere(vec3<T>{T(centre.x), T(centre.y), T(centre.z)}, T(radius));
    const Objects::Box<T> box = LocalBox();
    // Crossing counts any contact; inside counts a box wholly in the sphere.
    bool hit = false;
    if (sc.mode == Devices::eSelectCrossing)
        hit = box.Intersect(sphere) || box.ContainedIn(sphere);
    else if (sc.mode == Devices::eSelectWindow)
        hit = box.ContainedIn(sphere);
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template <class T>
ENodeSelectionResult BoxNode<T>::CubeRegionTest(Devices::ADrawContext& dc,
                                                const Devices::SelectionContext& sc, TraversalState& ts,
                                                Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CubeRegion>(dc, Devices::eRegionCube);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::SharedMatrix* w = ts.WorldMatrix();
    Objects::SharedMatrix* r = region->WorldMatrix();
    // Both matrices enter the frame change, so both must be similarities for the box to keep its
    // right angles and stay a box in the cube's frame.
    if (!SurfaceSelection::IsSimilarity(w) || !SurfaceSelection::IsSimilarity(r))
        return Devices::eSelectionNotHandled;
    const Objects::SBox3 cube = SurfaceSelection::CubeBox(region->Min(), region->Max());
    Objects::ADevMatrix n;
    bool none = false;
    if (!SurfaceSelection::RegionFrame(w, r, n, none))
        return Devices::eSelectionNotHandled;
    Objects::Box<T> box = LocalBox();
    if (!none)
    {
        Objects::Box<T>* model = BoxModel();
        const vec3<T> a0 = SurfaceSelection::Direction<T>(n, model->Axis(0));
        const vec3<T> a1 = SurfaceSelection::Direction<T>(n, model->Axis(1));
        // The third axis is rebuilt from the two carried ones, which keeps it perpendicular to
        // both whatever rounding the transform brought in.
        const vec3<T> a2 = Objects::CurveMath::Cross(a0, a1);
        // The axes are carried as directions, so the scale goes into the lengths instead: with s =
        // 2, lengths of 1, 2 and 3 become 2, 4 and 6.
        const T s =
            T(std::sqrt(double(n.M11()) * n.M11() + double(n.M21()) * n.M21() + double(n.M31()) * n.M31()));
        box = Objects::Box<T>(vec3<T>{T(n.M41()), T(n.M42()), T(n.M43())}, a0, a1, a2, model->Length(0) * s,
                              model->Length(1) * s, model->Length(2) * s);
    }
    bool hit = false;
    // A mode other than crossing or window leaves hit false and ends as a miss.
    if (sc.mode == Devices::eSelectCrossing)
        hit = box.Intersect(cube) || box.ContainedIn(cube);
    else if (sc.mode == Devices::eSelectWindow)
        hit = box.ContainedIn(cube);
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

// The member bodies are in this source file, so these lines are what makes the float and double
// nodes available to the rest of the program.
template class BoxNode<float>;
template class BoxNode<double>;
} // namespace Graphics
} // namespace Vyx
