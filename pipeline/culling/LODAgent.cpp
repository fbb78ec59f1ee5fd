/*
 * Measures how large each visited node appears on screen and lets a strategy turn that into a
 * level of detail. BeginPass derives the projection figures and looks up the strategy held in the
 * agent's input; the visits then read those members without changing them. For each node,
 * ProjectNode stores the screen figures on the state, the strategy sets the level from them, and
 * ClassifyLevel turns level 0 into a prune. VisitRun does the same work for a batch, reading the
 * shared values once when the strategy is exactly the pixel-based one.
 */
#include "pipeline/culling/LODAgent.h"

#include <cmath>
#include <new>
#include <typeinfo>

#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "pipeline/culling/ILODStrategy.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
bool IsPerspective(const Objects::ADevMatrix& p)
{
    // With zeros in these three entries the fourth output coordinate does not depend on the
    // position, so there is no division by depth: a parallel projection.
    return !(p(0, 3) == 0.0f && p(1, 3) == 0.0f && p(2, 3) == 0.0f);
}
} // namespace

Objects::UString* LODAgent::StrategyInputName()
{
    static Objects::UString* const id = Intern(u"LOD Strategy");
    return id;
}

LODAgent::LODAgent()
{
    Initialize(new (std::nothrow) PixelBasedLODStrategy());
}

LODAgent::LODAgent(const LODAgent& other) : AAgent()
{
    // The strategy is cloned so that the two agents do not share its settings. If there is none,
    // or it cannot be cloned into a strategy, the copy falls back to a new pixel-based one.
    ILODStrategy* strategy = nullptr;
    Devices::AParameter* input = const_cast<LODAgent&>(other).Inputs()[StrategyInputName()];
    if (input && input->AsCountedObject())
    {
        auto* clone = dynamic_cast<Objects::IClone*>(input->AsCountedObject());
        Objects::IClone* copy = clone ? clone->Clone() : nullptr;
        strategy = copy ? dynamic_cast<ILODStrategy*>(copy) : nullptr;
        // The clone is of no use if it is not a strategy, and nothing else holds it, so it is
        // destroyed here.
        if (copy && !strategy)
            delete copy;
    }
    if (!strategy)
        strategy = new (std::nothrow) PixelBasedLODStrategy();
    Initialize(strategy);
}

void LODAgent::Initialize(ILODStrategy* strategy)
{
    // The strategy is kept in the input only; both pointers stay null until BeginPass looks it up,
    // and until then visits change nothing.
    mStrategy = nullptr;
    mPixelStrategy = nullptr;
    auto* input = new (std::nothrow)
        Devices::AParameter(StrategyInputName(), Devices::AParameter::eCountedObject, 0, 0);
    if (!input)
    {
        // Without an input there is no holder for the strategy, so it is released here.
        if (strategy)
            strategy->Delete();
        return;
    }
    input->AsCountedObject(strategy);
    Inputs().Add(input);
}

void LODAgent::ComputeFigures(const Devices::ADrawContext& dc, float& scale, float& extent)
{
    const Objects::ADevMatrix& p = dc.Projection();
    const vec2<int> size = dc.ViewportSize();
    // The longer side of the viewport is used, x on a tie: 1920 by 1080 gives an extent of 1920
    // and the horizontal scale.
    const bool xAxis = size.x >= size.y;
    extent = static_cast<float>(xAxis ? size.x : size.y);
    if (!IsPerspective(p))
    {
        const int c = xAxis ? 0 : 1;
        // The column's length is the scale along the chosen axis even if the matrix also rotates.
        // A view 10 units wide has length 0.2, so the scale is 0.1.
        const float s = std::sqrt((p(0, c) * p(0, c) + p(1, c) * p(1, c)) + p(2, c) * p(2, c));
        scale = 1.0f / std::fabs(2.0f / s);
    }
    else
    {
        // Half the cotangent of half the field of view. An entry of 1 means a half angle of 45
        // degrees, so the scale is 0.5.
        const float a = atanf(1.0f / (xAxis ? p(0, 0) : p(1, 1)));
        scale = 0.5f / tanf(std::fabs(2.0f * a) * 0.5f);
    }
}

bool LODAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    ComputeFigures(dc, mScale, mExtent);
    dc.LODProjectionScale(mScale);
    dc.ViewportExtent(mExtent);
    const Objects::ADevMatrix& p = dc.Projection();
    mPerspective = IsPerspective(p);
    // The depth that the projection maps to zero. With p(2,2) = 1.01 and p(3,2) = -1.01 it is 1.
    mNear = -p(3, 2) / p(2, 2);
    Devices::AParameter* input = Inputs()[StrategyInputName()];
    Objects::ARefCounted* object = input ? input->AsCountedObject() : nullptr;
    mStrategy =
        object ? static_cast<ILODStrategy*>(object->GetInterface(ILODStrategy::InterfaceID())) : nullptr;
    // The exact type is required, not just a derived one: the fast path calls ComputeLevel
    // directly and would bypass a subclass's own ComputeLOD.
    mPixelStrategy = mStrategy && typeid(*object) == typeid(PixelBasedLODStrategy)
                         ? static_cast<PixelBasedLODStrategy*>(object)
                         : nullptr;
    return true;
}

