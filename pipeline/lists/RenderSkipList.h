/*
 * Declares a render list on two skip lists and the two iterators that walk it. State questions are
 * passed on to RenderListState, and node questions to the sets. The iterators hold bare pointers
 * into the list, so they are of use only while it lives and is not assigned to, because assignment
 * replaces the set headers.
 */
#pragma once

#include "core/nodes/ARenderNode.h"
#include "core/worlds/AWorld.h"
#include "foundation/Export.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/lists/SkipSet.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ISpatialCell;

// A render list whose two node sets are skip lists ordered by node address:
// removal is a logarithmic search and leaves no holes.
class VYX_GRAPHICS_API RenderSkipList : public AWorld, public Objects::IClone
{
public:
    using SkipSet = Objects::SkipSet<Objects::AutoPtr<ARenderNode>>;
    using Node = SkipSet::Node;

    RenderSkipList() : RenderSkipList(nullptr, ARenderList::AccelerationType(0)) {}
    // True asks for the BSP cell tree, kind 1; a locale cell needs the overload that takes an
    // AccelerationType.
    RenderSkipList(void* owner, bool accelerated)
        : RenderSkipList(owner, ARenderList::AccelerationType(accelerated ? 1 : 0))
    {
    }
    RenderSkipList(void* owner, ARenderList::AccelerationType acceleration);
    RenderSkipList(RenderSkipList& other);
    // The world base, the state (as RenderListState copies it) and the items.
    RenderSkipList& operator=(const RenderSkipList& other) = default;

    VYX_CLASS_IDENTITY(RenderSkipList, u"Vyx::Graphics::RenderSkipList", Objects::IWorld)
    VYX_CLONE_COPY(RenderSkipList)

    int Count() override { return mItems.Count() + mNoCullingItems.Count(); }
    // With acceleration this call may first build the tree, so its cost can grow with the number
    // of nodes.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int changeFlags) override;
    void Clear() override;
    virtual bool IsEmpty() { return mItems.Count() < 1 && mNoCullingItems.Count() < 1; }

    const SkipSet& Items() const { return mItems; }
    const SkipSet& NoCullingItems() const { return mNoCullingItems; }
    // Null before the first compile and after an ordinary node was removed; out of date while the
    // compiled flag is off.
    ISpatialCell* RootCell() const { return mState.mRoot; }
    bool Accelerated() const { return mState.mAcceleration != 0; }
    // Switching on sets kind 1 whatever was there, so a list with a locale cell of kind 2 goes
    // over to the BSP cell tree.
    void Accelerated(bool on) { Acceleration(on ? 1 : 0); }
    ARenderList::AccelerationType Acceleration() const { return mState.mAcceleration; }
    void Acceleration(ARenderList::AccelerationType type) { mState.Acceleration(type); }
    unsigned int Flags() const { return mState.mFlags; }
    // From 0x13, switching 0x3 off leaves 0x10. No settling is asked for here, so bit 0x10 is best
    // left to the list.
    void SetFlags(unsigned int flags, bool on)
    {
        mState.mFlags = on ? (mState.mFlags | flags) : (mState.mFlags & ~flags);
    }
    void* Owner() const { return mState.mOwner; }
    int ListID() const { return mState.mListID; }
    float GetCost() { return mState.Cost(); }

protected:
    ~RenderSkipList() override;
    bool AddNode(ARenderNode* node) override;
    bool RemoveNode(ARenderNode* node) override;
    // False when the node is not in the set. The tree and its flag are left to the callers,
    // RemoveNode and NodeChanged.
    bool RemoveFromNodeList(ARenderNode* node) { return mItems.Remove(Objects::AutoPtr<ARenderNode>(node)); }
    bool RemoveFromNoCullingItems(ARenderNode* node)
    {
        return mNoCullingItems.Remove(Objects::AutoPtr<ARenderNode>(node));
    }
    // Builds the tree of the kind that is set, a locale cell included.
    void CompileBSP();

private:
    RenderListState mState;
    // At 0.25 about one node in 4 reaches level 1 and one in 16 level 2.
    SkipSet mItems{0.25};
    SkipSet mNoCullingItems{0.25};
};

// The items in set order, then the never-culled nodes.
class VYX_GRAPHICS_API RenderSkipListIterator : public Objects::IWorldIterator
{
public:
    RenderSkipListIterator(RenderSkipList::Node* items, RenderSkipList::Node* noCulling)
        : mItemsHeader(items), mNoCullingHeader(noCulling)
    {
    }
    // Null cursors make the next step start at the headers again.
    void MoveFirst(vec3<float>) override { mItems = mNoCulling = nullptr; }
    Objects::ISpatialNode* MoveNext() override;

private:
    RenderSkipList::Node* mItemsHeader;
    // The last node given out. It must stay in its set until the walk has moved on, since removal
    // frees it and the next step reads its link.
    RenderSkipList::Node* mItems = nullptr;
    RenderSkipList::Node* mNoCullingHeader;
    RenderSkipList::Node* mNoCulling = nullptr;
};

// The root cell (when there is one), then the never-culled nodes.
class VYX_GRAPHICS_API RenderSkipListAcceleratedIterator : public Objects::IWorldIterator
{
public:
    explicit RenderSkipListAcceleratedIterator(RenderSkipList* list)
        : mList(list), mNoCullingHeader(list->NoCullingItems().Header())
    {
    }
    void MoveFirst(vec3<float>) override
    {
        // Both are reset: the index brings back the root's turn, the cursor the first never-culled
        // node.
        mIndex = -1;
        mCursor = nullptr;
    }
    Objects::ISpatialNode* MoveNext() override;

private:
    RenderSkipList* mList;
    RenderSkipList::Node* mNoCullingHeader;
    RenderSkipList::Node* mCursor = nullptr;
    // MoveNext raises this before it looks, so -1 makes the first call see 0.
    int mIndex = -1;
};
} // namespace Graphics
} // namespace Vyx
