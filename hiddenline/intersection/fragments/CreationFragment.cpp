/*
 * Computes the missing intersection edges in two phases. First the renderer traverses the world:
 * CullingAgent builds an occurrence tree below the root that Run passes in as a pointer parameter,
 * and GeometryAgent fills its nodes with meshes. Then Run turns the tree into pairs, intersects
 * them, stores the results and adds them to the result world. The two agents share the current
 * tree node through the ClientState attached to each traversal state. Tree and pairs live in a
 * RunState on Run's stack, so the agents may use the root during Render and not afterwards.
 */
#include "hiddenline/intersection/fragments/CreationFragment.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/IntersectPair.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "hiddenline/intersection/OccurrencePair.h"
#include "hiddenline/intersection/KeptWorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "hiddenline/intersection/fragments/ClientState.h"
#include "hiddenline/intersection/fragments/FragmentSupport.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/spatial/IWorld.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx::Graphics::IntersectionEdges
{
using Devices::AParameter;
using namespace FragmentSupport;

namespace
{
Objects::UString* RootNodeName()
{
    static Objects::UString* const name = Objects::Intern(u"IntersectionEdgesRootNode");
    return name;
}

Objects::UString* BoxInputName()
{
    static Objects::UString* const name = Objects::Intern(u"IntersectionEdgesBoundingBox");
    return name;
}

// The occurrence tree and pair list of one run, destroyed on every way out;
// each computed result's own reference is released with the list.
struct RunState
{
    OccurrenceNode root;
    ListOfOccurrencePairs pairs;
    AParameter* rootParameter = nullptr;

    ~RunState()
    {
        // A pair can end without a result, hence the test. The pairs were built from the tree and
        // are dropped before it is destroyed.
        for (OccurrencePair& pair : pairs)
            if (pair.mResult)
                pair.mResult->ReleaseRef();
        pairs.clear();
        OccurrenceNode::DestroyTree(&root);
        // The agents must not see a root that is gone.
        if (rootParameter)
        {
            rootParameter->AsPointer(nullptr);
            MarkChanged(rootParameter);
        }
    }
};
} // namespace

// CullingAgent has to come before GeometryAgent, which records into the tree node that
// CullingAgent has put in the client state.
const wchar* CreationFragment::DefaultAgents()
{
    // No LOD agent: intersection edges are geometry, so an occurrence a few
    // pixels wide keeps its cuts (its meshes are taken at the finest LOD).
    return u"DrawFilterAgent,RealizeBoxAgent,IntersectionEdges.CreationFragment.CullingAgent,SwapAgent,"
           u"IntersectionEdges.CreationFragment.GeometryAgent";
}

CreationFragment::CreationFragment()
    : AProcFragment(eCreatedInCode), mKept(new (std::nothrow) KeptWorldVertices)
{
    Name(InterfaceID());
    FragmentType(kProceduralFragmentType);
    FeatureLevel(5);
    SystemFragments::AddInput(*this, u"world", AParameter::eWorld);
    SystemFragments::AddInput(*this, u"camera", AParameter::eCamera);
    SystemFragments::AddInput(*this, u"intersectEdgesRenderer", AParameter::eRenderer);
    SystemFragments::AddInput(*this, u"intersectionEdgesWorld", AParameter::eWorld);
    if (AParameter* p = SystemFragments::AddInput(*this, u"boundingBox", AParameter::eBox3))
        WriteBox(p, Objects::SBox3());
    if (AParameter* p = SystemFragments::AddInput(*this, u"multiThreaded", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = SystemFragments::AddInput(*this, u"intersectEdgesAgents", AParameter::eString))
        p->AsString(u"");
    if (AParameter* p = SystemFragments::AddOutput(*this, u"intersectionEdgesCount", AParameter::eInt))
        p->AsInt(0);
}

// The kept vertices are not shared with the source: the copy starts with an empty store and fills
// it in its own runs.
CreationFragment::CreationFragment(const CreationFragment& other)
    : AProcFragment(other), mRenderer(CloneRenderer(other.mRenderer.Get())),
      mKept(new (std::nothrow) KeptWorldVertices)
{
}

CreationFragment::~CreationFragment() = default;

// Both agent inputs are checked before anything is traversed. A refused run returns before the
// count is written, so "intersectionEdgesCount" then still shows the previous run's number.
bool CreationFragment::Run(void* context)
{
    RunInputs in;
    if (!ReadRunInputs(*this, context, in))
        return false;
    const Objects::SBox3 box = ReadBox(EffectiveInput(Objects::Intern(u"boundingBox")));
    Devices::ARenderer* renderer = TakeRenderer(*this, mRenderer, u"intersectEdgesRenderer",
                                                u"intersectEdgesAgents", DefaultAgents(), in.multiThreaded);
    AParameter* boxInput = renderer ? renderer->GetParameter(BoxInputName()) : nullptr;
    if (!boxInput)
        return Refuse(Name()->Text(), u"The renderer has no \"IntersectionEdgesBoundingBox\" input.");
    WriteBox(boxInput, box);
    AParameter* rootInput = renderer->GetParameter(RootNodeName());
    if (!rootInput)
        return Refuse(Name()->Text(), u"The renderer has no \"IntersectionEdgesRootNode\" input.");

    // Declared before the root is handed out, so that each return from here on resets the
    // parameter and frees the tree, including the return after a failed Render.
    RunState run;
    run.rootParameter = rootInput;
    rootInput->AsPointer(&run.root);
    MarkChanged(rootInput);
    in.camera->Activate(*in.context);
    if (!renderer->Render(*in.context, in.world))
        return Refuse(Name()->Text(), u"The world could not be traversed.");

    // The count is the number of pairs, not of results: if 5 pairs are built and 3 of them get a
    // result, the output is 5 and the result world receives 3 nodes. Without pairs the output is 0
    // and the run still succeeds.
    OccurrenceNode::BuildPairList(&run.root, run.pairs);
    if (AParameter* count = Output(0))
        count->AsInt(static_cast<int>(run.pairs.size()));
    if (run.pairs.empty())
        return true;

    OccurrenceNode::SortPairs(run.pairs);
    {
        // The cache is given the address of the pair list, so the list is sorted beforehand and
        // not changed in length while the cache lives. KeepAll has to be called inside this block,
        // before the cache is destroyed; mKept, a member, outlives it and serves the next run.
        WorldVerticesCache cache(&run.pairs, WorldVerticesCache::kDefaultBudget, mKept.get());
        IntersectPair::Run(cache, run.pairs, in.multiThreaded);
        cache.KeepAll();
    }
    // The results are stored and added to the world while the pair list still holds its
    // references; RunState releases those when Run returns.
    IEAttribute::StoreResults(run.pairs);
    AParameter* resultWorld = EffectiveInput(Objects::Intern(u"intersectionEdgesWorld"));
    if (Objects::IWorld* world = resultWorld ? resultWorld->AsWorld() : nullptr)
        for (OccurrencePair& pair : run.pairs)
            if (pair.mResult)
                world->Add(pair.mResult);
    return true;
}

CreationFragment::CullingAgent::CullingAgent()
{
    AddAgentParameter(Inputs(), u"IntersectionEdgesRootNode", AParameter::ePointer);
    if (AParameter* p = AddAgentParameter(Inputs(), u"IntersectionEdgesBoundingBox", AParameter::eBox3))
        WriteBox(p, Objects::SBox3());
}

// The new parameters are filled from the source's members, not from its parameters. A copy made
// after the source's EndPass therefore starts with a null root and the box of the last pass.
CreationFragment::CullingAgent::CullingAgent(const CullingAgent& other)
    : FrustumAgent(other), mRoot(other.mRoot), mBox(other.mBox)
{
    // The parameters are the agent's own, as a new agent's are.
    if (AParameter* p = AddAgentParameter(Inputs(), u"IntersectionEdgesRootNode", AParameter::ePointer))
        p->AsPointer(mRoot);
    if (AParameter* p = AddAgentParameter(Inputs(), u"IntersectionEdgesBoundingBox", AParameter::eBox3))
        WriteBox(p, mBox);
}

// Takes both inputs into members once per pass, so that Visit need not look them up by name for
// each node. Run must have written them before Render.
bool CreationFragment::CullingAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    AParameter* root = Inputs()[RootNodeName()];
    mRoot = root ? static_cast<OccurrenceNode*>(root->AsPointer()) : nullptr;
    mBox = ReadBox(Inputs()[BoxInputName()]);
    return true;
}

// Adds one tree node for the visited state and leaves it in the client state, where GeometryAgent
// and the child states find it. Without a root there is no tree to build, so everything is pruned.
EAgentControl CreationFragment::CullingAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                                    Objects::IWorldIterator**)
{
    if (!mRoot || !mBox.Intersects(state->CurrentBox()))
        return ePrune;
    auto* client = static_cast<ClientState*>(state->Attach(ClientState::InterfaceID()));
    if (!client)
        return eSkipAgents;

    // The cull code as the frustum agent leaves it, for the agents after
    // this one; what lies outside the view still takes part.
    const ECullState code = state->CullingState();
    ARenderNode* render = state->RenderNode();
    const bool exempt = render && !render->SpatialCell() && render->Test(ItemFlag::NoCulling);
    // The test is made when the code says neither inside nor outside yet, the node is not exempt
    // from culling and there is a spatial node to test. Its outcome is just stored: returning
    // ePrune for a node outside the view would lose its intersections.
    if (!(code & (CullState::Inside | CullState::Outside)) && !exempt && state->SpatialNode())
        state->CullingState(static_cast<ECullState>(CullTest(dc, state, state->SpatialNode())));

    // The inherited node has to be read before it is replaced below. For example, the first
    // visited state has none, so its node A goes below mRoot; a child state inherits A, and its
    // node B goes below A.
    OccurrenceNode* parent = client->Node() ? client->Node() : mRoot;
    auto* node = new (std::nothrow) OccurrenceNode;
    // Pruning leaves the whole branch out; going on would hang its children below the wrong
    // parent.
    if (!node)
        return ePrune;
    OccurrenceNode::AddChildNode(parent, node);
    client->Node(node);
    return eContinue;
}

void CreationFragment::CullingAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    // The root belongs to the RunState of the current run, so the pointer must not be kept for a
    // later pass.
    mRoot = nullptr;
}

bool CreationFragment::GeometryAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    return true;
}

EAgentControl CreationFragment::GeometryAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                                     Objects::IWorldIterator**)
{
    auto* client = static_cast<ClientState*>(state->Attach(ClientState::InterfaceID()));
    if (!client)
        return eSkipAgents;
    // No node means that CullingAgent has not prepared this state, so there is nowhere to record
    // its meshes.
    if (!client->Node())
        return ePrune;
    OccurrenceNode::AddGeometry(client->Node(), *state);
    return eContinue;
}
} // namespace Vyx::Graphics::IntersectionEdges
