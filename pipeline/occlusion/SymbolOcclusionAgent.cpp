/*
 * Tests point symbols with device queries and brings the visible ones back later in the pass.
 * BeginPass drops leftovers and reads the inputs, Visit starts a record per symbol and marks its
 * state occluded, and GetDeferred polls the queries and returns the states that passed. The
 * records form a linked list shared by these steps. Only the append in Visit takes the lock, so
 * BeginPass and GetDeferred must not run while traversal threads are still visiting.
 */
#include "pipeline/occlusion/SymbolOcclusionAgent.h"

#include <new>
#include <thread>

#include "core/nodes/PointSymbolNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "pipeline/occlusion/OcclusionAgent.h"
#include "pipeline/occlusion/OcclusionItem.h"
#include "pipeline/occlusion/raster/RasterOcclusionSupport.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
SymbolOcclusionAgent::SymbolOcclusionAgent()
{
    using RasterOcclusionSupport::AddInput;
    mEffectInput = AddInput(Inputs(), u"OcclusionItemEffect", Devices::AParameter::eEffectInstance);
    mThresholdInput = AddInput(Inputs(), u"OcclusionThreshold", Devices::AParameter::eInt);
    mViewportInput = AddInput(Inputs(), u"ViewportIndex", Devices::AParameter::eInt);
    // An input may be missing, so each later read checks its pointer and falls back to a default.
    if (mViewportInput)
    {
        mViewportInput->AsInt(0);
        mViewportInput->Flags(mViewportInput->Flags() | 0x10000040);
    }
}

SymbolOcclusionAgent::~SymbolOcclusionAgent()
{
    DropPending();
}

// Releases the queries to mDevice, so it has to run while mDevice is still the device they were
// acquired from.
void SymbolOcclusionAgent::DropPending()
{
    while (OcclusionQueryRecord* r = mPendingHead)
    {
        mPendingHead = r->next;
        if (mDevice && r->query)
            mDevice->Caches().Queries().Release(r->query);
        if (r->state)
            r->state->Delete();
        delete r;
    }
    mPendingTail = nullptr;
}

Objects::UString* SymbolOcclusionAgent::SymbolNodeID()
{
    static Objects::UString* const id = Objects::Intern(u"SymbolNode");
    return id;
}

uint32_t SymbolOcclusionAgent::ViewportBit(int viewport)
{
    // The range check also keeps the shift defined, since shifting a 32-bit value by 32 or more is
    // not. Viewport 3 gives 8.
    return viewport >= 0 && viewport < 32 ? (uint32_t(1) << viewport) : 0u;
}

bool SymbolOcclusionAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    // Queries a previous pass left unread go back to their device.
    DropPending();
    // Replaced only after DropPending, which still needs the previous device.
    mDevice = device;
    mEnabled = device && device->Caps().occlusionQueries;
    if (mEnabled)
    {
        mItemEffect = mEffectInput ? mEffectInput->AsEffectInstance() : nullptr;
        const int threshold = mThresholdInput ? mThresholdInput->AsInt() : 0;
        mThreshold = threshold > 0 ? static_cast<uint64_t>(threshold) : 0u;
        mViewport = mViewportInput ? mViewportInput->AsInt() : 0;
    }
    return false;
}

// Returns eContinue in every case; a held-back symbol is told apart by the Occluded bit in its
// state. A symbol without realized geometry, or one for which something cannot be allocated,
// passes unchanged.
EAgentControl SymbolOcclusionAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
    if (!mEnabled || !node || !node->GetInterface(SymbolNodeID()))
        return eContinue;
    auto* symbol = static_cast<APointSymbolNode*>(node->GetInterface(APointSymbolNode::InterfaceID()));
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::RenderItem* realized = symbol && device ? symbol->RealizedItem(dc) : nullptr;
    if (!realized || !realized->RenderGeometry())
        return eContinue;
    Objects::AutoPtr<OcclusionItem> item(new (std::nothrow) OcclusionItem());
    // Cloned before the Occluded bit is set below, so the state that GetDeferred hands back does
    // not carry the bit this visit adds.
    auto* clone = static_cast<TraversalState*>(state->Clone());
    auto* record = new (std::nothrow) OcclusionQueryRecord();
    // The query is acquired last, once all else exists, so the failure path below has no query to
    // give back.
    Devices::ADeviceQuery* query = item && clone && record ? device->Caches().Queries().Acquire() : nullptr;
    if (!query)
    {
        if (clone)
            clone->Delete();
        delete record;
        return eContinue;
    }
    // The item measures the symbol's own quad where the symbol would stand.
    item->Query(query);
    item->WorldMatrix(symbol->WorldMatrix());
    item->IgnoreParentTransform(realized->IgnoreParentTransform());
    item->RenderGeometry(realized->RenderGeometry());
    item->EffectInst(mItemEffect ? mItemEffect.Get() : realized->EffectInst());
    record->query = query;
    record->state = clone;
    {
        // Visits on several threads append to the same list; head and tail have to change
        // together.
        std::lock_guard<std::mutex> lock(mLock);
        if (mPendingTail)
            mPendingTail->next = record;
        else
            mPendingHead = record;
        mPendingTail = record;
    }
    // Held back: the agents behind this one skip the node, and the draw path
    // draws the measuring item.
    state->CullingState(state->CullingState() | CullState::Occluded);
    state->AddItem(item.Get());
    return eContinue;
}

// Returns one visible state per call, owned by the caller, and null once the list is empty, so it
// is called until it gives null. It does not return while queries are open and none has yielded a
// visible symbol.
TraversalState* SymbolOcclusionAgent::GetDeferred(Devices::ADrawContext&)
{
    if (!mEnabled)
        return nullptr;
    for (;;)
    {
        if (!mPendingHead)
        {
            mPendingTail = nullptr;
            return nullptr;
        }
        OcclusionQueryRecord* previous = nullptr;
        // Goes through the whole list and not just its head, so a symbol whose answer arrives
        // early need not wait for older queries.
        for (OcclusionQueryRecord* r = mPendingHead; r;)
        {
            uint64_t samples = 0;
            const int size = r->query->ResultSize() == 4 ? 4 : 8;
            // A query without data yet stays in the list and is asked again in the next round.
            if (!r->query->GetData(&samples, size, true))
            {
                previous = r;
                r = r->next;
                continue;
            }
            // Only four bytes were asked for, so only the low 32 bits count.
            if (size == 4)
                samples &= 0xFFFFFFFFull;
            // With a threshold of 10, a count of 10 is hidden and 11 is visible.
            const bool visible = IsVisibleCount(samples);
            OcclusionQueryRecord* next = r->next;
            if (previous)
                previous->next = next;
            else
                mPendingHead = next;
            // When the last record goes, the tail moves back to the one before it, or to null if
            // the list is now empty.
            if (mPendingTail == r)
                mPendingTail = previous;
            if (mDevice)
                mDevice->Caches().Queries().Release(r->query);
            TraversalState* state = r->state;
            delete r;
            r = next;
            Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
            auto* symbol =
                node ? static_cast<APointSymbolNode*>(node->GetInterface(APointSymbolNode::InterfaceID())) : nullptr;
            if (symbol && ViewportBit(mViewport))
                symbol->IsVisible(visible, mViewport);
            // Leaves in the middle of the scan; the records not reached stay linked, and the next
            // call starts again at the head.
            if (visible && state)
                return state;
            if (state)
                state->Delete();
        }
        // Answers still outstanding: wait for the device.
        if (mPendingHead)
            std::this_thread::yield();
    }
}
} // namespace Graphics
} // namespace Vyx
