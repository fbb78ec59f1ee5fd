/*
 * Draws an array of float or double points and answers selection tests against it. RealizeNode
 * turns the points into render items once, as styled markers or as a plain point list, and does
 * nothing more until the GeometryRealized flag is cleared. SelectTest sends object-level picks to
 * ObjectTest, which records one hit for the whole array, and vertex-level picks to
 * CollectVertices, which works point by point. Drawing and picking both take their positions from
 * the model with the same geometry origin, so these must stay in step with the node's world
 * matrix.
 */
#include "primitives/points/PointArrayNode.h"

#include <new>
#include <vector>

#include "core/states/TraversalState.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionRegion2D.h"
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

template <class T> PointArrayNode<T>::PointArrayNode(Objects::PointArray<T>* model)
{
    // The matrix comes before the model because setting the model moves the world matrix by the
    // change of geometry offset; set afterwards, the identity would replace the moved matrix.
    APrimitiveNode::WorldMatrix(SharedMatrix::Identity(), true);
    APrimitiveNode::Model(model);
}

template <class T>
PointArrayNode<T>::PointArrayNode(const PointArrayNode& other)
    : APrimitiveNode(other), Objects::NetObjectCountImpl<PointArrayNode<T>>(other), mBox(other.mBox)
{
}

template <class T> PointArrayNode<T>& PointArrayNode<T>::operator=(const PointArrayNode& other)
{
    if (this != &other)
    {
        APrimitiveNode::operator=(other);
        // The box has to travel with the base's state: a copied WorldBoxValid flag would otherwise
        // vouch for a box that belongs to the old model.
        mBox = other.mBox;
    }
    return *this;
}

template <class T> PointArrayNode<T>::~PointArrayNode() = default;

template <class T> Objects::PointArray<T>* PointArrayNode<T>::Points()
{
    // Asking for the interface, rather than casting the model directly, makes a model of another
    // type count as having no points. Callers must therefore expect null.
    Objects::APrimitive* m = Model();
    return m ? static_cast<Objects::PointArray<T>*>(m->GetInterface(Objects::PointArray<T>::InterfaceID()))
             : nullptr;
}

template <class T> PointStyle* PointArrayNode<T>::Style() const
{
    return PointSupport::StyleOf(*this);
}

template <class T> void PointArrayNode<T>::Style(PointStyle* style)
{
    PointSupport::SetStyle(*this, style);
}

// Caches in mBox, not in the box PlacedNode keeps, yet uses the same WorldBoxValid flag. Mixing
// this with CachedWorldBox on one node would return a box that was never filled.
template <class T> Objects::SBox3 PointArrayNode<T>::WorldBox()
{
    if (Test(ItemFlag::WorldBoxValid))
        return mBox;
    Objects::PointArray<T>* points = Points();
    if (points && points->Count() > 0)
    {
        mBox = points->BoundingBox();
        // The getter makes a matrix from the geometry origin when the node has none, so it is
        // called instead of reading the member.
        if (SharedMatrix* m = APrimitiveNode::WorldMatrix())
        {
            const vec3<double> o = GeometryOrigin();
            // The origin is taken off first because the node's matrix already includes it. With an
            // origin of x = 10, a box from 10 to 12 becomes 0 to 2, and a matrix that moves by 10
            // brings it back to 10 to 12; without this step it would land at 20 to 22.
            mBox.Translate(vec3<double>{-o.x, -o.y, -o.z});
            mBox.TransformAndRebox(DeviceMatrixOf(*m));
            TransformBoxToWorld(mBox, Locale());
        }
    }
    else
        mBox.Clear();
    // Set for the empty box too, so a node without points does not repeat the work. Setting a
    // world matrix clears the flag.
    SetFlags(ItemFlag::WorldBoxValid, true);
    return mBox;
}

template <class T> IChangePacket* PointArrayNode<T>::NewChangePacket()
{
    // A failed allocation gives null instead of throwing, so the caller has to check.
    return new (std::nothrow) PointArrayChangePacket<T>(this);
}

