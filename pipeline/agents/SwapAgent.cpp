/*
 * Fills a traversal state with the render items of its node. A visit applies the node's flags,
 * realizes it, applies its attributes and then takes the items from its attribute cache or, when a
 * style graph applies, from what that graph yields. BeginPass copies the inputs into members and
 * has to run before the visits, which read those members and not the inputs; EndPass lets go of
 * the held graph. Single visits and runs share one Swap template. An unchanged plain node can be
 * answered early by comparing change stamps; otherwise invisible items are dropped and missing
 * vertex channels completed last.
 */
#include "pipeline/agents/SwapAgent.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/nodes/AttributeResourceManager.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "core/style/IStyleEngine.h"
#include "core/style/StyleGraph.h"
#include "core/style/StyleGraphContext.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/ItemChangeStamp.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShaderStageSet.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The interface an object must offer to be held as the style graph. StyleGraphName interns the
// same text, but as the name of the input.
Objects::UString* StyleGraphID()
{
    static Objects::UString* const id = Intern(u"StyleGraph");
    return id;
}

// Whether completing missing channels has anything to do for these items:
// an override effect, or an item that asks for it.
inline bool ChannelsToComplete(Devices::ADrawContext& dc, Devices::ListOfRenderables& items)
{
    // True even for an empty list, in which case CompleteMissingChannels has nothing to loop over.
    if (dc.OverrideEffectInstance())
        return true;
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
        if (Devices::IRenderItem* item = items[i])
            if (item->NeedsMissingChannels())
                return true;
    return false;
}
} // namespace

// These names are used both to add the inputs and to look them up again in BeginPass, so both
// sides must keep to the same functions.
Objects::UString* SwapAgent::UseStyleGraphName()
{
    static Objects::UString* const id = Intern(u"UseStyleGraph");
    return id;
}
Objects::UString* SwapAgent::StyleGraphName()
{
    static Objects::UString* const id = Intern(u"StyleGraph");
    return id;
}
Objects::UString* SwapAgent::EnableComputeMissingChannelName()
{
    static Objects::UString* const id = Intern(u"EnableComputeMissingChannel");
    return id;
}

SwapAgent::SwapAgent()
    : mBaseDataID(AttributeLODList::BaseDataID()), mRenderItemID(Devices::IRenderItem::InterfaceID()),
      mPlainItemID(Devices::RenderItem::InterfaceID())
{
    Initialize();
}

// Settings come from the prototype's inputs rather than its members, so a value set since its last
// BeginPass is carried over too. They are read by position, 0, 1 and 2, which is the order in
// which Initialize adds them; a change to that order has to be made here as well.
SwapAgent::SwapAgent(SwapAgent& prototype)
    : AAgent(), mBaseDataID(AttributeLODList::BaseDataID()),
      mRenderItemID(Devices::IRenderItem::InterfaceID()), mPlainItemID(Devices::RenderItem::InterfaceID())
{
    Devices::AParameterSet& in = prototype.Inputs();
    if (in.Count() > 0 && in[0])
        mUseStyleGraph = in[0]->AsBool();
    if (in.Count() > 1 && in[1] && in[1]->AsCountedObject())
    {
        Objects::ARefCounted* object = in[1]->AsCountedObject();
        if (object->GetInterface(StyleGraphID()))
            HoldGraph(object);
    }
    if (in.Count() > 2 && in[2])
        mEnableComputeMissingChannel = in[2]->AsBool();
    Initialize();
}

SwapAgent::~SwapAgent()
{
    HoldGraph(nullptr);
}

// Copies the settings held in members and takes a reference of its own to the other agent's graph.
SwapAgent& SwapAgent::operator=(const SwapAgent& other)
{
    AAgent::operator=(other);
    mUseStyleGraph = other.mUseStyleGraph;
    mEnableComputeMissingChannel = other.mEnableComputeMissingChannel;
    HoldGraph(other.mStyleGraph.load());
    return *this;
}

// Makes `graph` the held one, or none when null. The new reference is taken before the old one is
// released, so holding the same graph again cannot drop its last reference in between. The
// exchange hands the old pointer to one caller alone, so it is released once.
void SwapAgent::HoldGraph(Objects::ARefCounted* graph)
{
    if (graph)
        graph->AddRef();
    Objects::ARefCounted* previous = mStyleGraph.exchange(graph);
    if (previous)
        previous->ReleaseRef();
}

