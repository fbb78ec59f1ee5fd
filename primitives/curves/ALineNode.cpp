/*
 * Gives curve nodes their shared behaviour: sampling or filling an outline, realizing unbounded
 * lines, picking straight ones, keying cached results and applying model and effect changes.
 * Sampling asks the context's active primitive whether it is fillable, then either keeps the
 * outline as sampled or swaps its indices for triangles. Changes travel in a packet made by the
 * node, which can absorb later packets before UpdateNode applies it. Setters clear realized flags,
 * and the next realization rebuilds what those flags cover. Unbounded lines take another path:
 * they are clipped to the view and stored as a finished item at once.
 */
#include "primitives/curves/ALineNode.h"

#include <new>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/curves/XLine.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "primitives/curves/ACurveKey.h"
#include "primitives/curves/CurveChangePacket.h"
#include "primitives/curves/LineStripMesh.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/nodes/TransformHelpers.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> ALineNode<T>::ALineNode() = default;

template <class T>
ALineNode<T>::ALineNode(const ALineNode& other)
    : APrimitiveNode(other), Objects::NetObjectCountImpl<ALineNode<T>>(other)
{
}

template <class T> ALineNode<T>& ALineNode<T>::operator=(const ALineNode& other)
{
    APrimitiveNode::operator=(other);
    return *this;
}

template <class T> ALineNode<T>::~ALineNode() = default;

template <class T> UString* ALineNode<T>::InterfaceID()
{
    // Interned once per element type. GetInterface compares ids by pointer, and the two names keep
    // float and double nodes apart, so a query for one does not match the other.
    static UString* const id = Objects::Intern(
        sizeof(T) == sizeof(float) ? u"Vyx.Graphics.ALineNode<float>" : u"Vyx.Graphics.ALineNode<double>");
    return id;
}

template <class T> void* ALineNode<T>::GetInterface(UString* id)
{
    // The result leaves as void*, so the conversion to ARenderNode has to happen here; a caller
    // casting back from void* gets no base-class pointer adjustment.
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return APrimitiveNode::GetInterface(id);
}

template <class T> UString* ALineNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> IChangePacket* ALineNode<T>::NewChangePacket()
{
    // Null when memory runs out, since this form of new does not throw.
    return new (std::nothrow) CurveChangePacket<T>(*this);
}

template <class T> void ALineNode<T>::WorldMatrix(Objects::SharedMatrix* matrix, bool combine)
{
    APrimitiveNode::WorldMatrix(matrix, combine);
    // Stylized results were made for the old matrix.
    if (Test(ItemFlag::HasStyle))
        if (AttributeLODList* list = Attributes())
            list->InvalidateAllStylizedData(Style());
}

template <class T> int ALineNode<T>::VertexCountOfLOD(int)
{
    // There is no estimate at this level; the sampled curve classes override this with one scaled
    // from their sampling count.
    return 0;
}

template <class T> void ALineNode<T>::EffectInst(Devices::EffectInstance* effect)
{
    mEffect = effect;
    // Storing the instance is not enough: items that are already realized keep the old one until
    // this flag makes the next realization visit them.
    SetFlags(ItemFlag::EffectRealized, false);
}

template <class T> Objects::Curve<T>* ALineNode<T>::CurveModel()
{
    Objects::APrimitive* model = Model();
    return model ? static_cast<Objects::Curve<T>*>(model->GetInterface(Objects::Curve<T>::InterfaceID()))
                 : nullptr;
}