[[gnu::always_inline]] inline EAgentControl
LODAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    if (!mStrategy)
        return eContinue;
    Objects::ISpatialNode* node = state->SpatialNode();
    if (ARenderNode* render = state->RenderNode())
        if (render->Test(ItemFlag::NoCulling))
            return eContinue;
    ComputeNodeLOD(dc, state, node);
    return (state->CullingState() & CullState::InvisibleLOD) ? ePrune : eContinue;
}

EAgentControl LODAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** it)
{
    return VisitState(dc, state, it);
}

int LODAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                       EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    // A derived agent or another strategy goes through the per-node visit. Past this test
    // mPixelStrategy is set, and so mStrategy is too, which ClassifyLevel relies on.
    if (!mPixelStrategy || !IsExactly<LODAgent>(*this))
        return VisitRunAs<LODAgent, &LODAgent::VisitState>(*this, dc, states, count, results, subIterators);
    // The library's own strategy: what it and the projection read for every
    // node is read once for the run.
    PixelBasedLODStrategy::RunLevels run;
    mPixelStrategy->PrepareRun(run);
    const Projection view = ProjectionOf(dc);
    PixelBasedLODStrategy& strategy = *mPixelStrategy;
    for (int i = 0; i < count; ++i)
    {
        TraversalState* state = states[i];
        // Set before the tests, so a node skipped by either of them passes on to the next agent.
        results[i] = eContinue;
        if (ARenderNode* render = state->RenderNode())
            if (render->Test(ItemFlag::NoCulling))
                continue;
        if (!ProjectNode(view, state))
            continue;
        strategy.ComputeLevel(*state, run);
        ClassifyLevel(state, state->SpatialNode());
        if (state->CullingState() & CullState::InvisibleLOD)
            results[i] = ePrune;
    }
    return count;
}

void LODAgent::ComputeNodeLOD(Devices::ADrawContext& dc, TraversalState* state, Objects::ISpatialNode* node)
{
    if (!ProjectNode(ProjectionOf(dc), state))
        return;
    if (mPixelStrategy)
        mPixelStrategy->ComputeLevel(*state);
    else
        mStrategy->ComputeLOD(state, 128);
    ClassifyLevel(state, node);
}

inline void LODAgent::ClassifyLevel(TraversalState* state, Objects::ISpatialNode* node)
{
    // Level 0 replaces the whole culling state, and the visit then prunes on it. A cell at level 1
    // is raised to 2 when the strategy wants no impostors for cells, which keeps it out of the
    // imposter band so that its contents are visited.
    if (state->GeomLOD() == 0)
        state->CullingState(CullState::InvisibleLOD);
    else if (state->GeomLOD() == 1 && node && node->IsCell() && !mStrategy->DrawImpostorsForCells())
        state->GeomLOD(2);
}

inline LODAgent::Projection LODAgent::ProjectionOf(const Devices::ADrawContext& dc) const
{
    const vec4<float>& plane = dc.ViewPlanes()[kNearPlane];
    return Projection{dc.ViewLocale(),
                      static_cast<double>(plane.x),
                      static_cast<double>(plane.y),
                      static_cast<double>(plane.z),
                      plane.w,
                      mNear,
                      mScale + mScale,
                      mExtent,
                      mPerspective};
}

inline bool LODAgent::ProjectNode(const Projection& view, TraversalState* state)
{
    // Figures already on the state are reused, and the strategy still runs on them.
    if (!state->LargestPixelSizeReady())
    {
        const float r = state->CurrentLODRadius();
        // Written as a negation so that a NaN radius is rejected along with zero and negative
        // ones. The node then keeps its level and is not pruned here.
        if (!(r > 0.0f))
            return false;
        vec3<double> c = state->CurrentBox().Center();
        if (view.viewLocale)
            c = Objects::ALocaleStrategy::TransformPoint(c, nullptr, view.viewLocale);
        const float py = static_cast<float>(view.y * c.y);
        const float px = static_cast<float>(view.x * c.x);
        const float pz = static_cast<float>(view.z * c.z);
        const float d = (((py + px) + pz) + view.w) + view.near;
        // Distance to the nearest point of the bounding sphere; it is negative when the sphere
        // reaches past the point distances are measured from.
        state->ScreenDistance(d - r);
        if (view.perspective && !(d > 0.0f))
        {
            // A centre at or behind the eye would divide by zero or give a negative size, so the
            // node counts as filling the view.
            state->ScreenSize(1.0f);
            state->ScreenArea(0.7853982f);
            state->PixelSize(32768.0f);
        }
        else
        {
            // The doubled scale turns the radius into a diameter. With scale 0.5, radius 1,
            // distance 10 and extent 1920, the size is 0.1 of the view, the pixel size 192, and
            // the area, that of a circle with this diameter, about 0.00785.
            const float size = view.perspective ? view.twiceScale * r / d : view.twiceScale * r;
            state->ScreenSize(size);
            state->ScreenArea(size * 0.7853982f * size);
            state->PixelSize(size * view.extent);
        }
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx
