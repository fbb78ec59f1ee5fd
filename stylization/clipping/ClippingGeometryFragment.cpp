/*
 * Cuts the meshes of render items with the convex plane sets that a clip polyline yields.
 * ProcessAttribute reads the three inputs and, for a render item, has PreparePlaneSets find or
 * build the sets and then ClipItem cut the geometry through ClipMesh. The polyline is shared
 * state: its bound, invert flag and cached sets are used here under its PlaneSetLock, while mMutex
 * guards the fragment's one builder. PreparePlaneSets has to run before ClipItem, which works from
 * a private copy of the sets and so takes no lock. Bounds are compared in world coordinates,
 * planes are built in the locale's.
 */
#include "stylization/clipping/ClippingGeometryFragment.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/MeshClipping.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "stylization/items/StylizedLineItem.h"

namespace Vyx::Graphics
{

namespace
{
using Objects::SBox3;

// The box a "bound" input holds: minimum then maximum, six doubles.
bool ReadBox(const Devices::AParameter& p, SBox3& box)
{
    const void* value = p.Value();
    // Six doubles take 48 bytes. A missing or shorter value leaves the caller's box as it was, and
    // ProcessAttribute then does not grow the polyline's bound.
    if (!value || p.ValueSize() < sizeof(double) * 6)
        return false;
    double v[6];
    std::memcpy(v, value, sizeof v);
    box = SBox3({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    return true;
}

// Uses the same order as ReadBox, so a box written here reads back unchanged. Without room for 48
// bytes the parameter stays as it was.
void WriteBox(Devices::AParameter& p, const SBox3& box)
{
    void* value = p.Value();
    if (!value || p.ValueSize() < sizeof(double) * 6)
        return;
    const double v[6] = {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z};
    std::memcpy(value, v, sizeof v);
}

// The simple mesh whose box stands for the item: its own, or a LOD mesh's best.
Devices::SimpleMesh* BoxMesh(Devices::IRenderGeom* geometry)
{
    if (!geometry)
        return nullptr;
    if (auto* simple = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID())))
        return simple;
    // The best level's box speaks for all levels, which ClipItem cuts with the same sets.
    if (auto* lod = static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID())))
        if (Devices::IRenderGeom* best = lod->BestMesh())
            return static_cast<Devices::SimpleMesh*>(best->GetInterface(Devices::SimpleMesh::InterfaceID()));
    return nullptr;
}

// Both precisions are tested whatever T is, because a line's precision need not match the
// polyline's. The element must not be null.
bool IsStylizedLine(Objects::ARefCounted* element)
{
    return element->GetInterface(StylizedLineItem<float>::InterfaceID()) ||
           element->GetInterface(StylizedLineItem<double>::InterfaceID());
}
} // namespace

// Each instantiation has its own static and its own name, so the float and double fragments do not
// answer to each other's id. Interning lets GetInterface compare pointers instead of text.
template <class T> Objects::UString* ClippingGeometryFragment<T>::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(
        sizeof(T) == sizeof(float) ? u"Vyx.Graphics.ClippingGeometryFragment" : u"Vyx.Graphics.ClippingGeometryFragmentDouble");
    return id;
}

// Interned like the class id: EffectivePort compares names by pointer, so equal text in a string
// that was not interned would not match.
template <class T> Objects::UString* ClippingGeometryFragment<T>::PolylineName()
{
    static Objects::UString* const id = Objects::Intern(u"polyline");
    return id;
}

template <class T> Objects::UString* ClippingGeometryFragment<T>::InvertName()
{
    static Objects::UString* const id = Objects::Intern(u"invert");
    return id;
}

template <class T> Objects::UString* ClippingGeometryFragment<T>::BoundName()
{
    static Objects::UString* const id = Objects::Intern(u"bound");
    return id;
}

// Creates the three ports that ProcessAttribute looks up by name. The polyline port gets no value
// here, and elements pass through unclipped while it holds none.
template <class T> ClippingGeometryFragment<T>::ClippingGeometryFragment()
{
    NameAs(sizeof(T) == sizeof(float) ? u"Vyx.Graphics.ClippingGeometryFragment"
                                      : u"Vyx.Graphics.ClippingGeometryFragmentDouble");
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    Objects::AutoPtr<Devices::InParameter> polyline =
        new Devices::InParameter(this, PolylineName(), Devices::AParameter::eCountedObject);
    polyline->IsNotSharableParam(true);
    Inputs().Add(polyline.Get());
    Objects::AutoPtr<Devices::InParameter> invert =
        new Devices::InParameter(this, InvertName(), Devices::AParameter::eBool);
    invert->AsBool(false);
    invert->MarkSet();
    invert->IsNotSharableParam(true);
    Inputs().Add(invert.Get());
    // The default bound is empty: it grows the polyline's bound by nothing.
    Objects::AutoPtr<Devices::InParameter> bound =
        new Devices::InParameter(this, BoundName(), Devices::AParameter::eBox3);
    WriteBox(*bound, SBox3());
    bound->IsNotSharableParam(true);
    Inputs().Add(bound.Get());
}

