#include "pipeline/culling/FrustumAgent.h"

#include <new>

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
} // namespace

EAgentControl FrustumAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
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

    ARenderNode* render = node->SpatialCell()
                              ? nullptr
                              : static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID()));
    if (render)
    {
        Objects::AutoPtr<Objects::APlaneSetBase> clip(render->ClippingPlanes());
        if ((incoming & CullState::ClipPlanes) && !render->Test(ItemFlag::IgnoreDCClipping))
            if (Objects::APlaneSetBase* dcPlanes = dc.ClippingPlanes())
                clip = Objects::APlaneSetBase::CombinePlanes(clip.Get(), dcPlanes);
        if (Objects::APlaneSetBase* set = clip.Get())
        {
            const int count = set->Count();
            const uint16_t enabled = set->EnableMask();
            const int* farthest = set->FarthestCorners();
            for (int i = 0; i < count; ++i)
                if ((enabled >> i) & 1)
                    if (set->Distance(i, Corner(box, farthest[i])) < 0.0)
                        return CullState::Outside;
            if (hasChildren)
                for (int i = 0; i < count; ++i)
                    if (((enabled >> i) & 1) && set->Distance(i, Corner(box, 7 - farthest[i])) < 0.0)
                    {
                        result |= CullState::ClipPlanes;
                        break;
                    }
        }
    }
    return result ? result : CullState::Inside;
}
} // namespace Graphics
} // namespace Vyx
