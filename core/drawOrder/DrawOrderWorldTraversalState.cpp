/*
 * Carries a node's draw-order depth down a traversal and gives it to the draw context when an item
 * is drawn. The copying methods share the reference-counted parent but take the world and
 * attachment as plain pointers, which the state does not keep alive. ActivateItem combines the
 * depth with the parent's item step to get the depth of one item. DepthOf reads the depth back
 * from a traversal state's list of client states.
 */
#include "core/drawOrder/DrawOrderWorldTraversalState.h"

#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
float DrawOrderWorldTraversalState::DrawOrderWorldParent::Advance(float step)
{
    float old = mCursor.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so each retry subtracts from the current value and no step is
    // lost. With the cursor at 1 and a step of 0.25, two threads get 1 and 0.75 and leave 0.5.
    while (!mCursor.compare_exchange_weak(old, old - step, std::memory_order_acq_rel))
    {
    }
    return old;
}

float DrawOrderWorldTraversalState::DrawOrderWorldParent::ItemStep() const
{
    DrawZDepthSegment* segment = mAttachment ? mAttachment->Segment() : nullptr;
    BaseDrawOrderWorld* world = segment ? segment->OwnerWorld() : nullptr;
    return world ? world->ItemMinDelta() : 0.0f;
}

DrawOrderWorldTraversalState::DrawOrderWorldTraversalState(const DrawOrderWorldTraversalState& other)
    : ClientTraversalState(other), mParent(other.mParent.Get()), mWorld(other.mWorld),
      mAttachment(other.mAttachment), mZ(other.mZ), mFlags(other.mFlags)
{
}

DrawOrderWorldTraversalState::~DrawOrderWorldTraversalState() = default;

Objects::UString* DrawOrderWorldTraversalState::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"DrawOrderWorldTraversalState");
    return id;
}

void* DrawOrderWorldTraversalState::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : nullptr;
}

Objects::IClone* DrawOrderWorldTraversalState::Clone()
{
    return new (std::nothrow) DrawOrderWorldTraversalState(*this);
}

ClientTraversalState* DrawOrderWorldTraversalState::Acquire()
{
    return new (std::nothrow) DrawOrderWorldTraversalState();
}

void DrawOrderWorldTraversalState::CopyFrom(ClientTraversalState* source)
{
    // The cast is unchecked, so the source must be of this class.
    auto* other = static_cast<DrawOrderWorldTraversalState*>(source);
    if (!other || other == this)
        return;
    mParent = other->mParent.Get();
    mWorld = other->mWorld;
    mAttachment = other->mAttachment;
    mZ = other->mZ;
    mFlags = other->mFlags;
}

void DrawOrderWorldTraversalState::ActivateItem(Devices::ADrawContext& dc, int item)
{
    DrawOrderWorldParent* parent = mParent.Get();
    if (!parent || item == 0)
    {
        dc.DrawOrderZ(mZ);
        return;
    }
    // With mZ 0.5, a step of 0.01 and item 3 this gives 0.47; a floor of 0.48 would raise it to
    // 0.48.
    const float d = mZ - static_cast<float>(item) * parent->ItemStep();
    dc.DrawOrderZ(parent->Floor() > d ? parent->Floor() : d);
}

void DrawOrderWorldTraversalState::Clear()
{
    mParent = nullptr;
    mWorld = nullptr;
    mAttachment = nullptr;
}

void DrawOrderWorldTraversalState::CopyItemState(ClientTraversalState* source, int item)
{
    CopyFrom(source);
    if (DrawOrderWorldParent* parent = mParent.Get())
        mZ -= static_cast<float>(item) * parent->ItemStep();
}

float DrawOrderWorldTraversalState::DepthOf(TraversalState* state)
{
    if (!state)
        return 1.0f;
    // The first match decides: an inactive one gives 1 without a look at later states.
    for (ClientTraversalState* client = state->FirstClientState(); client; client = client->Next())
        if (client->ClassName() == InterfaceID())
            return client->IsActive() ? static_cast<DrawOrderWorldTraversalState*>(client)->Z() : 1.0f;
    return 1.0f;
}
} // namespace Graphics
} // namespace Vyx
