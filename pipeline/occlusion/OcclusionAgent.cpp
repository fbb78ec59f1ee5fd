/*
 * Tests node boxes with device queries and uses the answers to decide which states are held back.
 * Visit picks nodes that are due, marks some as occluded and has IssueQuery add a box item.
 * Drawing that item hands the query and a state clone to QueryIssued, which appends a record to
 * the pending list. GetDeferred reads answers from the oldest record on and returns held-back
 * states found visible. EndPass drains what is left, deletes uncollected states and adjusts the
 * query budget. mLock guards the pending list; the counters shared with drawing threads are
 * atomic.
 */
#include "pipeline/occlusion/OcclusionAgent.h"

#include <cstring>
#include <new>
#include <thread>

#include "core/bsp/ISpatialCell.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "pipeline/occlusion/OcclusionRenderItem.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* StockSolidName()
{
    static Objects::UString* const id = Intern(u"Stock_Solid");
    return id;
}
Objects::UString* ZLessNoWName()
{
    static Objects::UString* const id = Intern(u"ZLessNoW");
    return id;
}
Objects::UString* ColorOffName()
{
    static Objects::UString* const id = Intern(u"ColorOff");
    return id;
}

OcclusionMonitor* MonitorOf(Objects::ISpatialNode* node)
{
    if (!node)
        return nullptr;
    Objects::IDelete* data = node->GetAttachmentIDeleteData(OcclusionMonitor::AttachmentKey());
    // The cast relies on this key being attached with an OcclusionMonitor, as Visit does.
    return data ? static_cast<OcclusionMonitor*>(data) : nullptr;
}
} // namespace

Objects::UString* OcclusionMonitor::AttachmentKey()
{
    static Objects::UString* const key = Intern(u"OcclusionMonitor");
    return key;
}

Objects::UString* OcclusionAgent::ItemEffectName()
{
    static Objects::UString* const id = Intern(u"OcclusionItemEffect");
    return id;
}

OcclusionAgent::OcclusionAgent()
{
    mBoxEffectInput =
        new (std::nothrow) Devices::AParameter(ItemEffectName(), Devices::AParameter::eEffectInstance, 0, 0);
    // If the input cannot be registered, the null pointer makes BeginPass go on without a box
    // effect.
    if (mBoxEffectInput && !Inputs().Add(mBoxEffectInput))
    {
        mBoxEffectInput->Delete();
        mBoxEffectInput = nullptr;
    }
}

OcclusionAgent::~OcclusionAgent()
{
    for (int i = 0; i < mDeferred.Count(); ++i)
        if (mDeferred[i])
            mDeferred[i]->Delete();
    while (OcclusionQueryRecord* r = mPendingHead)
    {
        mPendingHead = r->next;
        if (mDevice)
            mDevice->Caches().Queries().Release(r->query);
        if (r->state)
            r->state->Delete();
        delete r;
    }
}

bool OcclusionAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    mReadIndex = 0;
    mIssued = 0;
    mVisible = 0;
    mReleased = 0;
    mTested = 0;
    mDevice = dc.VirtualDevice();
    mEnabled = mDevice && mDevice->Caps().occlusionQueries;
    Objects::ARefCounted* object = mBoxEffectInput ? mBoxEffectInput->AsCountedObject() : nullptr;
    mBoxEffect = object ? static_cast<Devices::EffectInstance*>(
                              object->GetInterface(Devices::EffectInstance::InterfaceID()))
                        : nullptr;
    return true;
}