// Adds the three inputs with the members' present values, so both constructors must have set the
// members before they call it.
void SwapAgent::Initialize()
{
    auto add = [this](Objects::UString* name, int type, bool flags) -> Devices::AParameter*
    {
        auto* p = new (std::nothrow) Devices::AParameter(name, type, 0, 0);
        if (!p)
            return nullptr;
        if (flags)
            p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
        // The set owns the parameter once Add succeeds; a refused one is still ours to delete.
        // Callers get null in both failure cases and leave that input out.
        if (!Inputs().Add(p))
        {
            p->Delete();
            return nullptr;
        }
        return p;
    };
    if (Devices::AParameter* p = add(UseStyleGraphName(), Devices::AParameter::eBool, true))
    {
        p->AsBool(mUseStyleGraph);
    }
    if (Devices::AParameter* p = add(StyleGraphName(), Devices::AParameter::eCountedObject, false))
    {
        p->AsCountedObject(mStyleGraph.load());
        // Cleared after the value is set, so this input starts without flags whatever setting the
        // value did to them. The two bool inputs keep the flag given in the lambda.
        p->Flags(0);
    }
    if (Devices::AParameter* p = add(EnableComputeMissingChannelName(), Devices::AParameter::eBool, true))
    {
        p->AsBool(mEnableComputeMissingChannel);
    }
}

// An input that is missing leaves its bool member as it was, whereas a missing graph input, or an
// object that is no style graph, counts as no graph and releases the held one.
bool SwapAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    if (Devices::AParameter* p = Inputs()[UseStyleGraphName()])
        mUseStyleGraph = p->AsBool();
    Objects::ARefCounted* graph = nullptr;
    if (Devices::AParameter* p = Inputs()[StyleGraphName()])
        if (Objects::ARefCounted* object = p->AsCountedObject())
            if (object->GetInterface(StyleGraphID()))
                graph = object;
    // The invalidation must come before HoldGraph, which may release the last reference to the old
    // graph while `previous` still points into it. An unchanged graph skips both steps and keeps
    // its stylized data.
    if (graph != mStyleGraph.load())
    {
        // The stylized data of the graph held before is dropped from every node.
        if (Objects::ARefCounted* held = mStyleGraph.load())
            if (auto* previous = static_cast<StyleGraph*>(held->GetInterface(StyleGraph::InterfaceID())))
                AttributeResourceManager::Instance().InvalidateAllStylizedData(previous);
        HoldGraph(graph);
    }
    if (Devices::AParameter* p = Inputs()[EnableComputeMissingChannelName()])
        mEnableComputeMissingChannel = p->AsBool();
    return false;
}

// Drops the agent's reference but leaves the input alone, so the next BeginPass can take the graph
// from there again.
void SwapAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    Objects::ARefCounted* previous = mStyleGraph.exchange(nullptr);
    if (previous)
        previous->ReleaseRef();
}

void SwapAgent::RealizeNode(ARenderNode* node, Devices::ADrawContext& dc, TraversalState& state,
                            Objects::IWorldIterator** iterator)
{
    node->RealizeNode(dc, state, iterator);
}

