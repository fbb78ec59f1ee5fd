#pragma once

#include "core/bsp/ISpatialCell.h"
#include "core/nodes/ListOfNodes.h"
#include "core/worlds/AWorld.h"
#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// A cell of the ordered world's tree: a leaf holds up to `capacity` nodes in
// the order they were added, an interior cell up to `maxChildren` children.
// Children are not owned: the world destroys its tree.
class VYX_GRAPHICS_API OrderedWorldCell : public ISpatialCell
{
public:
    OrderedWorldCell(int capacity, int maxChildren);
    OrderedWorldCell(const OrderedWorldCell& other) = default;
    OrderedWorldCell& operator=(const OrderedWorldCell& other) = default;
    ~OrderedWorldCell() override = default;

    bool IsFull() const { return mMembers.Count() == mCapacity; }
    int NumNodes() const { return mMembers.Count(); }
    bool HasMaxChildren() const { return mChildren.Count() == mMaxChildren; }
    void SetParent(OrderedWorldCell* parent) { mParent = parent; }
    // Makes this cell the child's parent and appends the child.
    void SetChild(OrderedWorldCell* child);
    // Removes the first child, keeping the order of the others.
    void RemoveChild();
    // The child before (after) `child`, climbing to the neighbouring subtree
    // when `child` is the first (last) of its parent.
    OrderedWorldCell* PrevChild(OrderedWorldCell* child);
    OrderedWorldCell* NextChild(OrderedWorldCell* child);
    // Grows the box to include b, and the parents' boxes with it.
    void UpdateWorldBox(const Objects::SBox3& b);

    Objects::SBox3 WorldBox() override { return mBox; }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ISpatialCell::GetIterator;
    int MemberCount() override { return mMembers.Count(); }
    int TotalMemberCount() override;
    void AddMember(ARenderNode* node) override;
    ISpatialCell* FindCellContainingNode(Objects::ISpatialNode*) override { return this; }
    bool RemoveFromTree(Objects::ISpatialNode*) override { return false; }
    bool RemoveMember(int) override { return false; }
    bool RemoveMember(ARenderNode*) override { return false; }
    void RemoveAllMembers() override {}
    int TotalInteriorCellCount() override { return 0; }
    int TotalLeafCellCount() override { return 0; }
    float GeometricProbability() override;
    float TotalProbabilityCost() override;
    ARenderNode* Member(int index) override;
    bool IsLeaf() override { return mMembers.Count() > 0; }
    int ChildCount() override { return mChildren.Count(); }
    ISpatialCell* Child(int index) override;
    virtual OrderedWorldCell* Child();
    virtual OrderedWorldCell* LastChild();
    virtual OrderedWorldCell* Parent();

protected:
    void UpdateParentBounds(const Objects::SBox3& b);

private:
    friend class OrderedWorld;

    int mCapacity;
    int mMaxChildren;
    ListOfNodes mMembers;
    Objects::_ArrayList<OrderedWorldCell*> mChildren;
    OrderedWorldCell* mParent = nullptr;
    Objects::SBox3 mBox;
};

// A world that keeps its nodes in the order they were added, in a tree of
// fixed-size cells that grows only at its right edge. Nodes cannot be
// removed or reordered; the world does not count them.
class VYX_GRAPHICS_API OrderedWorld : public AWorld
{
public:
    explicit OrderedWorld(int leafCapacity = 16, int maxChildren = 64);
    // A copy holds a copy of the source's tree. It is whole or nothing: when
    // memory runs out part of the way, a world made as a copy is empty and an
    // assigned one keeps what it held, and CopyFailed says so.
    OrderedWorld(const OrderedWorld& other);
    OrderedWorld& operator=(const OrderedWorld& other);
    bool CopyFailed() const { return mCopyFailed; }

    void* GetInterface(Objects::UString* id) override;

    int Count() override { return -1; }
    // Yields the tree's cells, most recently filled leaf first.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void Clear() override;
    // Grows the boxes of the node's leaf and its ancestors when the node's
    // box may have changed.
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;

    // Reordering is not offered: these report that nothing was done.
    bool Insert(ARenderNode* node, int index);
    bool Remove(int index);
    using AWorld::Remove;
    bool MoveBefore(ARenderNode* node, ARenderNode* before);
    bool MoveAfter(ARenderNode* node, ARenderNode* after);
    bool PushToBack(ARenderNode* node);
    bool PopToFront(ARenderNode* node);
    bool Demote(ARenderNode* node);
    bool Promote(ARenderNode* node);

    OrderedWorldCell* Root() const { return mRoot; }
    OrderedWorldCell* CurrentLeaf() const { return mCurrentLeaf; }

protected:
    ~OrderedWorld() override;
    void Initialize();
    bool AddNode(ARenderNode* node) override;
    bool RemoveNode(ARenderNode*) override { return false; }
    void GrowTree(OrderedWorldCell* fullLeaf);
    void DestroyChildren(OrderedWorldCell* cell);

private:
    OrderedWorldCell* NewCell();
    // A whole copy of the subtree, or null (nothing of it left) when memory runs out.
    OrderedWorldCell* CopyTree(OrderedWorldCell* source, OrderedWorldCell* parent);
    static OrderedWorldCell* LastLeaf(OrderedWorldCell* root);
    OrderedWorldCell* LeafOf(OrderedWorldCell* cell, ARenderNode* node);

    OrderedWorldCell* mRoot = nullptr;
    OrderedWorldCell* mCurrentLeaf = nullptr;
    int mLeafCapacity;
    int mMaxChildren;
    bool mCopyFailed = false;
};

// Walks the ordered world's cells: down the right edge, then right to left.
class VYX_GRAPHICS_API OrderedWorldIterator : public Objects::IWorldIterator
{
public:
    explicit OrderedWorldIterator(OrderedWorldCell* cell) : mCell(cell) {}
    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    OrderedWorldCell* mCell;
};

// Walks a leaf's nodes in the order they were added.
class VYX_GRAPHICS_API OrderedCellIterator : public Objects::IWorldIterator
{
public:
    explicit OrderedCellIterator(OrderedWorldCell* cell) : mCell(cell) {}
    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    int mIndex = 0;
    OrderedWorldCell* mCell;
};
} // namespace Graphics
} // namespace Vyx
