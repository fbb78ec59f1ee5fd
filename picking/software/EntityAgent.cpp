/*
 * Answers a selection query for a node as a whole, so that many nodes need no test of their render
 * items. BeginPass takes the selection context, the hit list and the viewport index from the
 * agent's inputs, and Visit works on these for the rest of the pass. Visit sorts nodes into
 * point-like nodes, symbol nodes and the rest, and runs the node's own SelectTest or records a hit
 * itself. Tested then turns a test result into traversal control: abort, prune, or continue to the
 * later agents.
 */
#include "picking/software/EntityAgent.h"

#include <atomic>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "picking/software/RegionCullingAgent.h"
#include "picking/software/SelectionCallback.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "primitives/points/PointArrayNode.h"
#include "primitives/points/PointNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Shared by all agents and empty until SymbolViewportMaskReader installs a reader; atomic because
// passes may run while it is set.
std::atomic<EntityAgent::ViewportMaskReader> gMaskReader{nullptr};

bool IsPointLike(ARenderNode* node)
{
    static Objects::UString* const ids[] = {PointNode<float>::InterfaceID(), PointNode<double>::InterfaceID(),
                                            PointArrayNode<float>::InterfaceID(),
                                            PointArrayNode<double>::InterfaceID()};
    for (Objects::UString* id : ids)
        if (node->GetInterface(id))
            return true;
    return false;
}

// The parameter is deleted when the set refuses it, as nothing else holds it then. A failed
// allocation leaves the input out, which BeginPass reads as null or 0.
void AddInput(AAgent& agent, Objects::UString* name, int type)
{
    if (auto* p = new (std::nothrow) Devices::AParameter(name, type))
    {
        p->IsDirty(true);
        if (!agent.Inputs().Add(p))
            p->Delete();
    }
}
} // namespace

Objects::UString* EntityAgent::IntersectionListName()
{
    static Objects::UString* const id = Objects::Intern(u"Intersection List");
    return id;
}

Objects::UString* EntityAgent::ViewportIndexName()
{
    static Objects::UString* const id = Objects::Intern(u"ViewportIndex");
    return id;
}

Objects::UString* EntityAgent::SymbolNodeID()
{
    static Objects::UString* const id = Objects::Intern(u"SymbolNode");
    return id;
}

void EntityAgent::SymbolViewportMaskReader(ViewportMaskReader reader)
{
    gMaskReader.store(reader);
}

EntityAgent::EntityAgent()
{
    AddInput(*this, RegionCullingAgent::SelectionContextName(), Devices::AParameter::ePointer);
    AddInput(*this, IntersectionListName(), Devices::AParameter::ePointer);
    AddInput(*this, ViewportIndexName(), Devices::AParameter::eInt);
}

// The context and list are copied as bare pointers, so both agents name the same query objects
// until BeginPass reads the inputs again.
EntityAgent::EntityAgent(const EntityAgent& other)
    : AAgent(other), mContext(other.mContext), mList(other.mList), mViewportIndex(other.mViewportIndex)
{
}

EntityAgent& EntityAgent::operator=(const EntityAgent& other)
{
    AAgent::operator=(other);
    mContext = other.mContext;
    mList = other.mList;
    mViewportIndex = other.mViewportIndex;
    return *this;
}

bool EntityAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    Devices::AParameterSet& in = Inputs();
    Devices::AParameter* context = in[RegionCullingAgent::SelectionContextName()];
    Devices::AParameter* list = in[IntersectionListName()];
    Devices::AParameter* viewport = in[ViewportIndexName()];
    // A missing input gives null here rather than the pointer of an earlier pass; Visit then
    // leaves nodes undecided.
    mContext = context ? static_cast<Devices::SelectionContext*>(context->AsPointer()) : nullptr;
    mList = list ? static_cast<Devices::IIntersectionList*>(list->AsPointer()) : nullptr;
    mViewportIndex = viewport ? viewport->AsInt() : 0;
    return false;
}