template <class T>
void PointArrayNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState&, Objects::IWorldIterator**)
{
    Objects::PointArray<T>* points = Points();
    if (Test(ItemFlag::GeometryRealized))
        return;
    // Old items of every level go first; otherwise a second realization could leave stale points
    // beside the new ones.
    RemoveBaseData();
    const vec3<double> o = GeometryOrigin();
    Devices::ListOfRenderables items;
    // The items carry a matrix local to the node (the identity), which the
    // draw path follows with the traversal state's world matrix: a new world
    // matrix of the node places the same items anew.
    AutoPtr<SharedMatrix> local(new (std::nothrow) SharedMatrix());
    if (points && local.Get())
    {
        if (PointStyle* style = Style())
            PointSupport::BuildMarkers(dc, *style, *points, items, o);
        else
        {
            Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
            vertices.Clear();
            const std::vector<float> positions = PointSupport::LocalPositions(*points, o);
            // An empty vector's data() may be null, so nothing is added for an array without
            // points.
            if (points->Count() > 0)
                vertices.AddPositions(points->Count(), positions.data());
            AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(dc.VirtualDevice(), 0, 3, 2, true));
            PointSupport::AddMeshItem(items, Objects::EPRIMITIVE_POINTLIST, vb.Get(), nullptr);
        }
        PointSupport::StoreItems(*this, items, EffectInst(), local.Get());
    }
    // Also set when there was nothing to store, so an empty node is not tried again on each
    // traversal.
    SetFlags(ItemFlag::GeometryRealized, true);
}

template <class T>
Devices::ENodeSelectionResult
PointArrayNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    Devices::NodeState* ns = ts.SelectionState();
    // Not handled means that no test could be made, whereas a miss means that the node was
    // considered and not hit.
    if (!ns || !hits)
        return Devices::eSelectionNotHandled;
    const Devices::ESelectionLevel level = ns->SelectionLevel();
    // Points have neither faces nor edges, so these levels miss before the model is even looked
    // at.
    if (level == Devices::eLevelFace || level == Devices::eLevelEdge)
        return Devices::eSelectionMiss;
    Objects::PointArray<T>* points = Points();
    if (!points || points->Count() < 1)
        return Devices::eSelectionMiss;
    if (level == Devices::eLevelObject)
        return ObjectTest(dc, sc, ts, hits);
    if (level == Devices::eLevelVertex || level == Devices::eLevelByPrimitive)
        return CollectVertices(dc, sc, ts, hits);
    PointSupport::ReportInvalidSelectionType();
    return Devices::eSelectionNotHandled;
}

template <class T>
Devices::ENodeSelectionResult
PointArrayNode<T>::ObjectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    Devices::NodeState* ns = ts.SelectionState();
    Objects::PointArray<T>* points = Points();
    // The count check protects the read of the first point below, which needs at least three
    // floats.
    if (!ns || !hits || !points || points->Count() < 1)
        return Devices::eSelectionMiss;
    const bool closest = sc.ClosestHitOnly();
    float limit = 1.001f;
    if (closest && hits->Count() > 0)
        limit = hits->FirstDistance();
    const vec3<double> o = GeometryOrigin();
    const int n = points->Count();
    const std::vector<float> positions = PointSupport::LocalPositions(*points, o);
    vec3<float> q{positions[0], positions[1], positions[2]};
    // A node already known to lie inside the region skips the test. It is then a hit at its first
    // point, with the starting limit as its distance.
    if (!(ts.CullingState() & CullState::Inside))
    {
        // A separate copy goes to the region test, so that `limit` still holds the old depth for
        // the comparison below.
        float limit2 = closest ? limit : 1.001f;
        int index = -1;
        bool hit = false;
        const Objects::ADevMatrix world = PointSupport::WorldDeviceMatrix(ts);
        switch (sc.mode)
        {
        case Devices::eSelectWindow:
            hit = region && region->TestVerticesIn(n, 3, positions.data(), world, ts.WorldLocale(), sc, *ns,
                                                   limit2, index);
            break;
        case Devices::eSelectOutline:
        case Devices::eSelectCrossing:
            if (auto* flat = PointSupport::ScreenRegion(region))
            {
                const int r =
                    flat->TestVerticesToBox(n, 3, positions.data(), Objects::EPRIMITIVE_POINTLIST, world,
                                            ts.WorldLocale(), sc, *ns, limit2, index, nullptr);
                // A box wholly inside is a hit outright. One only partly inside counts just for a
                // point region that also found something nearer: from a limit of 1.001, a limit2
                // of 0.4 is a hit, but an unchanged 1.001 is a miss.
                hit = r == Devices::ISelectionRegion2D::eBoxInside ||
                      (r == Devices::ISelectionRegion2D::eBoxPartly &&
                       (region->RegionType() & Devices::eRegionPoint) && limit > limit2);
            }
            break;
        default:
            PointSupport::ReportInvalidSelectionType();
            break;
        }
        if (!hit)
            return Devices::eSelectionMiss;
        // A region that answers a hit without naming a point hit the set as
        // a whole: its first point stands for it.
        const int at = index >= 0 && index < n ? index : 0;
        // Positions are packed three floats to a point, so point 2 starts at element 6.
        q = {positions[size_t(3 * at)], positions[size_t(3 * at + 1)], positions[size_t(3 * at + 2)]};
        if (closest)
            limit = limit2;
    }
    Devices::IIntersection* record = hits->NewItemIntersection();
    if (!record)
        return Devices::eSelectionMiss;
    AutoPtr<Devices::IIntersection> hold(record);
    // The record is filled here rather than by SelectionSupport::AddItemHit because it also
    // carries an intersection point, which that helper does not set.
    record->HitNode(static_cast<Objects::ARefCounted*>(this));
    record->HitPath(ns->Path());
    record->WorldMatrix(ns->WorldMatrix());
    record->Distance(limit);
    record->IntersectionPoint(PointSupport::CarryHitPoint(dc, sc, ts, q));
    if (closest)
        hits->AddIfShortestDistance(record, dc.IsParallelPass());
    else
        hits->Add(record);
    record->CheckOnHitCB(sc, *ns);
    return Devices::eSelectionHit;
}

