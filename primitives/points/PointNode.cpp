/*
 * Draws, moves and hit-tests a single point. RealizeNode stores either the shared dot or the
 * style's marker in coordinates relative to GeometryOrigin, and the world matrix brings them into
 * place, so Position changes the model and the matrix but leaves the stored items alone.
 * SelectTest works in the same relative coordinates and WorldBox reads the place from the matrix.
 * The GeometryRealized and WorldBoxValid flags guard the cached items and box; a change packet
 * clears the first to have the items rebuilt.
 */
#include "primitives/points/PointNode.h"

#include <mutex>
#include <new>

#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/threads/Mutex.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/points/PointChangePacket.h"
#include "primitives/points/PointStyle.h"
#include "primitives/points/PointSupport.h"

namespace Vyx
{
namespace Graphics
{
using Objects::AutoPtr;
using Objects::SharedMatrix;
using Objects::UString;

namespace
{
// Guards the making of the shared one-vertex buffer of each device.
Objects::Threads::Mutex& UnitBufferMutex()
{
    // One mutex serves all devices and both precisions, since it lives outside the template.
    static Objects::Threads::Mutex mutex;
    return mutex;
}
} // namespace

template <class T> PointNode<T>::PointNode(Objects::Point<T>* model)
{
    APrimitiveNode::WorldMatrix(SharedMatrix::Identity(), true);
    APrimitiveNode::Model(model);
}

template <class T>
PointNode<T>::PointNode(const PointNode& other)
    : APrimitiveNode(other), Objects::NetObjectCountImpl<PointNode<T>>(other), mBox(other.mBox)
{
}

template <class T> PointNode<T>& PointNode<T>::operator=(const PointNode& other)
{
    if (this != &other)
    {
        APrimitiveNode::operator=(other);
        mBox = other.mBox;
    }
    return *this;
}

template <class T> PointNode<T>::~PointNode() = default;

template <class T> UString* PointNode<T>::UnitBufferName()
{
    // Each precision has its own static, but both intern the same text, so float and double nodes
    // look up the same cache entry.
    static UString* const name = Objects::Intern(u"Unit.Point.VB");
    return name;
}

template <class T> Objects::Point<T>* PointNode<T>::PointModel()
{
    // The base class holds the model as a general primitive, so the typed pointer is asked for on
    // each call. Callers must handle null, which is the result when the node has no model.
    Objects::APrimitive* m = Model();
    return m ? static_cast<Objects::Point<T>*>(m->GetInterface(Objects::Point<T>::InterfaceID())) : nullptr;
}

template <class T> PointStyle* PointNode<T>::Style() const
{
    return PointSupport::StyleOf(*this);
}

template <class T> void PointNode<T>::Style(PointStyle* style)
{
    PointSupport::SetStyle(*this, style);
}

template <class T> vec3<float> PointNode<T>::Position()
{
    Objects::Point<T>* p = PointModel();
    // A node without a model reports the origin, so the result alone does not tell it from a point
    // at zero.
    if (!p)
        return {0.0f, 0.0f, 0.0f};
    // Coordinates of a double model are narrowed here: 16777217 comes back as 16777216.
    return {float(p->X()), float(p->Y()), float(p->Z())};
}

template <class T> void PointNode<T>::Position(const vec3<float>& p)
{
    Objects::Point<T>* model = PointModel();
    if (!model)
        return;
    // The origin must be read before the model changes and again after it; the difference is how
    // far the matrix has to move. If the origin goes from (1, 0, 0) to (4, 0, 0), the matrix is
    // offset by (3, 0, 0). With both reads after the change the offset would be zero and the drawn
    // point would stay behind.
    const vec3<double> o1 = GeometryOrigin();
    model->Position(vec3<T>{T(p.x), T(p.y), T(p.z)});
    const vec3<double> o2 = GeometryOrigin();
    SharedMatrix* moved =
        OffsetWorldMatrix(APrimitiveNode::WorldMatrix(), vec3<double>{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z});
    APrimitiveNode::WorldMatrix(moved, false);
}

template <class T> Objects::SBox3 PointNode<T>::WorldBox()
{
    // The box is computed once and kept until WorldBoxValid is cleared.
    if (!Test(ItemFlag::WorldBoxValid))
    {
        if (SharedMatrix* m = APrimitiveNode::WorldMatrix())
        {
            // M41 to M43 hold the translation. Minimum and maximum are both set to it, so the box
            // has no extent and the model's own coordinates are not read.
            const Objects::ADevMatrix& d = m->Matrix();
            const vec3<double> t{double(d.M41()), double(d.M42()), double(d.M43())};
            mBox = Objects::SBox3(t, t);
            TransformBoxToWorld(mBox, Locale());
        }
        SetFlags(ItemFlag::WorldBoxValid, true);
    }
    return mBox;
}

template <class T> IChangePacket* PointNode<T>::NewChangePacket()
{
    // Yields null when memory runs out. Otherwise the new packet has already cleared this node's
    // GeometryRealized flag.
    return new (std::nothrow) PointChangePacket<T>(this);
}

template <class T> Devices::AVertexBuffer* PointNode<T>::UnitBuffer(Devices::AVirtualDevice* device)
{
    if (!device)
        return nullptr;
    // Held over both the lookup and the building, so that two threads realizing their first points
    // cannot each miss the entry and make a buffer.
    std::lock_guard<Objects::Threads::Mutex> lock(UnitBufferMutex());
    Devices::BufferCache& cache = device->Caches().Buffers();
    if (Objects::ARefCounted* found = cache.Acquire(UnitBufferName()))
        return static_cast<Devices::AVertexBuffer*>(
            found->GetInterface(Devices::AVertexBuffer::InterfaceID()));
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition));
    builder.Clear();
    // The one vertex sits at the local origin and carries nothing specific to a node; the world
    // matrix supplies the place. That is what lets many nodes draw from the same buffer.
    builder.AddPosition(0.0f, 0.0f, 0.0f);
    AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(device, 0, 3, 2, true));
    if (!vb.Get())
        return nullptr;
    cache.Remove(vb.Get());
    // The name is set between Remove and Add, so the entry that later Acquire calls find is made
    // once the buffer bears its final name.
    vb->Name(UnitBufferName());
    cache.Add(UnitBufferName(), vb.Get());
    return vb.Get(); // the cache holds it
}