// The clone shares the polyline, and with it the cached plane sets, but has its own mMutex, since
// a std::mutex cannot be copied. Fragment and clone therefore guard their builders separately and
// meet only at the polyline's lock.
template <class T>
ClippingGeometryFragment<T>::ClippingGeometryFragment(const ClippingGeometryFragment& other)
    : StyleFragment(other), mBuilder(other.mBuilder), mPolyline(other.mPolyline.Get()), mInvert(other.mInvert.load())
{
}

template <class T> ClippingGeometryFragment<T>::~ClippingGeometryFragment() = default;

template <class T> void* ClippingGeometryFragment<T>::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return StyleFragment::GetInterface(id);
}

template <class T> Objects::IClone* ClippingGeometryFragment<T>::Clone()
{
    return new (std::nothrow) ClippingGeometryFragment(*this);
}

template <class T> Devices::AParameter* ClippingGeometryFragment<T>::EffectivePort(Objects::UString* name) const
{
    // Inside a graph the ports carry "<fragment>_<port>" names; their
    // internal names stay the ports' own.
    for (int i = 0; i < InputCount(); ++i)
        if (Devices::AParameter* input = Input(i))
            if (Devices::AFragmentParameter::InternalNameOf(input) == name)
                return EffectiveInput(input);
    // No port has that name; ProcessAttribute turns this into a failed run.
    return nullptr;
}

// The return value tells whether the run worked, not whether anything was emitted. False means a
// missing port or plane sets that could not be made; true with nothing added to output means the
// item was cut away entirely.
template <class T>
bool ClippingGeometryFragment<T>::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* element,
                                                   CacheContainer& output)
{
    Devices::AParameter* polylineInput = EffectivePort(PolylineName());
    if (!polylineInput)
        return false;
    // A counted object that is not a polyline of precision T is treated like no polyline at all.
    Objects::ARefCounted* value = polylineInput->AsCountedObject();
    auto* polyline = value ? static_cast<Objects::ClipPolyline<T>*>(
                                 value->GetInterface(Objects::ClipPolyline<T>::InterfaceID()))
                           : nullptr;
    // Held for this call: another node's run may replace mPolyline meanwhile.
    Objects::AutoPtr<Objects::ClipPolyline<T>> held(polyline);
    // Set even when null, so Polyline() reports what this run saw and not an older polyline.
    mPolyline = polyline;
    if (!polyline)
    {
        output.AddAttribute(element);
        return true;
    }
    Devices::AParameter* boundInput = EffectivePort(BoundName());
    if (!boundInput)
        return false;
    SBox3 bound;
    if (ReadBox(*boundInput, bound))
    {
        // The lock ends with this block because PreparePlaneSets takes it again; a std::mutex
        // locked twice by one thread would deadlock.
        std::lock_guard<std::mutex> guard(polyline->PlaneSetLock());
        polyline->Bound().IncludeBox(bound);
    }
    Devices::AParameter* invertInput = EffectivePort(InvertName());
    if (!invertInput)
        return false;
    const bool invert = invertInput->AsBool();
    mInvert = invert;

    auto* item = element ? static_cast<Devices::RenderItem*>(element->GetInterface(Devices::RenderItem::InterfaceID()))
                         : nullptr;
    // A non-null item implies a non-null element, which IsStylizedLine needs. Stylized lines go on
    // uncut.
    if (item && !IsStylizedLine(element))
    {
        PlaneSets sets;
        if (!PreparePlaneSets(context, *polyline, *item, invert, sets))
            return false;
        Objects::AutoPtr<Objects::ARefCounted> out;
        // False from ClipItem is no error: nothing of the item is left, so nothing is added and
        // the run still succeeds.
        if (ClipItem(context, sets, *item, out) && out)
            output.AddAttribute(out.Get());
        return true;
    }
    output.AddAttribute(element);
    return true;
}

