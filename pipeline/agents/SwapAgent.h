#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class AttributeLODList;
class StyleGraph;

// Turns a visited render node into the render items that a later agent
// draws: copies the node's drawing attributes into the state, realizes the
// node and swaps in the cached items of the level of detail that the earlier
// agents chose.
class VYX_GRAPHICS_API SwapAgent : public AAgent
{
public:
    SwapAgent();

    VYX_CLASS_IDENTITY(SwapAgent, u"SwapAgent", AAgent)
    VYX_CLONE_COPY(SwapAgent)
    SwapAgent& operator=(const SwapAgent& other);

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;
    virtual void RealizeNode(ARenderNode* node, Devices::ADrawContext& dc, TraversalState& state,
                             Objects::IWorldIterator** iterator);

    bool UseStyleGraph() const { return mUseStyleGraph; }
    bool EnableComputeMissingChannel() const { return mEnableComputeMissingChannel; }
    Objects::ARefCounted* HeldStyleGraph() const { return mStyleGraph.load(); }

    static Objects::UString* UseStyleGraphName();
    static Objects::UString* StyleGraphName();
    static Objects::UString* EnableComputeMissingChannelName();

protected:
    // Made from a prototype: takes the prototype's current input values.
    SwapAgent(SwapAgent& prototype);
    ~SwapAgent() override;
    void Initialize();

private:
    // Visit's work. kRun: the visits of a run, which only an agent of this
    // class itself takes, so that a plain geometry node realizes itself
    // without the virtual RealizeNode.
    template <bool kRun>
    EAgentControl Swap(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** iterator);
    EAgentControl SwapInRun(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** iterator);
    void HoldGraph(Objects::ARefCounted* graph);
    // Appends the render items of the cache entry closest to the LOD.
    void AddCachedItems(TraversalState& state, AttributeLODList& list, Objects::UString* id, int lod,
                        unsigned styleLOD);
    // Runs the graph over the node's cache for every output of the graph and
    // takes in the render items the outputs leave.
    void StylizedSwap(Devices::ADrawContext& dc, TraversalState& state, AttributeLODList& list,
                      StyleGraph& graph, int lod);
    // Whether the swap just made may be kept for the node's own item: the
    // items are that item alone, visible and with no channels to complete.
    bool AnswerHolds(Devices::ListOfRenderables& items, Devices::IRenderItem* own) const;
    void CompleteMissingChannels(Devices::ADrawContext& dc, TraversalState* state, int lod,
                                 const void* nodeStages);

    bool mUseStyleGraph = true;
    bool mEnableComputeMissingChannel = true;
    std::atomic<Objects::ARefCounted*> mStyleGraph{nullptr};
    // The ids every visit asks for, read once (interned names never move).
    Objects::UString* const mBaseDataID;
    Objects::UString* const mRenderItemID;
    Objects::UString* const mPlainItemID;
};
} // namespace Graphics
} // namespace Vyx
