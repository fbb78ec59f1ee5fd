#include "pipeline/culling/FrustumAgent.h"

#include <new>

#include "core/bsp/CellMember.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Distance of a double corner from a float plane: each product in double,
// rounded to float, summed in float in the order x, y, z, constant.
inline float Distance(const vec4<float>& p, const vec3<double>& c)
{
    const float x = static_cast<float>(static_cast<double>(p.x) * c.x);
    const float y = static_cast<float>(static_cast<double>(p.y) * c.y);
    const float z = static_cast<float>(static_cast<double>(p.z) * c.z);
    return ((x + y) + z) + p.w;
}

inline int FarthestCorner(const vec4<float>& p)
{
    return (p.x >= 0.0f ? 1 : 0) | (p.y >= 0.0f ? 2 : 0) | (p.z >= 0.0f ? 4 : 0);
}

inline vec3<double> Corner(const Objects::SBox3& b, int k)
{
    return {(k & 1) ? b.mMax.x : b.mMin.x, (k & 2) ? b.mMax.y : b.mMin.y, (k & 4) ? b.mMax.z : b.mMin.z};
}

// The planes of one clipping-plane set that a node is tested against.
struct ClipGroup
{
    Objects::APlaneSetBase* set = nullptr;
    // The planes to test.
    unsigned mask = 0;
    // Tested in double precision: a set combined with a double-precision one.
    bool wide = false;
};

// The enabled planes of a set, one bit per plane below its count.
inline unsigned EnabledPlanes(const Objects::APlaneSetBase& set)
{
    const int count =
        set.Count() < Objects::APlaneSetBase::kMaxPlanes ? set.Count() : Objects::APlaneSetBase::kMaxPlanes;
    return count > 0 ? set.EnableMask() & ((1u << count) - 1u) : 0u;
}

// The lowest `room` bits of a mask.
inline unsigned FirstPlanes(unsigned mask, int room)
{
    unsigned kept = 0;
    for (; mask && room > 0; mask &= mask - 1, --room)
        kept |= mask & (0u - mask);
    return kept;
}

inline double ClipDistance(const ClipGroup& g, int i, const vec3<double>& c)
{
    if (!g.wide || g.set->IsDoublePrecision())
        return g.set->Distance(i, c);
    const vec4<double> p = g.set->PlaneCoefficients(i);
    return ((c.x * p.x + c.y * p.y) + c.z * p.z) + p.w;
}

// Outside when the box lies outside one of the planes, else ClipPlanes when
// it straddles one (only asked of nodes with children), else 0.
ECullState TestClipping(const ClipGroup* groups, int count, const Objects::SBox3& box, bool hasChildren)
{
    for (int g = 0; g < count; ++g)
    {
        const int* farthest = groups[g].set->FarthestCorners();
        for (unsigned m = groups[g].mask; m; m &= m - 1)
        {
            const int i = __builtin_ctz(m);
            if (ClipDistance(groups[g], i, Corner(box, farthest[i])) < 0.0)
                return CullState::Outside;
        }
    }
    if (hasChildren)
        for (int g = 0; g < count; ++g)
        {
            const int* farthest = groups[g].set->FarthestCorners();
            for (unsigned m = groups[g].mask; m; m &= m - 1)
            {
                const int i = __builtin_ctz(m);
                if (ClipDistance(groups[g], i, Corner(box, 7 - farthest[i])) < 0.0)
                    return CullState::ClipPlanes;
            }
        }
    return 0;
}
} // namespace

[[gnu::always_inline]] inline EAgentControl
FrustumAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    if (state->CullingState() & CullState::Inside)
        return eContinue;
    Objects::ISpatialNode* node = state->SpatialNode();
    if (!node)
        return eContinue;
    if (ARenderNode* render = state->RenderNode())
        if (render->Test(ItemFlag::NoCulling))
            return eContinue;
    const int code = CullTest(dc, state, node);
    state->CullingState(static_cast<ECullState>(code));
    return (code & CullState::Outside) ? ePrune : eContinue;
}

