#include "picking/software/RegionCullingAgent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include <typeinfo>

#include "core/bsp/CellMember.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "picking/software/EntityAgent.h"
#include "picking/software/SelectionCallback.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/objects/math/ALocaleStrategy.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// p times m with the division by w (none when w is 0).
vec3<double> Through(const Objects::ADevMatrix& m, const vec3<double>& p)
{
    const double x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    const double y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    const double z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
    const double w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    if (w == 0.0)
        return {x, y, z};
    return {x / w, y / w, z / w};
}

// Grows a box without extent to the world size of two pixels of the region.
[[gnu::noinline]] void GrowPointBox(Objects::SBox3& box, const Devices::ISelectionRegion2D& region)
{
    const Objects::ADevMatrix& vp = region.ViewProjMatrix();
    Objects::ADevMatrix inverse;
    if (!inverse.SetInverse(vp))
        return;
    const vec3<double> p = Through(vp, box.mMin);
    const vec2<float> inv = region.InverseWindowSize();
    const vec3<double> q0 = Through(inverse, p);
    const vec3<double> qx = Through(inverse, vec3<double>{p.x + 2.0 * inv.x, p.y, p.z});
    const vec3<double> qy = Through(inverse, vec3<double>{p.x, p.y + 2.0 * inv.y, p.z});
    const double grow[3] = {std::max(std::fabs(qx.x - q0.x), std::fabs(qy.x - q0.x)),
                            std::max(std::fabs(qx.y - q0.y), std::fabs(qy.y - q0.y)),
                            std::max(std::fabs(qx.z - q0.z), std::fabs(qy.z - q0.z))};
    box.mMin = {box.mMin.x - grow[0], box.mMin.y - grow[1], box.mMin.z - grow[2]};
    box.mMax = {box.mMax.x + grow[0], box.mMax.y + grow[1], box.mMax.z + grow[2]};
    box.ResetRadius();
}

// The smallest projected depth of the box's corners, by which every point of
// the box projects at least as deep; false when a corner lies at or behind
// the eye, where projected depth says nothing.
bool NearestDepth(const Objects::ADevMatrix& m, const Objects::SBox3& box, double& nearest)
{
    nearest = 1e300;
    for (int k = 0; k < 8; ++k)
    {
        const double x = k & 1 ? box.mMax.x : box.mMin.x;
        const double y = k & 2 ? box.mMax.y : box.mMin.y;
        const double z = k & 4 ? box.mMax.z : box.mMin.z;
        const double w = x * m(0, 3) + y * m(1, 3) + z * m(2, 3) + m(3, 3);
        if (!(w > 0.0))
            return false;
        nearest = std::min(nearest, (x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2)) / w);
    }
    return true;
}

// Hit depths are single-precision and interpolated from projected corners:
// a box counts as beyond the nearest hit only past this margin.
constexpr double kDepthMargin = 8.0 * FLT_EPSILON;
} // namespace

Objects::UString* RegionCullingAgent::SelectionContextName()
{
    static Objects::UString* const id = Objects::Intern(u"Selection Context");
    return id;
}

RegionCullingAgent::RegionCullingAgent()
{
    if (auto* p =
            new (std::nothrow) Devices::AParameter(SelectionContextName(), Devices::AParameter::ePointer))
    {
        p->IsDirty(true);
        if (!Inputs().Add(p))
            p->Delete();
    }
    if (auto* p = new (std::nothrow)
            Devices::AParameter(EntityAgent::IntersectionListName(), Devices::AParameter::ePointer))
    {
        p->IsDirty(true);
        if (!Inputs().Add(p))
            p->Delete();
    }
}