// The one body behind all visits. `kRun` is true for SwapInRun, where a plain node's realization
// may be called directly; otherwise the call goes through RealizeNode. Every path returns
// eContinue, so results show in the state's item list and not in the return value.
template <bool kRun>
[[gnu::always_inline]] inline EAgentControl
SwapAgent::Swap(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** iterator)
{
    if (state->CullingState() & CullState::Occluded)
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node)
        return eContinue;
    // A plain geometry node (the usual node of a big scene) answers from its
    // flags what the virtual accessors would, and its one item is its own.
    GeometryNode* plain = IsExactly<GeometryNode>(*node) ? static_cast<GeometryNode*>(node) : nullptr;
    // Read once and used for the whole visit, so the tests below agree with one another.
    const unsigned long flags = node->ItemFlags();
    const bool lods = plain ? (flags & ItemFlag::HasLODs) != 0 : node->HasLODs();
    const int lod = lods ? state->GeomLOD() : 15;

    Devices::ShaderStageSet* nodeStages = nullptr;
    if (flags & ItemFlag::HasPriority)
        state->DepthPriority(node->Priority());
    if (flags & ItemFlag::HasGraphicScheme)
        if (Devices::GraphicScheme* scheme = node->LocalGraphicScheme())
            state->LocalGraphicScheme(scheme);
    if (flags & ItemFlag::HasShaderStageSet)
    {
        // Kept beyond this block, because CompleteMissingChannels falls back on it for items
        // without a stage set of their own.
        nodeStages = node->LocalShaderStageSet();
        if (nodeStages)
            state->LocalShaderStageSet(nodeStages);
    }
    if (flags & ItemFlag::NoReceiveShadow)
        state->ReceiveShadow(false);
    // Written on every visit, true or false, unlike the settings above, which are touched only
    // when their flag is set.
    state->PreserveDrawOrder((flags & ItemFlag::PreserveDrawOrder) != 0);

    // A plain node's realization is the node's own (the run visits only
    // agents of this class itself); its planes, without the flag, are none.
    if (kRun && plain)
        plain->RealizeOwnItem(dc, *state, iterator,
                              (flags & ItemFlag::HasClippingPlanes) ? plain->ClippingPlanes() : nullptr);
    else
        RealizeNode(node, dc, *state, iterator);

    AttributeLODList* list = node->Attributes();
    // Without a list there is nothing to swap in, but realization may have put items in the state,
    // and those can still lack channels.
    if (!list)
    {
        if (mEnableComputeMissingChannel && ChannelsToComplete(dc, state->RenderItems()))
            CompleteMissingChannels(dc, state, lod, nodeStages);
        return eContinue;
    }
    if (plain)
        plain->ApplyOwnAttributes(dc, *state);
    else
        node->ApplyAttributes(dc, *state);

    StyleGraph* graph = nullptr;
    if (mUseStyleGraph)
    {
        // A held graph goes before the node's own style, which is asked for only when the agent
        // holds none.
        if (Objects::ARefCounted* held = mStyleGraph.load())
            graph = static_cast<StyleGraph*>(held->GetInterface(StyleGraph::InterfaceID()));
        else if (flags & ItemFlag::HasStyle)
            graph = node->Style();
    }
    // A plain node whose cache holds its own item alone (the usual case)
    // reuses the answer of an earlier visit while nothing it was made from
    // changed: the item is visible and has no channels to complete.
    Devices::IRenderItem* own = plain ? plain->RenderItem() : nullptr;
    uint32_t stamp = Devices::ItemChangeStamp::kNone;
    // Each condition rules out something the stored answer does not cover: a style graph, another
    // input type, further cache entries, an override effect, or items that realization has already
    // added. If one fails, `stamp` stays kNone and nothing is stored at the end of the visit.
    if (!graph && own && state->InputType() == mBaseDataID &&
        list->HoldsOnly(static_cast<Objects::ARefCounted*>(own)) && !dc.OverrideEffectInstance() &&
        state->RenderItems().Count() == 0)
    {
        // Taken before the work and not after it. If it reads 7 here and a setter moves it to 8
        // during the visit, 7 is stored, and the next visit reads 8, finds no match and does the
        // work again.
        stamp = Devices::ItemChangeStamp::Current();
        if (plain->SwapStamp() == stamp)
        {
            // The checks for visibility and channels below can be left out, since AnswerHolds
            // passed before this stamp was stored.
            state->RenderItems().Add(own);
            return eContinue;
        }
    }

    Objects::ARefCounted* single = nullptr;
    if (graph)
        StylizedSwap(dc, *state, *list, *graph, lod);
    else if (list->SingleEntry(single))
    {
        // A node's one ready item, taken here as AddCachedItems would.
        if (single && state->InputType() == mBaseDataID)
        {
            if (own && single == static_cast<Objects::ARefCounted*>(own))
                state->RenderItems().Add(own);
            else if (auto* item = static_cast<Devices::IRenderItem*>(single->GetInterface(mRenderItemID)))
                state->RenderItems().Add(item);
        }
    }
    else
        AddCachedItems(*state, *list, AttributeLODList::UnstylizedID(), lod, 0);
    // Only stylized or temporary lists hold anything to clear.
    if (list->IsStylized() || list->IsTemporary())
        list->ClearTemporary();

    // Items whose effect leaves no trace are not drawn.
    if (dc.IsDrawing())
    {
        Devices::ListOfRenderables& items = state->RenderItems();
        for (int i = 0; i < items.Count(); ++i)
            if (Devices::IRenderItem* item = items[i])
                if (Devices::EffectInstance* e = item->EffectInst())
                    if (e->IsInvisible())
                        items.SetAt(i, nullptr);
    }
    if (mEnableComputeMissingChannel && ChannelsToComplete(dc, state->RenderItems()))
        CompleteMissingChannels(dc, state, lod, nodeStages);
    // Judged last, on the list as it stands after invisible items were nulled and channels
    // completed. A nulled item fails the comparison with `own`, so a hidden item is never stored
    // as the answer.
    if (stamp != Devices::ItemChangeStamp::kNone && AnswerHolds(state->RenderItems(), own))
        plain->SwapStamp(stamp);
    return eContinue;
}