EAgentControl OcclusionAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                    Objects::IWorldIterator**)
{
    if (!mEnabled)
        return eContinue;
    Objects::ISpatialNode* node = state->SpatialNode();
    if (!node)
        return eContinue;
    if (node->IsCell())
        if (ISpatialCell* cell = node->SpatialCell(); cell && !cell->IsLeaf())
            return eContinue;
    if (state->GeomLOD() < 2)
        return eContinue;
    Objects::SBox3 view = state->CurrentBox();
    if (view.IsEmpty())
        return eContinue;
    view.TransformAndRebox(dc.View());
    const Objects::ADevMatrix& p = dc.Projection();
    // The quotient is the near distance: p(3, 2) = -1.01 and p(2, 2) = 1.01 give 1, so a box
    // starting at view z 0.5 is skipped. The near plane would clip such a box, and its query could
    // report nothing although the node is in sight.
    if (-p(3, 2) / p(2, 2) > view.mMin.z)
        return eContinue;
    // Counted before the interval test, so nodes skipped below still raise the tested / 10 floor
    // of the budget.
    mTested.fetch_add(1);
    OcclusionMonitor* monitor = MonitorOf(node);
    int frames = 0;
    int interval = 0;
    if (monitor)
    {
        frames = monitor->framesSinceTest.fetch_add(1) + 1;
        interval = monitor->testInterval.load();
        // With interval 11, visits 1 to 10 after a visible answer are skipped and visit 11 is due.
        if (frames < interval)
        {
            OnNotTested(node);
            return eContinue;
        }
    }
    else
    {
        // The node keeps the monitor once it is attached; if attaching fails, it is deleted here.
        // Without a monitor, frames and interval are both 0, so this visit does not hold the node
        // back.
        auto* created = new (std::nothrow) OcclusionMonitor();
        if (created && !node->AddIDeleteAttachment(OcclusionMonitor::AttachmentKey(), created))
            delete created;
    }
    if (mIssued.load() >= mBudget)
        return eContinue;
    // An occluded answer sets the interval to 0, so the next visit has frames of at least 1 and
    // the node is held back. After a visible answer, a test on the very visit that is due has
    // frames equal to interval and leaves the node unmarked. The flag must be set before
    // IssueQuery, because the clone made there is what the answer is checked against.
    if (frames > interval)
        state->CullingState(state->CullingState() | CullState::Occluded);
    IssueQuery(dc, state);
    return eContinue;
}

void OcclusionAgent::IssueQuery(Devices::ADrawContext& dc, TraversalState* state)
{
    Objects::AutoPtr<OcclusionRenderItem> item(new (std::nothrow) OcclusionRenderItem());
    if (!item)
        return;
    Devices::EffectInstance* effect = mBoxEffect.Get();
    // Keeps the stock instance alive until the item has received it.
    Objects::AutoPtr<Devices::EffectInstance> stock;
    if (!effect && dc.VirtualDevice())
        if (Devices::ARenderEffect* solid = dc.VirtualDevice()->Caches().Effects().Acquire(StockSolidName()))
        {
            stock = solid->NewInstance();
            effect = stock.Get();
        }
    item->EffectInst(effect);
    item->DepthState(Devices::AcquireRenderState(dc.VirtualDevice(), ZLessNoWName()));
    item->BlendState(Devices::AcquireRenderState(dc.VirtualDevice(), ColorOffName()));
    item->Agent(this);
    item->State(static_cast<TraversalState*>(state->Clone()));
    state->AddItem(item.Get());
}

// Takes over both arguments even on failure: without a record, the query is released, the state
// deleted and no counter raised.
void OcclusionAgent::QueryIssued(Devices::ADeviceQuery* query, TraversalState* state)
{
    auto* record = new (std::nothrow) OcclusionQueryRecord();
    if (!record)
    {
        if (mDevice)
            mDevice->Caches().Queries().Release(query);
        state->Delete();
        return;
    }
    record->query = query;
    record->state = state;
    {
        // Items of one agent may be drawn on several threads at once.
        std::lock_guard<std::mutex> lock(mLock);
        // Appending at the tail keeps arrival order, so the head is the oldest query, the one
        // waited for first.
        if (mPendingTail)
            mPendingTail->next = record;
        else
            mPendingHead = record;
        mPendingTail = record;
    }
    mIssued.fetch_add(1);
    mOutstanding.fetch_add(1);
}

int OcclusionAgent::PendingCount()
{
    std::lock_guard<std::mutex> lock(mLock);
    int n = 0;
    for (OcclusionQueryRecord* r = mPendingHead; r; r = r->next)
        ++n;
    return n;
}

// The record must be the pending head, since the head is replaced with its successor. An override
// has to unlink it as well, because the caller deletes the record afterwards. The state is either
// deleted or passed to mDeferred.
void OcclusionAgent::QueryAnswered(bool drawNow, OcclusionQueryRecord* record)
{
    if (drawNow)
    {
        record->state->CullingState(record->state->CullingState() & ~CullState::Occluded);
        if (!mDeferred.Add(record->state))
            record->state->Delete();
    }
    else
        record->state->Delete();
    record->state = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    mPendingHead = record->next;
    if (!mPendingHead)
        mPendingTail = nullptr;
}

