/*
 * Measures a node's bounding box inside a device query. Draw takes a query from the device's
 * cache, draws the unit cube stretched over the box of the held traversal state, and passes the
 * ended query together with that state to the agent. The item owns the state from State until this
 * hand-over, so a further Draw does nothing until a new state is set. Depth and blend states are
 * pushed before and popped after the box, which leaves the device's own states as they were.
 */
#include "pipeline/occlusion/OcclusionRenderItem.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/occlusion/OcclusionAgent.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The unit cube [0, 1]^3 as twelve triangles, made once.
Devices::IRenderGeom* UnitCube()
{
    // The initialiser runs once even when several threads arrive together, and its result, null
    // included, is what later calls get.
    static Devices::IRenderGeom* const cube = []() -> Devices::IRenderGeom*
    {
        // Corner i takes x from bit 0, y from bit 1 and z from bit 2 of i, so corner 5 (binary
        // 101) is (1, 0, 1). The triangles below rely on this numbering.
        const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
        const uint32_t idx[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
        vb.AddPositions(8, p);
        Devices::IndexBufferBuilder ib;
        ib.AddIndices(36, idx, 0);
        // Kept for the life of the process.
        return Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                                        ib.ToIndexBuffer())
            .Detach();
    }();
    return cube;
}
} // namespace

// The state is cloned because each item deletes its own; the agent is only pointed to and shared.
OcclusionRenderItem::OcclusionRenderItem(const OcclusionRenderItem& other)
    : RenderItem(other), mDepth(other.mDepth.Get()), mBlend(other.mBlend.Get()), mAgent(other.mAgent)
{
    if (other.mState)
        mState = static_cast<TraversalState*>(other.mState->Clone());
}

OcclusionRenderItem::~OcclusionRenderItem()
{
    // A state whose query was never drawn is still the item's.
    State(nullptr);
}

// Deletes the state held so far unless it is the same pointer, so setting the current state again
// does no harm.
void OcclusionRenderItem::State(TraversalState* state)
{
    if (mState && mState != state)
        mState->Delete();
    mState = state;
}

Objects::UString* OcclusionRenderItem::InterfaceID()
{
    static Objects::UString* const id = Intern(u"OcclusionRenderItem");
    return id;
}

void* OcclusionRenderItem::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return RenderItem::GetInterface(id);
}

Objects::UString* OcclusionRenderItem::ClassName()
{
    return InterfaceID();
}

Objects::IClone* OcclusionRenderItem::Clone()
{
    return new (std::nothrow) OcclusionRenderItem();
}

void OcclusionRenderItem::DrawSolidBox(Devices::ADrawContext& dc, const Objects::SBox3& box,
                                       Devices::EffectInstance* effect)
{
    Devices::IRenderGeom* cube = UnitCube();
    if (!cube || !effect || box.IsEmpty())
        return;
    // Scale goes on the diagonal and the minimum corner into row 3. With x from 2 to 5, m(0, 0) is
    // 3 and m(3, 0) is 2, so cube x 0 lands on 2 and 1 lands on 5.
    Objects::ADevMatrix m;
    m(0, 0) = static_cast<float>(box.mMax.x - box.mMin.x);
    m(1, 1) = static_cast<float>(box.mMax.y - box.mMin.y);
    m(2, 2) = static_cast<float>(box.mMax.z - box.mMin.z);
    m(3, 0) = static_cast<float>(box.mMin.x);
    m(3, 1) = static_cast<float>(box.mMin.y);
    m(3, 2) = static_cast<float>(box.mMin.z);
    Objects::AutoPtr<Objects::SharedMatrix> previous(dc.WorldMatrix());
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem(effect, cube));
    if (item)
    {
        Objects::AutoPtr<Objects::SharedMatrix> world(new (std::nothrow) Objects::SharedMatrix(m));
        item->WorldMatrix(world.Get());
        item->Draw(dc, false);
    }
    dc.WorldMatrix(previous.Get());
}

void OcclusionRenderItem::Draw(Devices::ADrawContext& dc, bool)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!device || !mState)
        return;
    Devices::QueryCache& queries = device->Caches().Queries();
    Devices::ADeviceQuery* query = queries.Acquire();
    if (!query)
        return;
    // Here the state is given up, whereas without a query from the cache it stays with the item
    // and a later Draw can try again.
    if (!query->Begin(dc))
    {
        queries.Release(query);
        State(nullptr);
        return;
    }
    device->PushDepthStencilState();
    device->PushBlendState();
    if (mDepth)
        mDepth->Activate(*device);
    if (mBlend)
        mBlend->Activate(*device);
    DrawSolidBox(dc, mState->CurrentBox(), EffectInst());
    device->PopBlendState();
    device->PopDepthStencilState();
    query->End(dc);

    TraversalState* state = mState;
    // Cleared directly and not through State(nullptr), which would delete the state that now goes
    // to the agent.
    mState = nullptr;
    if (mAgent)
        mAgent->QueryIssued(query, state);
    else
    {
        queries.Release(query);
        state->Delete();
    }
}
} // namespace Graphics
} // namespace Vyx
