#pragma once

#include <atomic>

#include "core/states/ClientTraversalState.h"

namespace Vyx
{
namespace Graphics
{
class BaseDrawOrderWorld;
class NodeAttachment;

// Bits of the client state's flags, inherited down the traversal.
namespace DrawOrderTraversalFlag
{
// A node without a record has been passed on the way down.
constexpr unsigned int Untracked = 0x1;
// The node has no depth of its own (a segment, a cell, a node below an
// untracked one).
constexpr unsigned int NoOwnDepth = 0x2;
} // namespace DrawOrderTraversalFlag

// The draw-order data a traversal state carries: the node's chain of
// draw-order ancestors and its depth, which becomes the draw context's
// draw-order depth for each item drawn (lowered by the item step per item,
// never below the floor of the parent).
class VYX_GRAPHICS_API DrawOrderWorldTraversalState : public ClientTraversalState
{
public:
    // One draw-order ancestor, with the running depth its children take
    // their depths from.
    class VYX_GRAPHICS_API DrawOrderWorldParent : public Objects::ARefCounted,
                                                  public Objects::NetObjectCountImpl<DrawOrderWorldParent>
    {
        VYX_NET_OBJECT_COUNT(DrawOrderWorldParent);

    public:
        DrawOrderWorldParent(DrawOrderWorldParent* outer, NodeAttachment* attachment)
            : mOuter(outer), mAttachment(attachment)
        {
        }
        DrawOrderWorldParent* Outer() const { return mOuter.Get(); }
        NodeAttachment* Attachment() const { return mAttachment; }
        float Cursor() const { return mCursor.load(std::memory_order_acquire); }
        void Cursor(float c) { mCursor.store(c, std::memory_order_release); }
        // Lowers the cursor by `step` in one interlocked step; the old value.
        float Advance(float step);
        float Base() const { return mBase; }
        void Base(float b) { mBase = b; }
        float Floor() const { return mFloor; }
        void Floor(float f) { mFloor = f; }
        // The item step of the world whose segment holds the record (0 when
        // the record is in no segment).
        float ItemStep() const;

    protected:
        ~DrawOrderWorldParent() override = default;

    private:
        Objects::AutoPtr<DrawOrderWorldParent> mOuter;
        NodeAttachment* mAttachment;
        std::atomic<float> mCursor{1.0f};
        float mBase = 1.0f;
        float mFloor = 0.0f;
    };

    DrawOrderWorldTraversalState() = default;
    DrawOrderWorldTraversalState(const DrawOrderWorldTraversalState& other);
    ~DrawOrderWorldTraversalState() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    Objects::IClone* Clone() override;
    ClientTraversalState* Acquire() override;
    void Reset(ClientTraversalState* source) override { CopyFrom(source); }
    void Merge(Devices::ADrawContext&, TraversalState&, ClientTraversalState& source) override
    {
        CopyFrom(&source);
    }
    void CopyFrom(ClientTraversalState* source) override;
    void Activate(Devices::ADrawContext&) override {}
    void ActivateItem(Devices::ADrawContext& dc, int item) override;
    void Clear() override;
    void CopyItemState(ClientTraversalState* source, int item) override;

    DrawOrderWorldParent* Parent() const { return mParent.Get(); }
    void Parent(DrawOrderWorldParent* parent) { mParent = parent; }
    BaseDrawOrderWorld* World() const { return mWorld; }
    void World(BaseDrawOrderWorld* world) { mWorld = world; }
    NodeAttachment* Attachment() const { return mAttachment; }
    void Attachment(NodeAttachment* attachment) { mAttachment = attachment; }
    float Z() const { return mZ; }
    void Z(float z) { mZ = z; }
    unsigned int Flags() const { return mFlags; }
    void Flags(unsigned int flags) { mFlags = flags; }

    // The depth of a traversal state: the z of its active draw-order client
    // state, else 1.
    static float DepthOf(TraversalState* state);

private:
    Objects::AutoPtr<DrawOrderWorldParent> mParent;
    BaseDrawOrderWorld* mWorld = nullptr;
    NodeAttachment* mAttachment = nullptr;
    float mZ = 1.0f;
    unsigned int mFlags = 0;
};
} // namespace Graphics
} // namespace Vyx