template <class T>
bool ALineNode<T>::SamplePoints(Objects::APrimitive* model, Devices::IVertexBufferBuilder* vb,
                                Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                                Objects::APrimitiveContext* ctx)
{
    if (!model)
        return false;
    // The context's active primitive decides whether to fill, while the points come from the model
    // passed in, so the two may be different objects. Without a context, or when either of them is
    // not a curve, the model samples itself and nothing is filled.
    Objects::APrimitive* active = ctx ? ctx->ActivePrimitive() : nullptr;
    auto* activeCurve =
        active ? static_cast<Objects::Curve<T>*>(active->GetInterface(Objects::Curve<T>::InterfaceID()))
               : nullptr;
    auto* curve = static_cast<Objects::Curve<T>*>(model->GetInterface(Objects::Curve<T>::InterfaceID()));
    if (activeCurve && activeCurve->Fillable() && curve)
        return TriangulateFillableCurves(curve, vb, ib, counts, ctx);
    return model->SamplePoints(vb, ib, counts, ctx);
}

template <class T>
APrimitiveKey* ALineNode<T>::ActivePrimitiveKey(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                                TraversalState& ts)
{
    // Unlike in SamplePoints, ctx must not be null here. The key is null when memory runs out.
    return new (std::nothrow) ACurveKey<T>(this, ctx->ActivePrimitive(), ctx, dc, ts);
}