int FrustumAgent::CullTest(Devices::ADrawContext& dc, TraversalState* state, Objects::ISpatialNode* node)
{
    const Objects::SBox3& box = state->CurrentBox();
    // The view planes are expressed in the context's view locale.
    Objects::SBox3 moved;
    Objects::ALocale* viewLocale = dc.ViewLocale();
    if (viewLocale)
    {
        moved = box;
        Objects::ALocaleStrategy::TransformBox(moved, nullptr, viewLocale);
    }
    const Objects::SBox3& viewBox = viewLocale ? moved : box;
    const vec4<float>* planes = dc.ViewPlanes();
    const ECullState incoming = state->CullingState();
    const bool hasChildren = node->HasChildren();

    int result = 0;
    for (ECullState mask = incoming & CullState::ViewPlanes; mask; mask &= mask - 1)
    {
        const int p = __builtin_ctz(mask);
        const int far = FarthestCorner(planes[p]);
        if (Distance(planes[p], Corner(viewBox, far)) < 0.0f)
            return CullState::Outside;
        if (hasChildren && Distance(planes[p], Corner(viewBox, 7 - far)) < 0.0f)
            result |= CullState::ViewPlane(p);
    }

    // The state keeps the node's render-node interface, looked up once.
    ARenderNode* render =
        node == state->SpatialNode()
            ? state->RenderNode()
            : (node->SpatialCell()
                   ? nullptr
                   : static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())));
    if (render)
    {
        // The node's own planes, held while they are tested, and the
        // context's planes that the context enables, as the device draws
        // with them.
        Objects::AutoPtr<Objects::APlaneSetBase> own(render->ClippingPlanes());
        ClipGroup groups[2];
        int count = 0;
        if (own.Get())
            if (const unsigned mask = EnabledPlanes(*own.Get()))
                groups[count++] = {own.Get(), mask, false};
        if ((incoming & CullState::ClipPlanes) && !render->Test(ItemFlag::IgnoreDCClipping))
            if (Objects::APlaneSetBase* dcPlanes = dc.ClippingPlanes())
                if (unsigned mask = EnabledPlanes(*dcPlanes) & dc.ClippingPlaneMask())
                {
                    if (count == 1)
                    {
                        // Combined, the node's planes come first and at most
                        // eight are kept, in double precision when either
                        // set is.
                        mask = FirstPlanes(mask, Objects::APlaneSetBase::kMaxPlanes -
                                                     __builtin_popcount(groups[0].mask));
                        const bool wide = own->IsDoublePrecision() || dcPlanes->IsDoublePrecision();
                        groups[0].wide = wide;
                        groups[count++] = {dcPlanes, mask, wide};
                    }
                    else
                        groups[count++] = {dcPlanes, mask, false};
                }
        if (count > 0)
            result |= TestClipping(groups, count, box, hasChildren);
        if (result & CullState::Outside)
            return CullState::Outside;
    }
    return result ? result : CullState::Inside;
}

void FrustumAgent::PrunesOnMemberBoxes(Devices::ADrawContext& dc, TraversalState* parent, const CellMember* members,
                                       int count, bool* pruned)
{
    const ECullState incoming = parent->CullingState();
    if ((incoming & CullState::Inside) || parent->WorldMatrix() || dc.ViewLocale() ||
        ARenderNode::RealizeAttributesMethodCB() != &ARenderNode::RealizeAttributesImp ||
        ARenderNode::RealizeBoxMethodCB() != &ARenderNode::RealizeWorldBoxImp)
    {
        for (int i = 0; i < count; ++i)
            pruned[i] = false;
        return;
    }
    // The planes still to test, and for each which side of the entry's box
    // holds the corner CullTest reads.
    const vec4<float>* all = dc.ViewPlanes();
    vec4<float> planes[6];
    int sides[6][3];
    int n = 0;
    for (ECullState mask = incoming & CullState::ViewPlanes; mask; mask &= mask - 1, ++n)
    {
        planes[n] = all[__builtin_ctz(mask)];
        sides[n][0] = planes[n].x >= 0.0f;
        sides[n][1] = planes[n].y >= 0.0f;
        sides[n][2] = planes[n].z >= 0.0f;
    }
    for (int i = 0; i < count; ++i)
    {
        const CellMember& m = members[i];
        bool outside = false;
        if (m.IsPlainGeometry())
            for (int k = 0; k < n && !outside; ++k)
            {
                const vec3<double> far{sides[k][0] ? m.mMax[0] : m.mMin[0], sides[k][1] ? m.mMax[1] : m.mMin[1],
                                       sides[k][2] ? m.mMax[2] : m.mMin[2]};
                outside = Distance(planes[k], far) < 0.0f;
            }
        pruned[i] = outside;
    }
}

VYX_AGENT_RUN_VISITS(FrustumAgent)
} // namespace Graphics
} // namespace Vyx