// Reuses the cached sets when the polyline's bound covers the item and the flag matches; otherwise
// it grows the bound or changes the flag and rebuilds. With a bound of 0 to 10 on each axis, an
// item spanning 2 to 5 reuses the sets, while one spanning 8 to 12 clears them and the bound
// becomes 0 to 12. A failed build leaves the new bound and flag without sets for this locale, so
// the next item tries again.
template <class T>
bool ClippingGeometryFragment<T>::PreparePlaneSets(StyleGraphContext& context, Objects::ClipPolyline<T>& clip,
                                                   Devices::IRenderItem& item, bool invert, PlaneSets& snapshot)
{
    Objects::ClipPolyline<T>* polyline = &clip;
    Devices::SimpleMesh* mesh = BoxMesh(item.RenderGeometry());
    // An item without a mesh the box can come from is let through by ClipItem.
    if (!mesh || !context.traversalState)
        return true;
    Objects::ALocale* locale = context.traversalState->WorldLocale();
    Objects::AutoPtr<Objects::SharedMatrix> matrix = context.traversalState->GetItemMatrix(item);
    // The box goes from model space through the item's matrix into the locale and then into world
    // coordinates, so items from different locales can share one bound.
    SBox3 box(mesh->ModelBox());
    if (matrix)
        box.TransformAndRebox(matrix->Matrix());
    Objects::ALocaleStrategy::TransformBox(box, locale, nullptr);

    // mMutex covers mBuilder, which the runs of this fragment share; the second lock is shared
    // with other users of the polyline. Code that needs both must keep this order, or two threads
    // could deadlock.
    std::lock_guard<std::mutex> guard(mMutex);
    std::lock_guard<std::mutex> cache(polyline->PlaneSetLock());
    const bool covered = polyline->Bound().CompareBox(box) == -1;
    // The sets this item is clipped with are copied while the lock is held:
    // another fragment sharing the polyline may rebuild them for its own
    // flag right after.
    if (covered && polyline->Invert() == invert)
        if (PlaneSets* sets = polyline->GeneratedPlaneSets(locale))
        {
            snapshot = *sets;
            return true;
        }
    if (!covered || polyline->Invert() != invert)
        polyline->ClearPlaneSets();
    polyline->Bound().IncludeBox(box);
    polyline->Invert(invert);

    // The builder still holds the points of its last use, perhaps from another polyline.
    mBuilder.mPoints.Clear();
    const vec3<T>* points = polyline->Points();
    for (int i = 0; points && i < polyline->Count(); ++i)
    {
        const vec3<double> p{double(points[i].x), double(points[i].y), double(points[i].z)};
        // The move into the locale is done in double and narrowed to float afterwards; narrowing
        // large world coordinates first would lose their low digits.
        const vec3<double> q = locale ? Objects::ALocaleStrategy::TransformPoint(p, nullptr, locale) : p;
        mBuilder.mPoints.Add({float(q.x), float(q.y), float(q.z)});
    }
    mBuilder.mInvert = invert;
    // The bound is kept in world coordinates; the builder works in the
    // locale's, as the points do.
    SBox3 local = polyline->Bound();
    Objects::ALocaleStrategy::TransformBox(local, nullptr, locale);
    mBuilder.mBox = local;
    if (!mBuilder.Build())
        return false;
    BoundaryRepSet reps;
    if (!mBuilder.GenerateBoundaryReps(reps))
        return false;
    auto* sets = new (std::nothrow) PlaneSets();
    if (!sets)
        return false;
    // The locale marks the sets for the lookup above. Each representation then becomes one list of
    // planes, that is, one convex piece.
    sets->mLocale = locale;
    for (int i = 0; i < reps.Count(); ++i)
    {
        typename Objects::ClipPolyline<T>::ListOfFloat4 planes;
        for (int k = 0; k < reps[i].Count(); ++k)
            planes.Add(reps[i][k]);
        sets->Add(planes);
    }
    // Copied before the polyline receives the pointer, so the snapshot does not depend on what the
    // polyline does with it.
    snapshot = *sets;
    return polyline->GeneratedPlaneSets(sets);
}

