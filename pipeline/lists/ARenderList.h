#pragma once

#include "core/nodes/RenderNodeList.h"
#include "core/worlds/AWorld.h"
#include "foundation/Export.h"
#include "pipeline/lists/RenderListState.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ISpatialCell;

// The simplest world: render nodes in insertion order, with the nodes that
// are never culled kept apart and walked after the others. On request a
// spatial tree is built over the ordinary nodes.
class VYX_GRAPHICS_API ARenderList : public AWorld, public Objects::IClone
{
public:
    // 0: no tree; 1: a BSP cell tree; any other value: one locale cell.
    using AccelerationType = int;
    // Item flags of nodes that are never culled.
    static constexpr unsigned int NoCullingItemFlags = 0xC300;

    ARenderList() : ARenderList(nullptr, AccelerationType(0)) {}
    ARenderList(void* owner, bool accelerated) : ARenderList(owner, AccelerationType(accelerated ? 1 : 0)) {}
    ARenderList(void* owner, AccelerationType acceleration);
    ARenderList(ARenderList& other);
    // The world base, the state (as RenderListState copies it) and the items.
    ARenderList& operator=(const ARenderList& other) = default;

    VYX_CLASS_IDENTITY(ARenderList, u"ARenderList", Objects::IWorld)
    VYX_CLONE_COPY(ARenderList)

    int Count() override;
    // Null for scene filter 2; an empty iterator for an empty list.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int changeFlags) override;
    void Clear() override;
    virtual bool IsEmpty();

    const ListOfNodes& Items();
    const ListOfNodes& NoCullingItems();
    ISpatialCell* RootCell() const { return mState.mRoot; }
    bool Accelerated() const { return mState.mAcceleration != 0; }
    void Accelerated(bool on) { Acceleration(on ? 1 : 0); }
    AccelerationType Acceleration() const { return mState.mAcceleration; }
    void Acceleration(AccelerationType type) { mState.Acceleration(type); }

    unsigned int Flags() const { return mState.mFlags; }
    void SetFlags(unsigned int flags, bool on)
    {
        mState.mFlags = on ? (mState.mFlags | flags) : (mState.mFlags & ~flags);
    }
    bool Test(unsigned int flags) const { return (mState.mFlags & flags) != 0; }
    bool TestAll(unsigned int flags) const { return (mState.mFlags & flags) == flags; }
    void* Owner() const { return mState.mOwner; }
    void Owner(void* owner) { mState.mOwner = owner; }
    int ListID() const { return mState.mListID; }
    void ListID(int id) { mState.mListID = id; }
    float GetCost() { return mState.Cost(); }

    static bool IsNoCulling(ARenderNode* node);

protected:
    ~ARenderList() override;
    bool AddNode(ARenderNode* node) override;
    bool RemoveNode(ARenderNode* node) override;
    bool RemoveFromNodeList(ARenderNode* node);
    bool RemoveFromNoCullingItems(ARenderNode* node);
    void CompileBSP();

private:
    friend class RenderListIterator;
    friend class AcceleratedRenderListIterator;
    void Compress();

    RenderListState mState;
    RenderNodeList mItems;
    RenderNodeList mNoCullingItems;
};

// The items in insertion order, then the never-culled nodes.
class VYX_GRAPHICS_API RenderListIterator : public Objects::IWorldIterator
{
public:
    explicit RenderListIterator(ARenderList* list) : mList(list) {}
    void MoveFirst(vec3<float>) override { mIndex = -1; }
    Objects::ISpatialNode* MoveNext() override;

private:
    ARenderList* mList;
    int mIndex = -1;
};

// The root cell of the tree (when there is one), then the never-culled nodes.
class VYX_GRAPHICS_API AcceleratedRenderListIterator : public Objects::IWorldIterator
{
public:
    explicit AcceleratedRenderListIterator(ARenderList* list) : mList(list) {}
    void MoveFirst(vec3<float>) override { mIndex = -1; }
    Objects::ISpatialNode* MoveNext() override;

private:
    ARenderList* mList;
    int mIndex = -1;
};

// Marks complete the notifiers of `node` that tie it to `world`.
void CompleteNotifiersOf(ARenderNode* node, Objects::IWorld* world);
} // namespace Graphics
} // namespace Vyx