bool SwapAgent::AnswerHolds(Devices::ListOfRenderables& items, Devices::IRenderItem* own) const
{
    // Kept only for an item whose setters move the stamp on, left in place,
    // visible whether the pass draws or not, and complete; an effect whose
    // visibility the stamp does not cover is asked again on every visit.
    if (items.Count() != 1 || items[0] != own || own->NeedsMissingChannels() ||
        !own->GetInterface(mPlainItemID))
        return false;
    Devices::EffectInstance* e = own->EffectInst();
    return !e || (e->VisibilityFollowsStamp() && !e->IsInvisible());
}

// Appends to the state's items without clearing them, so repeated calls add up. Entries that are
// null or offer no render item interface are passed over.
void SwapAgent::AddCachedItems(TraversalState& state, AttributeLODList& list, Objects::UString* id, int lod,
                               unsigned styleLOD)
{
    // A node's one ready item (the usual case) is taken without a container.
    Objects::ARefCounted* single = nullptr;
    if (list.SingleEntry(single))
    {
        // A single entry stands for unstylized base data, so a request for another type or ID gets
        // nothing from it.
        if (single && state.InputType() == AttributeLODList::BaseDataID() &&
            id == AttributeLODList::UnstylizedID())
            if (auto* item = static_cast<Devices::IRenderItem*>(
                    single->GetInterface(Devices::IRenderItem::InterfaceID())))
                state.RenderItems().Add(item);
        return;
    }
    CacheContainer container;
    if (!list.GetClosestCacheContainer(container, state.InputType(), id, lod, styleLOD))
        return;
    const int count = container.Count();
    for (int i = 0; i < count; ++i)
        if (Objects::ARefCounted* entry = container[i])
            if (auto* item = static_cast<Devices::IRenderItem*>(
                    entry->GetInterface(Devices::IRenderItem::InterfaceID())))
                state.RenderItems().Add(item);
}

// Works in three steps: bind the graph to the engine, hand it the realized items as attached data,
// then interpret its outputs and fetch the items cached under the IDs they name. The caller must
// pass a state whose realization is done, as its items are the graph's input.
void SwapAgent::StylizedSwap(Devices::ADrawContext& dc, TraversalState& state, AttributeLODList& list,
                             StyleGraph& graph, int lod)
{
    // A graph's "SymbolEngine" input takes the system's stylization engine
    // when it holds none, and its "SymbolRenderer" input the engine's active
    // renderer. Visits of one graph on several threads bind it under the
    // graph's lock.
    IStyleEngine* engine = nullptr;
    {
        static Objects::UString* const kEngine = Objects::Intern(u"SymbolEngine");
        static Objects::UString* const kRenderer = Objects::Intern(u"SymbolRenderer");
        std::lock_guard<std::mutex> guard(graph.BindingLock());
        if (Devices::AParameter* p = graph.Input(kEngine))
        {
            // An engine already bound is kept; the default fills an empty input only.
            if (!p->AsPointer())
            {
                p->AsPointer(static_cast<void*>(Devices::Sys::StyleEngine()));
                p->Flags(p->Flags() | 0x10000040);
            }
            auto* bound = static_cast<Objects::IBaseInterface*>(p->AsPointer());
            engine = bound ? static_cast<IStyleEngine*>(bound->GetInterface(IStyleEngine::InterfaceID()))
                           : nullptr;
            if (engine)
                if (Devices::AParameter* r = graph.Input(kRenderer))
                    if (r->AsCountedObject() != engine->ActiveStyleRenderer())
                        r->AsCountedObject(engine->ActiveStyleRenderer());
        }
    }

    // The items realized in this visit join the graph's input as temporary
    // "Attached" data.
    Devices::ListOfRenderables& items = state.RenderItems();
    if (items.Count() > 0)
    {
        Objects::UString* type = state.InputType();
        // Attached data of an earlier visit goes first, so items do not pile up from visit to
        // visit. Without an input type, -1 is passed in place of the LOD.
        list.ClearIDs(type, AttributeLODList::AttachedDataID(), type ? lod : -1, 0);
        const int index = list.FindIndex(type, AttributeLODList::AttachedDataID(), 1, true);
        if (AttributeLODList* attached = list.ListAt(index))
        {
            attached->IsTemporary(true);
            for (int i = 0; i < items.Count(); ++i)
                if (Devices::IRenderItem* item = items[i])
                    attached->Add(item, lod);
        }
        // From here on the state receives items only through the graph's results; left in place,
        // these would stand beside what the graph makes of them.
        items.Clear();
    }

    StyleGraphContext context;
    context.drawContext = &dc;
    context.traversalState = &state;
    context.attributeLODList = &list;
    context.lod = lod;
    // All outputs are interpreted before any item is fetched, so the lookups see the cache as the
    // whole graph left it.
    std::vector<std::pair<Objects::UString*, unsigned>> results;
    for (int i = 0; i < graph.OutputCount(); ++i)
    {
        // Reset for each output, so a value set by one does not carry over to the next. If output
        // 0 sets 2 and names two IDs, both are recorded with 2; if output 1 leaves it alone, its
        // IDs are recorded with 1.
        state.StyleLOD(1);
        graph.Interpret(graph.Output(i), &context);
        if (Devices::AParameter* output = graph.EffectiveOutput(i))
            for (Objects::UString* id : output->AsUStringArray())
                results.emplace_back(id, state.StyleLOD());
    }
    // The context's values are copied to the graph only when the engine regenerates; otherwise the
    // graph keeps those it has.
    if (engine && engine->RegeneratesStylization())
    {
        graph.ResultSpace(context.isScreenSpace ? StyleGraph::eResultScreenSpace
                                                : StyleGraph::eResultModelSpace);
        graph.BoundsModifier(context.boundsModifier);
    }
    // Items join the state in the order of the outputs and of the IDs within each.
    for (const auto& [id, styleLOD] : results)
        AddCachedItems(state, list, id, lod, styleLOD);
}