bool RegionCullingAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool parallel)
{
    Devices::AParameter* p = Inputs()[SelectionContextName()];
    mContext = p ? static_cast<Devices::SelectionContext*>(p->AsPointer()) : nullptr;
    Devices::AParameter* list = Inputs()[EntityAgent::IntersectionListName()];
    mList = list ? static_cast<Devices::IIntersectionList*>(list->AsPointer()) : nullptr;
    // Nodes can be tested on their kept boxes before their states are
    // prepared when the test is the pick point's, which reads nothing of the
    // node's record, when no callback hears of culled nodes, and when the
    // nodes' attribute and box hooks are the library's own, which leave a
    // node that is pruned no trace.
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    mEarly = mContext && !mContext->callback && region && typeid(*region) == typeid(Devices::PointRegion) &&
             ARenderNode::RealizeAttributesMethodCB() == &ARenderNode::RealizeAttributesImp &&
             ARenderNode::RealizeBoxMethodCB() == &ARenderNode::RealizeWorldBoxImp;
    // A serial pass visits each node right after its early test, on the
    // same thread: the test's answer is kept for the visit.
    mKeepsAnswers = mEarly && !parallel;
    mKept = KeptAnswer{};
    return true;
}

[[gnu::always_inline]] inline void RegionCullingAgent::PlaceInView(Devices::ADrawContext& dc, Devices::ISelectionRegion& region,
                                     Objects::ALocale* locale, Objects::SBox3& box)
{
    // A box in the view's own locale needs no shift.
    if (locale != dc.ViewLocale())
        Objects::ALocaleStrategy::TransformBox(box, locale, dc.ViewLocale());
    if (!box.IsEmpty() && static_cast<float>(box.mMin.x) == static_cast<float>(box.mMax.x) &&
        static_cast<float>(box.mMin.y) == static_cast<float>(box.mMax.y) &&
        static_cast<float>(box.mMin.z) == static_cast<float>(box.mMax.z))
        if (auto* screen = static_cast<Devices::ISelectionRegion2D*>(
                region.GetInterface(Devices::ISelectionRegion2D::InterfaceID())))
            GrowPointBox(box, *screen);
}

[[gnu::always_inline]] inline int RegionCullingAgent::PlaceOfKeptBox(Devices::ADrawContext& dc,
                                                                     Devices::ISelectionRegion& region,
                                                                     Objects::ISpatialNode* node,
                                                                     Objects::ALocale* locale,
                                                                     Objects::SBox3& box) const
{
    PlaceInView(dc, region, locale, box);
    // The point's test reads no record.
    const int place = region.CompareToBoundingBox(*mContext, nullptr, box);
    // A visit of the node that compares the same box takes this answer.
    if (mKeepsAnswers && place != Devices::eRegionOutside)
        mKept = KeptAnswer{node, &region, box.mMin, box.mMax, place};
    return place;
}

bool RegionCullingAgent::PrunesOnKeptBox(Devices::ADrawContext& dc, TraversalState* parent,
                                         Objects::ISpatialNode* node, ARenderNode* renderNode) const
{
    // Only where the box the region would be compared with is known without
    // the node's state: outside any subtree wholly inside the region, under
    // no matrix for a plain geometry node (whose box in the pass is its kept
    // world box) or a cell, and under a parent's matrix for a plain geometry
    // node that keeps its box for that parent.
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    if (!mEarly || !region || (parent->CullingState() & CullState::Inside))
        return false;
    if (parent->WorldMatrix())
    {
        if (!renderNode || typeid(*renderNode) != typeid(GeometryNode) ||
            renderNode->Test(ItemFlag::NoCulling | ItemFlag::Billboard))
            return false;
        Objects::SBox3 box;
        Objects::ALocale* locale = nullptr;
        return static_cast<GeometryNode*>(renderNode)->KeptBoxUnder(*parent, box, locale) &&
               PlaceOfKeptBox(dc, *region, node, locale, box) == Devices::eRegionOutside;
    }
    if (renderNode)
    {
        // A box still to be made is made by the node's visit, under its claim.
        if (typeid(*renderNode) != typeid(GeometryNode) ||
            renderNode->Test(ItemFlag::NoCulling | ItemFlag::Billboard) ||
            !renderNode->Test(ItemFlag::WorldBoxValid) || renderNode->Style())
            return false;
        Objects::SBox3 box = renderNode->WorldBox();
        return !IsInfiniteBox(box) &&
               PlaceOfKeptBox(dc, *region, node, renderNode->Locale(), box) == Devices::eRegionOutside;
    }
    // Most cells a pick reaches are crossed: what makes a cell's box in the
    // pass its kept box is asked only of those it misses.
    Objects::SBox3 box = node->WorldBox();
    if (box.mMin.x == Objects::SBox3::mInfinity.x && box.mMax.x == -Objects::SBox3::mInfinity.x)
        return false;
    return PlaceOfKeptBox(dc, *region, node, parent->WorldLocale(), box) == Devices::eRegionOutside &&
           node->IsCell() && !RealizeBoxAgent::WantsLargestPixelSize(node);
}

