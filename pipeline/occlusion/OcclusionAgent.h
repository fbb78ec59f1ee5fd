#pragma once

#include <atomic>
#include <mutex>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ADeviceQuery;
}

namespace Graphics
{
class TraversalState;

// The occlusion history of a node, attached under "OcclusionMonitor".
class VYX_GRAPHICS_API OcclusionMonitor : public Objects::IDelete
{
public:
    OcclusionMonitor() = default;
    ~OcclusionMonitor() override = default;
    void Delete() override { delete this; }

    static Objects::UString* AttachmentKey();

    // Incremented at every visit, 0 after a visible answer.
    std::atomic<int> framesSinceTest{0};
    // Visits to skip between tests; 0 after an occluded answer.
    std::atomic<int> testInterval{0};
};

// A query waiting for its answer, with the state clone whose box it measures.
struct VYX_GRAPHICS_API OcclusionQueryRecord
{
    Devices::ADeviceQuery* query = nullptr;
    OcclusionQueryRecord* next = nullptr;
    TraversalState* state = nullptr;
};

// Measures with hardware occlusion queries whether nodes are hidden behind
// what was drawn before them. A node found hidden at its last test is held
// back (bit 0x200 of its culling state): the agents behind this one do not
// realize it, its box is drawn inside a query, and when the query reports
// samples the node is handed back to the pipeline and drawn late in the
// same frame. Nodes that stay visible are tested less and less often, and
// the number of queries per pass follows an adaptive budget.
class VYX_GRAPHICS_API OcclusionAgent : public AAgent
{
public:
    OcclusionAgent();

    VYX_CLASS_IDENTITY(OcclusionAgent, u"OcclusionAgent", AAgent)
    VYX_CLONE_NEW(OcclusionAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;
    using AAgent::GetDeferred;
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    virtual void OnOccluded(Objects::ISpatialNode*) {}
    virtual void OnVisible(Objects::ISpatialNode*) {}
    virtual void OnNotTested(Objects::ISpatialNode*) {}
    virtual void IssueQuery(Devices::ADrawContext& dc, TraversalState* state);
    virtual void QueryAnswered(bool drawNow, OcclusionQueryRecord* record);

    // Called by a drawn occlusion render item: the query has been begun and
    // ended; the agent owns the query and the state clone from now on. Safe
    // from several drawing threads at once.
    void QueryIssued(Devices::ADeviceQuery* query, TraversalState* state);

    int Budget() const { return mBudget; }
    void Budget(int budget) { mBudget = budget; }
    int Issued() const { return mIssued.load(); }
    int Tested() const { return mTested.load(); }
    int VisibleCount() const { return mVisible.load(); }
    int Outstanding() const { return mOutstanding.load(); }
    bool Enabled() const { return mEnabled; }
    // The queries waiting for their answer.
    int PendingCount();
    static Objects::UString* ItemEffectName();

protected:
    ~OcclusionAgent() override;
    // Reads answers until a held-back node turned out visible or no query is
    // pending.
    void ProcessQueryResults(Devices::ADrawContext& dc);

    Objects::_ArrayList<TraversalState*> mDeferred;
    std::atomic<int> mReadIndex{0};
    std::atomic<int> mIssued{0};
    int mBudget = 300;
    std::atomic<int> mReleased{0};
    std::atomic<int> mTested{0};
    std::atomic<int> mOutstanding{0};
    std::atomic<int> mVisible{0};
    int mDivisor = 10;
    int mPreviousTested = -1;
    bool mEnabled = false;
    Objects::AutoPtr<Devices::EffectInstance> mBoxEffect;
    Devices::AParameter* mBoxEffectInput = nullptr;
    std::mutex mLock;
    OcclusionQueryRecord* mPendingHead = nullptr;
    OcclusionQueryRecord* mPendingTail = nullptr;
    Devices::AVirtualDevice* mDevice = nullptr;
};
} // namespace Graphics
} // namespace Vyx