template <class T>
bool ALineNode<T>::TriangulateFillableCurves(Objects::Curve<T>* curve, Devices::IVertexBufferBuilder* vb,
                                             Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                                             Objects::APrimitiveContext* ctx)
{
    // Sampling comes first and writes straight to the caller's buffers, so each failure below
    // leaves the sampled outline behind. The rest reads vertices 0 to n - 1 as one outline, so vb
    // must hold the points of this curve alone.
    curve->SamplePoints(vb, ib, counts, ctx);
    auto* builder = dynamic_cast<Devices::VertexBufferBuilder*>(vb);
    const int n = vb ? vb->VertexCount() : 0;
    bool filled = false;
    // Filling needs a builder whose positions can be read back, an index builder to write to and
    // at least three points. If one of them is lacking, control drops to the warning and false is
    // returned.
    if (builder && ib && n >= 3)
    {
        // A closed outline repeats its first point last; the polygon takes
        // its distinct points only (a repeated corner is no polygon).
        builder->CurrentVertex(0);
        const vec3<float> head = builder->Position();
        builder->CurrentVertex(n - 1);
        const vec3<float> tail = builder->Position();
        // The ends must match exactly, with no tolerance. Five samples whose last equals the first
        // give m = 4 and k = (4 - 2) * 3 = 6, two triangles; five distinct ones give m = 5 and k =
        // 9. Three samples that close on themselves give m = 2 and k = 0, and the m >= 3 test
        // below turns them away.
        const int m = (head.x == tail.x && head.y == tail.y && head.z == tail.z) ? n - 1 : n;
        const int k = (m - 2) * 3;
        Devices::VertexBufferBuilder local(Devices::FormatCache::Acquire(1));
        std::vector<uint32_t> polygon, indices;
        try
        {
            polygon.resize(static_cast<size_t>(m));
            indices.resize(static_cast<size_t>(k > 0 ? k : 0));
        }
        catch (...)
        {
            // Out of memory: the outline stays as sampled and the caller hears false.
            polygon.clear();
        }
        if (m >= 3 && !polygon.empty())
        {
            // The corners are copied to a builder of their own because the triangulation takes a
            // finished vertex buffer. Point i gets index i in both, so the resulting indices fit
            // the caller's vertices unchanged. A repeated last sample stays in vb, but no triangle
            // refers to it.
            for (int i = 0; i < m; ++i)
            {
                builder->CurrentVertex(i);
                const vec3<float> p = builder->Position();
                local.AddPosition(p.x, p.y, p.z);
                polygon[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
            }
            Objects::AutoPtr<Devices::AVertexBuffer> buffer(local.ToVertexBuffer(nullptr, 0, 3, 2, true));
            if (buffer.Get() && Devices::MeshSupplement::TriangulatePolygon(buffer.Get(), m, polygon.data(),
                                                                            indices.data(), k, nullptr))
            {
                // The sampled indices are dropped only once the triangles exist. Clearing them
                // earlier would lose the outline when the triangulation fails.
                ib->Clear();
                ib->AddIndices(k, indices.data(), 0);
                ib->SetPrimitiveType(Objects::EPRIMITIVE_TRIANGLELIST);
                filled = true;
            }
        }
        // Leaves the caller's builder on its last sample, not wherever the reads above stopped.
        builder->CurrentVertex(n - 1);
    }
    if (!filled)
        Devices::Sys::Warning("Triangulate Failed!");
    return filled;
}

template <class T> Objects::SBox3 ALineNode<T>::HugeBox()
{
    // The cube is centred on zero and takes nothing from the model or its matrix, so moving or
    // turning the line does not change it.
    const double h = 6981463572480.0;
    return Objects::SBox3({-h, -h, -h}, {h, h, h});
}

template <class T>
void ALineNode<T>::RealizeClippedLine(Devices::ADrawContext& dc, TraversalState& ts, bool isRay,
                                      const vec3<T>& direction)
{
    // The line passes through the zero point of its own frame, so the matrix's translation (M41 to
    // M43) is its world origin. Without a world matrix, zero and the given direction are used as
    // they are.
    vec3<T> origin{T(0), T(0), T(0)};
    vec3<T> dir = direction;
    if (Objects::SharedMatrix* w = ts.WorldMatrix())
    {
        const Objects::ADevMatrix& m = w->Matrix();
        origin = {T(m.M41()), T(m.M42()), T(m.M43())};
        if constexpr (sizeof(T) == sizeof(float))
        {
            vec3<float> out;
            dir = TransformDirection3f(m, out, direction);
        }
        else
        {
            vec3<double> out;
            dir = TransformDirection3d(m, out, direction);
        }
    }
    // The view planes are intersected in view-locale coordinates, so the origin has to be moved
    // there before the clip. The direction is not changed by this step.
    if (ts.WorldLocale() != dc.ViewLocale())
    {
        const vec3<double> o = Objects::ALocaleStrategy::TransformPoint(
            vec3<double>{double(origin.x), double(origin.y), double(origin.z)}, ts.WorldLocale(),
            dc.ViewLocale());
        origin = {T(o.x), T(o.y), T(o.z)};
    }
    T t0 = T(0), t1 = T(0);
    const Objects::XLine<T> line(origin, dir);
    // A ray begins at distance 0, so a span wholly behind it does not count: t0 = -5 and t1 = -2
    // is dropped, while t0 = -5 and t1 = 8 is kept and drawn from the origin to 8. A full line
    // accepts both spans.
    const bool visible = line.Intersect(dc.ViewPlaneSet(), t0, t1) && (!isRay || t0 > T(0) || t1 > T(0));
    if (!visible)
    {
        // Out of view: nothing of the line is drawn, so the last piece goes.
        RemoveBaseData();
        return;
    }
    Objects::ListOfPoints3D<T> points(2);
    points.Add(isRay ? origin : line.PointAtDistance(t0));
    points.Add(line.PointAtDistance(t1));
    // The points are in view-locale coordinates from here on, and the state must say so before the
    // primitive context is activated from it. The old locale is not restored on return.
    ts.WorldLocale(dc.ViewLocale());
    Objects::AutoPtr<Devices::SimpleMesh> mesh(BuildLineStripMesh<T>(dc, points));
    if (!mesh.Get())
        return;
    // An effect that was set earlier is kept. Otherwise a stock solid instance is made once and
    // reused by later realizations; with no device or no such effect the item is given a null one.
    if (!mEffect.Get())
        if (Devices::AVirtualDevice* device = dc.VirtualDevice())
            if (Devices::ARenderEffect* effect =
                    device->Caches().Effects().Acquire(StockSolidName(), nullptr))
                mEffect = effect->NewInstance();
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!item.Get())
        return;
    WorldMatrix(); // the node's own matrix exists from the first realization
    Objects::AutoPtr<Objects::SharedMatrix> m(new (std::nothrow) Objects::SharedMatrix());
    Objects::APrimitiveContext ctx;
    ActivatePrimitiveContext(&ctx, dc, ts);
    ctx.ActivePrimitive(Model());
    if (m.Get() && ctx.ActivePrimitive())
        ctx.ActivePrimitive()->RealizeModelMatrix(m.Get(), GetSharableModel(ctx.ActivePrimitive()), &ctx);
    // The world transform is already in the points, so the item carries the model matrix alone.
    // The shared identity stands in when that matrix is identity or could not be allocated.
    item->WorldMatrix(!m.Get() || m->IsIdentity() ? Objects::SharedMatrix::Identity() : m.Get());
    item->RenderGeometry(mesh.Get());
    item->EffectInst(mEffect.Get());
    if (Test(ItemFlag::IgnoreDCClipping))
        item->IgnoreDCClippingPlanes(true);
    item->ClippingPlanes(ClippingPlanes());
    // Inheriting the parent's transform would apply the world matrix to the points a second time.
    item->IgnoreParentTransform(true);
    // The previous item goes only after the new mesh and item exist, so an early return above for
    // lack of either leaves the old piece in place.
    RemoveBaseData();
    StoreItem(item.Get(), 15);
    SetFlags(ItemFlag::FullyRealized, true);
}

template <class T>
Devices::ENodeSelectionResult ALineNode<T>::PickStraight(const Objects::Linear<T>& local,
                                                         Devices::ADrawContext& dc,
                                                         const Devices::SelectionContext& sc,
                                                         TraversalState& ts, Devices::IIntersectionList* hits)
{
    bool invalid = false;
    auto* region = static_cast<Devices::PointRegion*>(SelectionSupport::RegionOfKind(
        dc, Devices::eRegionPoint, Devices::PointRegion::InterfaceID(), invalid));
    // An invalid region is a definite miss, whereas the absence of a point region is reported as
    // not handled, which leaves the decision to the node's items.
    if (invalid)
        return Devices::eSelectionMiss;
    if (!region)
        return Devices::eSelectionNotHandled;
    Objects::Ray<float> pick = region->GetRay(dc);
    Objects::SharedMatrix* w = ts.WorldMatrix();
    const bool identity = !w || w == Objects::SharedMatrix::Identity();
    // The ray is brought into the line's frame, so the line itself needs no transforming. A matrix
    // without an inverse makes this impossible, and the pick is then reported as not handled.
    if (!identity)
    {
        Objects::ADevMatrix inverse;
        if (!inverse.SetInverse(w->Matrix()))
            return Devices::eSelectionNotHandled;
        vec3<float> o, d;
        TransformPoint3f(inverse, o, pick.Origin());
        TransformDirection3f(inverse, d, pick.Direction());
        pick = Objects::Ray<float>(o, d);
    }
    T tLine = T(0);
    // The region test takes float, so the point ends up in float for both element types. A double
    // curve widens the ray first and finds the distance along the line in double, narrowing only
    // the finished point.
    vec3<float> p;
    if constexpr (sizeof(T) == sizeof(float))
    {
        float tPick = 0.0f;
        if (!local.ClosestPointTo(pick, tLine, tPick))
            return Devices::eSelectionMiss;
        p = local.PointAtDistance(tLine);
    }
    else
    {
        const Objects::Ray<double> wide(pick);
        double tPick = 0.0;
        if (!local.ClosestPointTo(wide, tLine, tPick))
            return Devices::eSelectionMiss;
        const vec3<double> q = local.PointAtDistance(tLine);
        p = {float(q.x), float(q.y), float(q.z)};
    }
    // Back to world space, where the ray came from, because the region tests the point there. The
    // distance along the pick ray is not used; the depth of the hit is the projected z.
    if (!identity)
    {
        vec3<float> world;
        p = TransformPoint3f(w->Matrix(), world, p);
    }
    const float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    vec3<float> projected;
    if (!region->IntersectPoint(p, dc, sc, projected, limit))
        return Devices::eSelectionMiss;
    return SelectionSupport::AddItemHit(this, dc, sc, ts, hits, true, projected.z, sc.ClosestHitOnly());
}

