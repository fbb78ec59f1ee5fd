/*
 * Runs one pass of occlusion tests. BeginPass reads the inputs and registers two static callbacks,
 * Visit asks for a test per node and acts at once on the node's previous answer, and a flush
 * delivers the new answers through the callbacks. Held states that turn out visible go into
 * mStore, from which GetDeferred hands them out. EndPass has to close an enabled pass, because it
 * flushes the remaining answers and unregisters the callbacks.
 */
#include "pipeline/occlusion/raster/RasterOcclusionAgent.h"

#include "foundation/PooledAllocation.h"
#include "pipeline/lists/TraversalStateArray.h"
#include "pipeline/occlusion/raster/ARasterOcclusion.h"
#include "pipeline/occlusion/raster/RasterOcclusionSupport.h"

namespace Vyx
{
namespace Graphics
{
using namespace RasterOcclusionSupport;

// One visit's test: the node's history flag and the state held back for it
// (null unless held). It is the key given to the raster occlusion, and the
// callback that answers it frees it.
struct RasterOcclusionAgent::Record
{
    VYX_POOLED_ALLOCATION(Record, 256)

public:
    // Points into the history rather than copying it, so a callback's write is what a later Visit
    // of the node reads.
    bool* flag = nullptr;
    TraversalState* retained = nullptr;
};

RasterOcclusionAgent::RasterOcclusionAgent()
{
    mEnableInput = AddInput(Inputs(), u"EnableOcclusionTest", Devices::AParameter::eBool);
    if (mEnableInput)
        mEnableInput->AsBool(true);
    mDrawNewInput = AddInput(Inputs(), u"DrawNewVisibles", Devices::AParameter::eBool);
    if (mDrawNewInput)
        mDrawNewInput->AsBool(true);
    mOcclusionInput = AddInput(Inputs(), u"RasterOcclusion", Devices::AParameter::eCountedObject);
    mStatusInput = AddInput(Inputs(), u"OcclusionTestStatus", Devices::AParameter::eCountedObject);
}

RasterOcclusionAgent::~RasterOcclusionAgent()
{
    Detach();
}

void RasterOcclusionAgent::Detach()
{
    if (!mOcclusion)
        return;
    // The callbacks carry a raw pointer to this agent, so they must not stay registered beyond its
    // life. mOcclusion itself is kept for a later pass.
    mOcclusion->OnVisibleCallBacks().Remove(&OnVisibleCallback, this);
    mOcclusion->OnOccludedCallBacks().Remove(&OnOccludedCallback, this);
}

bool RasterOcclusionAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mFailed = false;
    mEnabled = mEnableInput && mEnableInput->AsBool();
    if (mEnabled)
    {
        // A raster occlusion taken in an earlier pass stays while the input
        // holds none; the history is always the input's.
        if (ARasterOcclusion* given = ObjectOf<ARasterOcclusion>(mOcclusionInput))
            mOcclusion = given;
        mStatus = ObjectOf<OcclusionStatus>(mStatusInput);
        mEnabled = mOcclusion && mStatus;
    }
    if (mEnabled)
        mEnabled = mOcclusion->Enabled();
    // Still returns true: the pass runs, and Visit lets each node continue untested.
    if (!mEnabled)
    {
        mDeferredPending = false;
        return true;
    }
    mDrawNewVisibles = mDrawNewInput && mDrawNewInput->AsBool();
    mOcclusion->OnVisibleCallBacks().Add(&OnVisibleCallback, this);
    mOcclusion->OnOccludedCallBacks().Add(&OnOccludedCallback, this);
    mOcclusion->Begin();
    mInvisible = 0;
    mDeferredPending = false;
    return true;
}

EAgentControl RasterOcclusionAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    if (!mEnabled || mFailed || !state)
        return eContinue;
    ARenderNode* node = NodeOf(*state);
    if (!node)
        return eContinue;
    auto* record = new Record(); // pooled: null when out of memory
    if (!record)
        return eContinue;
    // The flag is read before the test is requested, since an answer may overwrite it.
    mStatus->Find(record->flag, node, PathKeyOf(*state));
    const bool wasVisible = *record->flag;
    // Held before the test is asked for, so that the record is complete
    // whenever its answer comes.
    const bool hold = !wasVisible && mDrawNewVisibles;
    if (hold)
        record->retained = state;
    const EOcclusionTestResult result = mOcclusion->RequireOcclusionTest(dc, *state, record);
    // Frees only the record. A state noted in it stays with the traversal, which goes on with it
    // below.
    if (result != eOcclusionQueued)
        delete record; // no test queued: nobody will answer it
    // A node visible last time is drawn without waiting; its queued answer only updates the
    // history.
    if (wasVisible)
        return eContinue;
    switch (result)
    {
    case eOcclusionQueued:
        if (hold)
        {
            mDeferredPending = true;
            return eRetainState;
        }
        return ePrune;
    case eOcclusionFailed:
        mFailed = true;
        return eContinue;
    default:
        return eContinue;
    }
}

void RasterOcclusionAgent::OnVisibleCallback(void* context, void* key)
{
    auto* agent = static_cast<RasterOcclusionAgent*>(context);
    auto* record = static_cast<Record*>(key);
    // A held state is pushed only by the answer that turns the flag from false to true. If two
    // held records share a flag, the first visible answer pushes its state and the second deletes
    // its own.
    if (!*record->flag)
    {
        *record->flag = true;
        if (record->retained)
            agent->mStore.Push(record->retained);
    }
    else if (record->retained)
        record->retained->Delete();
    delete record;
}

void RasterOcclusionAgent::OnOccludedCallback(void* context, void* key)
{
    auto* agent = static_cast<RasterOcclusionAgent*>(context);
    auto* record = static_cast<Record*>(key);
    *record->flag = false;
    // Atomic, so answers arriving on several threads are all counted.
    agent->mInvisible.fetch_add(1);
    if (record->retained)
        record->retained->Delete();
    delete record;
}

TraversalStateArray* RasterOcclusionAgent::GetDeferred(Devices::ADrawContext& dc, DrawContextPool& pool)
{
    if (!mEnabled || !mDeferredPending || !mDrawNewVisibles)
        return nullptr;
    // Flushes first, because the answers are what fill mStore.
    if (!mOcclusion->Flush(dc, pool, true))
        mFailed = true;
    return mStore.TakeBatch();
}

TraversalState* RasterOcclusionAgent::GetDeferred(Devices::ADrawContext& dc)
{
    if (!mEnabled || !mDeferredPending || !mDrawNewVisibles)
        return nullptr;
    if (!mOcclusion->Flush(dc))
        mFailed = true;
    return mStore.PopOne();
}

void RasterOcclusionAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld*, DrawContextPool& pool)
{
    if (!mEnabled)
        return;
    // Must precede Detach: the callbacks free the records and settle the held states.
    if (!mOcclusion->Flush(dc, pool, true))
        mFailed = true;
    // This last flush may push states that no GetDeferred call will collect.
    if (mDrawNewVisibles)
        mStore.Clear();
    mOcclusion->SetInvisibleNodeCount(mInvisible.load());
    mOcclusion->End();
    Detach();
    // The next BeginPass sees this through Enabled() and skips testing.
    if (mFailed)
        mOcclusion->Enabled(false);
}
} // namespace Graphics
} // namespace Vyx