bool RegionCullingAgent::PrunesOnMemberBox(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                                           const CellMember& member) const
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    if (!mEarly || !region || (parent->CullingState() & CullState::Inside))
        return false;
    // An early pass's region is a point region (BeginPass). Under no matrix
    // and without locales the entry's box is compared as it is; the box of a
    // point is grown before it is compared, so it is left to the kept box,
    // as is any other case.
    if (!parent->WorldMatrix() && member.IsPlainGeometry() && member.HasNoLocale() && !dc.ViewLocale() &&
        static_cast<Devices::PointRegion*>(region)->SegmentReady() && !member.IsPointLike() &&
        region->CompareToBoundingBox(*mContext, nullptr, member.Box()) == Devices::eRegionOutside)
        return true;
    return PrunesOnKeptBox(dc, parent, node, node);
}

bool RegionCullingAgent::BeyondNearestHit(Devices::ISelectionRegion& region, const Devices::NodeState* record,
                                          const Objects::SBox3& box) const
{
    // Only where every hit is ordered by its depth: the nearest object hit
    // through a pick point, which a deeper box can no longer replace.
    if (!mList || !mContext->ClosestHitOnly() || mContext->wholeNode ||
        (region.RegionType() & Devices::kRegionKindMask) != Devices::eRegionPoint)
        return false;
    if (!record || record->SelectionLevel() != Devices::eLevelObject)
        return false;
    float limit = 0.0f;
    if (!mList->TryGetMinimumDistance(limit))
        return false;
    auto* screen = static_cast<Devices::ISelectionRegion2D*>(
        region.GetInterface(Devices::ISelectionRegion2D::InterfaceID()));
    double nearest = 0.0;
    return screen && NearestDepth(screen->ViewProjMatrix(), box, nearest) &&
           nearest > static_cast<double>(limit) + kDepthMargin * std::max(1.0, std::fabs(double(limit)));
}

EAgentControl RegionCullingAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                        Objects::IWorldIterator**)
{
    if (state->CullingState() & CullState::Inside)
        return eContinue;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    if (spatial && !spatial->SpatialCell())
        if (ARenderNode* node = state->RenderNode())
            if (node->Test(ItemFlag::NoCulling))
                return eContinue;
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    if (!region || !mContext)
        return eContinue;
    Objects::SBox3 box = state->CurrentBox();
    PlaceInView(dc, *region, state->WorldLocale(), box);
    Devices::NodeState* record = state->SelectionState();
    // The point's test reads nothing but the box: an answer for the same box
    // in this pass stands.
    int place = mKeepsAnswers && mKept.Answers(spatial, region, box)
                    ? mKept.place
                    : region->CompareToBoundingBox(*mContext, record, box);
    if (place != Devices::eRegionOutside && BeyondNearestHit(*region, record, box))
        place = Devices::eRegionOutside;
    if (place == Devices::eRegionOutside)
    {
        state->CullingState(CullState::Outside);
        return SelectionCallbackAborts(mContext) ? eAbort : ePrune;
    }
    if (place == Devices::eRegionInside)
        state->CullingState(CullState::Inside);
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