// The node's own test against a copy of the hit list, for nodes that carry
// clipping planes: only whether it missed counts, the copy's records are
// dropped.
int EntityAgent::SelectAgainstCopy(ARenderNode* node, Devices::ADrawContext& dc, TraversalState* state) const
{
    Devices::IIntersectionList copy(*mList);
    // The creator is set on the copy explicitly, before the node's test can ask the list for new
    // intersections.
    copy.Creator(mList->Creator());
    const int result = node->SelectTest(dc, *mContext, *state, &copy);
    // A hit becomes "not handled", which Tested turns into eContinue, so the item tests decide and
    // record the real hits. A miss stays a miss and prunes the node.
    return result == Devices::eSelectionHit ? Devices::eSelectionNotHandled : result;
}

// Needs the context and list to be set, which Visit checks first. The stop conditions come before
// the result: with stopAfterFirstHit and one hit in the list, even an undecided node ends the
// traversal. Otherwise a hit or a miss prunes, since the node has answered for itself.
EAgentControl EntityAgent::Tested(int result, TraversalState* state) const
{
    if (result == Devices::eSelectionMiss && SelectionCallbackAborts(mContext))
        return eAbort;
    Devices::NodeState* record = state->SelectionState();
    if ((mContext->stopAfterFirstHit && mList->Count() >= 1) ||
        (record && (record->Flags() & Devices::NodeState::kStop)))
        return eAbort;
    return result != Devices::eSelectionNotHandled ? ePrune : eContinue;
}

EAgentControl EntityAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    if (!spatial || !node || spatial->SpatialCell() || !node->IsOriginal())
        return eSkipAgents;
    Devices::NodeState* record = state->SelectionState();
    if (!mContext || !mList || !record)
        return eContinue;

    if (IsPointLike(node))
    {
        const int result = node->Test(ItemFlag::HasClippingPlanes)
                               ? SelectAgainstCopy(node, dc, state)
                               : node->SelectTest(dc, *mContext, *state, mList);
        return Tested(result, state);
    }

    if (node->GetInterface(SymbolNodeID()))
    {
        unsigned mask = 0;
        // Loaded once, so that the null check and the call use the same reader even if another is
        // installed in between.
        ViewportMaskReader reader = gMaskReader.load();
        // The range check comes before the shift, which is undefined for 32 or more. With mask 10
        // (binary 1010), viewport 3 tests 10 & 8 and the symbol is shown; viewport 2 tests 10 & 4
        // and it is not.
        const bool shown = reader && reader(node, mask) && mViewportIndex >= 0 && mViewportIndex < 32 &&
                           (mask & (1u << mViewportIndex)) != 0;
        if (!shown)
            return SelectionCallbackAborts(mContext) ? eAbort : ePrune;
        return Tested(node->SelectTest(dc, *mContext, *state, mList), state);
    }

    if ((record->SelectionLevel() & Devices::eLevelObject) == 0)
        return eContinue;
    // Hits that need an intersection point, or a query for whole nodes, are left to the later
    // agents: the hit made below carries no point.
    if (mContext->wholeNode || (mContext->intersectionPoint & 0xF) != 0)
        return eContinue;
    // Outline-only selection hits what the outline crosses, which a node
    // wholly inside the region never is: such a node is left to the
    // geometric tests, as the ID-buffer road reads only the outline.
    if ((state->CullingState() & CullState::Inside) && mContext->mode != Devices::eSelectOutline)
    {
        Devices::IIntersection* hit = mList->NewItemIntersection();
        if (hit)
        {
            // Keeps the hit alive through the callback, which runs after the list has received it.
            Objects::AutoPtr<Devices::IIntersection> hold(hit);
            hit->HitNode(static_cast<Objects::ARefCounted*>(node));
            hit->HitPath(state->Path());
            hit->WorldMatrix(state->WorldMatrix());
            mList->Add(hit);
            hit->CheckOnHitCB(*mContext, *record);
        }
        // Read after the callback, so a stop flag raised on the record meanwhile takes effect at
        // this node.
        return mContext->stopAfterFirstHit || (record->Flags() & Devices::NodeState::kStop) ? eAbort : ePrune;
    }
    return Tested(node->SelectTest(dc, *mContext, *state, mList), state);
}
} // namespace Graphics
} // namespace Vyx