template <class T>
ACurveKey<T>::ACurveKey(ALineNode<T>* node, Objects::APrimitive* primitive, Objects::APrimitiveContext* ctx,
                        Devices::ADrawContext& dc, TraversalState& ts)
    : APrimitiveKey(primitive, ctx, dc, ts)
{
    // Without this flag a filled and an open curve with otherwise equal keys would share one
    // cached result. It is read from the node's own model; a null node, or a model that is missing
    // or no curve, counts as open.
    Objects::Curve<T>* curve = node ? node->CurveModel() : nullptr;
    AppendKey(curve && curve->Fillable() ? 1 : 0);
}

template <class T> UString* ACurveKey<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"ACurveKey<float>" : u"ACurveKey<double>");
    return id;
}

template <class T> void* ACurveKey<T>::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return APrimitiveKey::GetInterface(id);
}

template <class T> UString* ACurveKey<T>::ClassName()
{
    return InterfaceID();
}

template <class T> CurveChangePacket<T>::CurveChangePacket(ALineNode<T>& node) : ChangePacket(&node) {}

template <class T> CurveChangePacket<T>::~CurveChangePacket() = default;

template <class T> UString* CurveChangePacket<T>::InterfaceID()
{
    static UString* const id = Objects::Intern(sizeof(T) == sizeof(float) ? u"CurveChangePacket<float>"
                                                                          : u"CurveChangePacket<double>");
    return id;
}

template <class T> void* CurveChangePacket<T>::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ChangePacket::GetInterface(id);
}

template <class T> UString* CurveChangePacket<T>::ClassName()
{
    return InterfaceID();
}

template <class T> bool CurveChangePacket<T>::UpdateNode()
{
    // The constructor accepts nothing but an ALineNode<T>, which is what makes this cast valid.
    // Without a node nothing is applied.
    auto* node = static_cast<ALineNode<T>*>(Node());
    if (!node)
        return false;
    unsigned int type = ChangeType();
    if (type & CurveChange::NewModel)
    {
        node->Model(mNewModel.Get());
        // Sampled geometry and world box both follow from the model, so both go stale with it. The
        // bit is then cleared in the packet too, so the base class's UpdateNode does not see the
        // model change again.
        node->SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
        type &= ~CurveChange::NewModel;
        ChangeType(type);
    }
    if (type & CurveChange::NewEffect)
    {
        // A null effect in the packet does not remove the node's effect; it only has the present
        // one realized again. This bit, unlike NewModel, stays set for the base class.
        if (mNewEffect.Get())
            node->EffectInst(mNewEffect.Get());
        else
            node->SetFlags(ItemFlag::EffectRealized, false);
    }
    return ChangePacket::UpdateNode();
}

template <class T> IChangePacket& CurveChangePacket<T>::MergeChanges(IChangePacket& later)
{
    // The later packet wins for each part it names, and parts it does not name survive: model A
    // here merged with a later effect B applies both, while a later model C replaces A. A packet
    // of another kind goes to the base class alone.
    if (auto* other = static_cast<CurveChangePacket<T>*>(later.GetInterface(InterfaceID())))
    {
        if (other->ChangeType() & CurveChange::NewModel)
        {
            mNewModel = other->mNewModel.Get();
            ChangeType(ChangeType() | CurveChange::NewModel);
        }
        if (other->ChangeType() & CurveChange::NewEffect)
        {
            mNewEffect = other->mNewEffect.Get();
            ChangeType(ChangeType() | CurveChange::NewEffect);
        }
    }
    ChangePacket::MergeChanges(later);
    return *this;
}

// The member bodies are in this source file, so these instantiations are what other units link
// against; a further element type needs its own lines here.
template class ALineNode<float>;
template class ALineNode<double>;
template class ACurveKey<float>;
template class ACurveKey<double>;
template class CurveChangePacket<float>;
template class CurveChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