void OcclusionAgent::ProcessQueryResults(Devices::ADrawContext&)
{
    for (;;)
    {
        OcclusionQueryRecord* head;
        {
            std::lock_guard<std::mutex> lock(mLock);
            head = mPendingHead;
        }
        if (!head)
            return;
        uint64_t result = 0;
        const int size = head->query->ResultSize();
        // The loop waits for the oldest query.
        while (!head->query->GetData(&result, size == 4 ? 4 : 8, true))
            std::this_thread::yield();
        int32_t low;
        std::memcpy(&low, &result, sizeof(low));
        const bool visible = low > 0;
        TraversalState* state = head->state;
        Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
        if (OcclusionMonitor* monitor = MonitorOf(node))
        {
            if (visible)
            {
                monitor->framesSinceTest = 0;
                const int interval = monitor->testInterval.load();
                // With the default divisor of 10, successive visible answers take the interval
                // from 0 to 1, 11 and 21.
                monitor->testInterval = interval == 0 ? 1 : interval + 100 / mDivisor;
            }
            else
                monitor->testInterval = 0;
        }
        if (visible)
        {
            mVisible.fetch_add(1);
            OnVisible(node);
        }
        else
            OnOccluded(node);
        // A visible node that was not held back needs no late draw, so its clone is just deleted.
        const bool drawNow = visible && state && (state->CullingState() & CullState::Occluded);
        Devices::ADeviceQuery* query = head->query;
        QueryAnswered(drawNow, head);
        if (mDevice)
            mDevice->Caches().Queries().Release(query);
        mReleased.fetch_add(1);
        delete head;
        const int outstanding = mOutstanding.fetch_sub(1) - 1;
        // Returning after one such state lets it be drawn before the next wait.
        if (drawNow)
            return;
        bool empty;
        {
            std::lock_guard<std::mutex> lock(mLock);
            empty = mPendingHead == nullptr;
        }
        if (empty && outstanding != 0)
            Devices::Sys::Error(u"A problem occurred with Occlusion job tracking.", nullptr);
    }
}

TraversalState* OcclusionAgent::GetDeferred(Devices::ADrawContext& dc)
{
    if (!mEnabled)
        return nullptr;
    // Queries are waited for once the states already found have been handed out.
    if (mReadIndex.load() >= mDeferred.Count())
        ProcessQueryResults(dc);
    const int index = mReadIndex.load();
    if (index < mDeferred.Count())
    {
        TraversalState* state = mDeferred[index];
        // The slot is emptied because the caller now owns the state; EndPass deletes the entries
        // that remain.
        mDeferred.SetAt(index, nullptr);
        mReadIndex.fetch_add(1);
        return state;
    }
    return nullptr;
}

void OcclusionAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld*)
{
    if (!mEnabled)
        return;
    while (mOutstanding.load() != 0)
    {
        ProcessQueryResults(dc);
        std::lock_guard<std::mutex> lock(mLock);
        if (!mPendingHead)
            break;
    }
    if (mReleased.load() != mIssued.load())
        Devices::Sys::Error(u"At least one occlusion query was not released.", nullptr);
    for (int i = 0; i < mDeferred.Count(); ++i)
        if (mDeferred[i])
            mDeferred[i]->Delete();
    mDeferred.Clear();

    const int issued = mIssued.load();
    const int tested = mTested.load();
    const int occluded = issued - mVisible.load();
    // On the first pass 2000 tested nodes give a budget of 200. Later, with a budget of 300, more
    // than 225 occluded answers raise it to 375 and fewer than 150 lower it to 270; in between it
    // stays.
    if (mPreviousTested == -1)
        mBudget = tested / 10;
    else if (occluded > (mBudget * 3) / 4)
        mBudget = mBudget + mBudget / 4;
    else if (occluded < mBudget / 2)
        mBudget = mBudget - mBudget / 10;
    mPreviousTested = tested;
    if (mBudget < tested / 10)
        mBudget = tested / 10;
    // Integer division gives a budget below 4 no growth, since 3 / 4 is 0; from 8 it can rise to
    // 10.
    if (mBudget < 8)
        mBudget = 8;
}
} // namespace Graphics
} // namespace Vyx