template <class T>
void PointNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState&, Objects::IWorldIterator**)
{
    Objects::Point<T>* model = PointModel();
    // Nothing is rebuilt while the flag is set, so whoever changes the model, effect or style has
    // to clear it, as the change packet does.
    if (Test(ItemFlag::GeometryRealized))
        return;
    // Old items go first because StoreItems only adds to the cache; without this the previous
    // marker would be drawn along with the new one.
    RemoveBaseData();
    Devices::ListOfRenderables items;
    // Both kinds of items carry a matrix local to the node (the identity):
    // the draw path places them by the traversal state's world matrix, so a
    // point moved by Position is drawn at its new place with the same items.
    AutoPtr<SharedMatrix> local(new (std::nothrow) SharedMatrix());
    if (model && local.Get())
    {
        if (PointStyle* style = Style())
        {
            // Wrapping the point in an array of one lets it use the same marker code as a set of
            // points.
            const Objects::PointArray<T> one(*model);
            PointSupport::BuildMarkers(dc, *style, one, items, GeometryOrigin());
        }
        else
        {
            AutoPtr<Devices::AVertexBuffer> vb(UnitBuffer(dc.VirtualDevice()));
            PointSupport::AddMeshItem(items, Objects::EPRIMITIVE_POINTLIST, vb.Get(), nullptr);
        }
        PointSupport::StoreItems(*this, items, EffectInst(), local.Get());
    }
    // Also set when there was no model to build from, so an empty node is not tried again on each
    // pass.
    SetFlags(ItemFlag::GeometryRealized, true);
}

template <class T>
Devices::ENodeSelectionResult PointNode<T>::SelectTest(Devices::ADrawContext& dc,
                                                       const Devices::SelectionContext& sc,
                                                       TraversalState& ts, Devices::IIntersectionList* hits)
{
    Devices::NodeState* ns = ts.SelectionState();
    Objects::Point<T>* model = PointModel();
    // Without a state, model or hit list the test cannot be made, which is reported as not handled
    // rather than as a miss.
    if (!ns || !model || !hits)
        return Devices::eSelectionNotHandled;
    const Devices::ESelectionLevel level = ns->SelectionLevel();
    // A point has no faces or edges, so these levels miss before any geometry is tested.
    if (level == Devices::eLevelFace || level == Devices::eLevelEdge)
        return Devices::eSelectionMiss;
    float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    const vec3<double> o = GeometryOrigin();
    const vec3<T>& p = model->Position();
    // The origin is subtracted in double before narrowing, which keeps small offsets of far-away
    // points. The result is in the same local space as the drawn vertex.
    vec3<float> q{float(double(p.x) - o.x), float(double(p.y) - o.y), float(double(p.z) - o.z)};
    // When culling found the node wholly inside the region, its point is inside too and the region
    // test is skipped.
    if (!(ts.CullingState() & CullState::Inside))
    {
        Devices::ISelectionRegion* region = dc.SelectionRegion();
        int index = -1;
        const Objects::ADevMatrix world = PointSupport::WorldDeviceMatrix(ts);
        if (!region || !region->TestVerticesIn(1, 3, &q.x, world, ts.WorldLocale(), sc, *ns, limit, index))
            return Devices::eSelectionMiss;
    }
    Devices::IIntersection* record = nullptr;
    if (level == Devices::eLevelObject)
        record = hits->NewItemIntersection();
    else if (level == Devices::eLevelVertex || level == Devices::eLevelByPrimitive)
        record = hits->NewVertexIntersection();
    else
    {
        // Levels other than object, vertex and by-primitive, with face and edge already answered
        // above, are reported as an error.
        PointSupport::ReportInvalidSelectionType();
        return Devices::eSelectionNotHandled;
    }
    if (!record)
        return Devices::eSelectionMiss;
    // Keeps a reference to the record until the method returns, as it is still used after being
    // handed to the list.
    AutoPtr<Devices::IIntersection> hold(record);
    record->HitNode(static_cast<Objects::ARefCounted*>(this));
    record->HitPath(ns->Path());
    record->WorldMatrix(ns->WorldMatrix());
    record->Distance(limit);
    // The set has one point, so its index is zero whichever level was asked for.
    record->Index(0);
    record->IntersectionPoint(PointSupport::CarryHitPoint(dc, sc, ts, q));
    hits->Add(record);
    // Runs last, when the record is complete and already in the list.
    record->CheckOnHitCB(sc, *ns);
    return Devices::eSelectionHit;
}

template class PointNode<float>;
template class PointNode<double>;
} // namespace Graphics
} // namespace Vyx