template <class T>
Devices::ENodeSelectionResult
PointArrayNode<T>::CollectVertices(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                   TraversalState& ts, Devices::IIntersectionList* hits)
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    Devices::NodeState* ns = ts.SelectionState();
    Objects::PointArray<T>* points = Points();
    if (!ns || !hits || !points)
        return Devices::eSelectionMiss;
    const int m = PointSupport::HitPointMode(sc);
    AutoPtr<SharedMatrix> r;
    if (m > 1 && region)
    {
        // The world matrix goes into the draw context first because the next call is given no
        // matrix of its own, unlike the later one that is passed `world`. It is not put back
        // afterwards.
        dc.WorldMatrix(ts.WorldMatrix());
        r = AutoPtr<SharedMatrix>(region->ComputeTransformMatrix(sc, dc, nullptr));
    }
    const vec3<double> o = GeometryOrigin();
    const int n = points->Count();
    const std::vector<float> positions = PointSupport::LocalPositions(*points, o);
    if (!(ts.CullingState() & CullState::Inside))
    {
        auto* flat = PointSupport::ScreenRegion(region);
        if (!flat)
            return Devices::eSelectionMiss;
        ns->HitNode(static_cast<Objects::ARefCounted*>(this));
        const Objects::ADevMatrix world = PointSupport::WorldDeviceMatrix(ts);
        // The order matters: the region's CollectVertices receives only a count and the node
        // state, not the positions, so the transformed vertices must already have been handed to
        // that state.
        flat->TransformVertices(n, 3, positions.data(), world, ts.WorldLocale(), *ns, nullptr);
        if (m != 0)
        {
            ns->VertexArray(positions.data(), 3);
            AutoPtr<SharedMatrix> toRegion(region->ComputeTransformMatrix(sc, dc, &world));
            ns->TransformMatrix(toRegion.Get());
        }
        // Modes above 1 replace the matrix set just before with the one computed at the top.
        if (m > 1)
            ns->TransformMatrix(r.Get());
        const bool any = flat->CollectVertices(n, nullptr, false, Objects::EPRIMITIVE_POINTLIST, nullptr,
                                               nullptr, sc, *ns, hits);
        // The positions go with this call: the state keeps no pointer to them.
        ns->VertexArray(nullptr, 3);
        // Cleared along with the positions, so that a later test using this state does not pick up
        // this node's matrix.
        ns->TransformMatrix(nullptr);
        return any ? Devices::eSelectionHit : Devices::eSelectionMiss;
    }
    // The node is wholly inside the region, so each point becomes a vertex record under its own
    // index, with no region test and no distance set.
    for (int i = 0; i < n; ++i)
    {
        vec3<float> q{positions[size_t(3 * i)], positions[size_t(3 * i + 1)], positions[size_t(3 * i + 2)]};
        Devices::IIntersection* record = hits->NewVertexIntersection();
        if (!record)
            break;
        AutoPtr<Devices::IIntersection> hold(record);
        record->HitNode(static_cast<Objects::ARefCounted*>(this));
        record->HitPath(ns->Path());
        record->WorldMatrix(ns->WorldMatrix());
        record->Index(i);
        // Without a region there is no matrix, and the point is recorded as it stands in the
        // node's local positions.
        if (m > 1 && r.Get())
            q = PointSupport::CarryByMatrix(sc, *r, q);
        record->IntersectionPoint(q);
        hits->Add(record);
        record->CheckOnHitCB(sc, *ns);
    }
    return Devices::eSelectionHit;
}

// The member bodies live in this source file, so other files can link only against the types
// instantiated here; a further element type needs its own line.
template class PointArrayNode<float>;
template class PointArrayNode<double>;
} // namespace Graphics
} // namespace Vyx