template <class T>
bool ClippingGeometryFragment<T>::ClipItem(StyleGraphContext& context, const PlaneSets& sets,
                                           Devices::IRenderItem& item, Objects::AutoPtr<Objects::ARefCounted>& out)
{
    out = &item;
    Devices::IRenderGeom* geometry = item.RenderGeometry();
    if (!geometry || !context.traversalState)
        return true;
    // The snapshot stays empty when PreparePlaneSets found no mesh to take a box from; the item
    // then goes out as it came.
    if (sets.Count() == 0)
        return true;
    Objects::AutoPtr<Objects::SharedMatrix> matrix = context.traversalState->GetItemMatrix(item);
    // The planes are in the locale's coordinates and the vertices in the model's. Moving the few
    // planes by the inverse spares transforming each vertex.
    Objects::ADevMatrix inverse = matrix ? Objects::ADevMatrix::Invert(matrix->Matrix()) : Objects::ADevMatrix();

    bool result = false;
    Objects::AutoPtr<Devices::IRenderGeom> newGeometry;
    if (auto* lod = static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID())))
    {
        Objects::AutoPtr<Devices::LODMesh> copy = lod->Clone();
        if (!copy)
            return true;
        // Walks the original while the copy changes, so removing or adding a level cannot shift
        // the indices. A level cut away leaves the copy, an uncut one stays as cloned, and the
        // item survives if at least one simple level does.
        for (int i = 0; i < lod->ArrayCount(); ++i)
        {
            Devices::IRenderGeom* level = (*lod)[i];
            auto* simple = level ? static_cast<Devices::SimpleMesh*>(level->GetInterface(Devices::SimpleMesh::InterfaceID()))
                                 : nullptr;
            if (!simple)
                continue;
            const float value = lod->IndexToLOD(i);
            Objects::AutoPtr<Devices::IRenderGeom> clipped;
            if (ClipMesh(inverse, sets, *simple, clipped))
            {
                result = true;
                if (clipped)
                {
                    copy->RemoveMesh(value);
                    copy->AddMesh(value, clipped.Get());
                }
            }
            else
                copy->RemoveMesh(value);
        }
        if (!result)
            return false;
        newGeometry = copy.Get();
    }
    else if (auto* simple = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID())))
    {
        if (!simple->VertexBuffer())
            return true;
        if (!ClipMesh(inverse, sets, *simple, newGeometry))
            return false;
        // True without new geometry means no cut was made, and out still holds the original item.
        if (!newGeometry)
            return true;
    }
    else
        return true;

    auto* source = static_cast<Devices::RenderItem*>(item.GetInterface(Devices::RenderItem::InterfaceID()));
    Objects::AutoPtr<Devices::RenderItem> copy = new (std::nothrow) Devices::RenderItem();
    // Without a source or memory for the copy, the original goes out unclipped.
    if (!source || !copy)
        return true;
    copy->Copy(*source);
    copy->RenderGeometry(newGeometry.Get());
    out = copy.Get();
    return true;
}

// There are three outcomes: false when nothing remains, true with newMesh null when the mesh is
// uncut, and true with newMesh set when it was cut. Failing to allocate the new mesh is reported
// like an uncut one.
template <class T>
bool ClippingGeometryFragment<T>::ClipMesh(const Objects::ADevMatrix& inverse,
                                           const typename Objects::ClipPolyline<T>::ListOfFloat4Sets& sets,
                                           Devices::SimpleMesh& mesh, Objects::AutoPtr<Devices::IRenderGeom>& newMesh)
{
    newMesh = nullptr;
    Devices::MeshClipping clipper;
    clipper.Initialize(mesh.VertexBuffer(), mesh.IndexBuffer(), int(mesh.PrimitiveType()) & 0xfff);
    for (int s = 0; s < sets.Count(); ++s)
    {
        std::vector<Objects::XPlane<float>> planes;
        for (int k = 0; k < sets[s].Count(); ++k)
        {
            Objects::XPlane<float> plane(sets[s][k]);
            Utilities::TransformHelper::TransformPlane(plane, inverse);
            // Stored planes are negative inside; the clipper keeps the positive side.
            const vec3<float> n = plane.PlaneNormal();
            // For example, the stored plane x - 2 = 0 with normal (1, 0, 0) has its inside at x <
            // 2. Rebuilt from the point (2, 0, 0) with normal (-1, 0, 0) it gives 2 - x, which is
            // positive there.
            plane = Objects::XPlane<float>::FromPointNormal(plane.GetPointOnPlane(), {-n.x, -n.y, -n.z});
            planes.push_back(plane);
        }
        // One call per convex piece: a single call with the planes of all pieces would ask for
        // their intersection, which is empty for pieces that lie apart.
        clipper.ClipGeometry(int(planes.size()), planes.data());
    }
    if (!clipper.Finish())
        return false;
    if (!clipper.VertexOutput())
        return true;
    Objects::AutoPtr<Devices::SimpleMesh> clipped = new (std::nothrow) Devices::SimpleMesh(
        Objects::EPrimitiveType(clipper.OutputType()), clipper.VertexOutput(), clipper.IndexOutput(), nullptr);
    if (!clipped)
        return true;
    newMesh = clipped.Get();
    return true;
}

// The header declares both as extern templates, so their code comes from here; another T would
// need its own line.
template class ClippingGeometryFragment<float>;
template class ClippingGeometryFragment<double>;

} // namespace Vyx::Graphics