// Computes the vertex data that an effect requires and the item's geometry lacks. With an override
// effect every item is handled, without one just those that ask for it. `nodeStages` may be null.
void SwapAgent::CompleteMissingChannels(Devices::ADrawContext& dc, TraversalState* state, int lod,
                                        const void* nodeStages)
{
    Devices::EffectInstance* override = dc.OverrideEffectInstance();
    Devices::AVertexFormat* overrideFormat = override ? override->RequiredVertexFormat(nodeStages) : nullptr;
    Devices::ListOfRenderables& items = state->RenderItems();
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        if (!override && !item->NeedsMissingChannels())
            continue;
        // The item's own stage set goes before the node's.
        const void* stages =
            item->LocalShaderStageSet() ? static_cast<const void*>(item->LocalShaderStageSet()) : nodeStages;
        Devices::EffectInstance* e = item->EffectInst();
        Devices::AVertexFormat* format = overrideFormat;
        // Also reached when there is an override effect that names no format; the item's own
        // effect then decides.
        if (!format)
        {
            if (e)
                format = e->RequiredVertexFormat(stages);
            item->ValidateMissingChannels();
        }
        Devices::IRenderGeom* g = item->RenderGeometry();
        // An item without geometry, or for which no format was found, is left as it is.
        if (g && format)
        {
            g->ComputeMissingVertexData(format, static_cast<float>(lod));
            if (e)
            {
                // The primitive type follows the item's own effect even where the format came from
                // the override. Asking first avoids a conversion to the type the geometry already
                // has.
                const Objects::EPrimitiveType wanted = e->RequiredPrimitiveType(g->PrimitiveType(), stages);
                if (wanted != g->PrimitiveType())
                    g->ConvertPrimitiveType(wanted);
            }
        }
    }
}

EAgentControl SwapAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state,
                                    Objects::IWorldIterator** iterator)
{
    return Swap<false>(dc, state, iterator);
}

// The per-state step that VisitRun hands to VisitRunAs. It differs from VisitState only in
// realizing plain nodes directly, so a change to Swap reaches both.
EAgentControl SwapAgent::SwapInRun(Devices::ADrawContext& dc, TraversalState* state,
                                   Objects::IWorldIterator** iterator)
{
    return Swap<true>(dc, state, iterator);
}

EAgentControl SwapAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** iterator)
{
    return VisitState(dc, state, iterator);
}

int SwapAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                        EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    return VisitRunAs<SwapAgent, &SwapAgent::SwapInRun>(*this, dc, states, count, results, subIterators);
}
} // namespace Graphics
} // namespace Vyx
