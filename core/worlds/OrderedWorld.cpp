/*
 * Files render nodes in the order they are added, in a tree whose leaves hold the nodes and whose
 * inner cells hold other cells. AddNode fills the current leaf, the last one on the right edge,
 * and GrowTree appends a fresh leaf when that one is full. Boxes only ever grow, and each growth
 * is carried up through the parents, so a cell's box covers what lies below it. Traversal takes
 * two iterators: one steps through the cells from the right, the other through the nodes of a
 * single cell.
 */
#include "core/worlds/OrderedWorld.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
// ---------------------------------------------------------------------------
// OrderedWorldCell

OrderedWorldCell::OrderedWorldCell(int capacity, int maxChildren)
    : mCapacity(capacity), mMaxChildren(maxChildren)
{
}

// The child's box is not merged into this one. That suits the empty leaf Initialize hangs here;
// GrowTree links its cells itself and merges the boxes as it goes.
void OrderedWorldCell::SetChild(OrderedWorldCell* child)
{
    if (!child)
        return;
    child->mParent = this;
    mChildren.Add(child);
}

// Unlinks the first child without deleting it. The loops that free a tree pair it with Child until
// the list is empty.
void OrderedWorldCell::RemoveChild()
{
    if (mChildren.Count() > 0)
        mChildren.RemoveAt(0);
}

// When the child is the first of its cell, the search goes on one level up. With root [A, B] and B
// [b1, b2], the cell before b1 is A, which is not a leaf, so the caller has to descend from the
// result itself.
OrderedWorldCell* OrderedWorldCell::PrevChild(OrderedWorldCell* child)
{
    for (OrderedWorldCell* cell = this; cell; child = cell, cell = cell->mParent)
    {
        const int j = cell->mChildren.IndexOf(child);
        if (j >= 1)
            return cell->mChildren[j - 1];
    }
    return nullptr;
}

OrderedWorldCell* OrderedWorldCell::NextChild(OrderedWorldCell* child)
{
    for (OrderedWorldCell* cell = this; cell; child = cell, cell = cell->mParent)
    {
        const int j = cell->mChildren.IndexOf(child);
        // Without the test for a negative index, a child that is not in the list would give -1 + 1
        // and wrongly answer element 0.
        if (j >= 0 && j + 1 < cell->mChildren.Count())
            return cell->mChildren[j + 1];
    }
    return nullptr;
}

void OrderedWorldCell::UpdateWorldBox(const Objects::SBox3& b)
{
    // The box never shrinks: after a node moves, the space it left stays covered.
    mBox.IncludeBox(b);
    if (mParent)
        mParent->UpdateParentBounds(mBox);
}

void OrderedWorldCell::UpdateParentBounds(const Objects::SBox3& b)
{
    // Climbs while a cell's box still has to grow, each parent growing by its
    // child's new box.
    Objects::SBox3 box = b;
    for (OrderedWorldCell* cell = this; cell; cell = cell->mParent)
    {
        // Each parent already covers its children's boxes, so once one cell needs no growth, none
        // above it does either and the climb can end.
        if (cell->mBox.CompareBox(box) == -1)
            return;
        cell->mBox.IncludeBox(box);
        box = cell->mBox;
    }
}

Objects::IWorldIterator* OrderedWorldCell::GetIterator(Objects::ESceneFilter)
{
    return new OrderedCellIterator(this);
}

int OrderedWorldCell::TotalMemberCount()
{
    // A cell holds either members or children, so one with members is a leaf and there is nothing
    // below it to add.
    if (mMembers.Count() > 0)
        return mMembers.Count();
    int total = 0;
    for (int i = 0; i < mChildren.Count(); ++i)
        total += mChildren[i]->TotalMemberCount();
    return total;
}

void OrderedWorldCell::AddMember(ARenderNode* node)
{
    if (!node || mMembers.Count() >= mCapacity)
        return;
    if (!mMembers.Add(node))
        return;
    mBox.IncludeBox(node->WorldBox());
    if (mParent)
        mParent->UpdateParentBounds(mBox);
}

// Weighs a cell by the sum of its three edge lengths, not by area or volume: a box of 2 by 3 by 4
// gives 9.
float OrderedWorldCell::GeometricProbability()
{
    const double sum =
        ((((mBox.mMax.x - mBox.mMin.x) + mBox.mMax.y) - mBox.mMin.y) + mBox.mMax.z) - mBox.mMin.z;
    return static_cast<float>(sum);
}

float OrderedWorldCell::TotalProbabilityCost()
{
    return static_cast<float>(MemberCount()) * GeometricProbability();
}

ARenderNode* OrderedWorldCell::Member(int index)
{
    if (index < 0 || index >= mCapacity || index >= mMembers.Count())
        return nullptr;
    return mMembers.Data()[index];
}

ISpatialCell* OrderedWorldCell::Child(int index)
{
    if (index < 0 || index >= mChildren.Count())
        return nullptr;
    return mChildren[index];
}

OrderedWorldCell* OrderedWorldCell::Child()
{
    return mChildren.Count() > 0 ? mChildren[0] : nullptr;
}

OrderedWorldCell* OrderedWorldCell::LastChild()
{
    return mChildren.Count() > 0 ? mChildren[mChildren.Count() - 1] : nullptr;
}

OrderedWorldCell* OrderedWorldCell::Parent()
{
    return mParent;
}

// ---------------------------------------------------------------------------
// OrderedWorld

OrderedWorld::OrderedWorld(int leafCapacity, int maxChildren)
    : mLeafCapacity(leafCapacity), mMaxChildren(maxChildren)
{
    Initialize();
}

OrderedWorld::OrderedWorld(const OrderedWorld& other)
    : AWorld(other), mLeafCapacity(other.mLeafCapacity), mMaxChildren(other.mMaxChildren)
{
    mRoot = other.mRoot ? CopyTree(other.mRoot, nullptr) : nullptr;
    // When the tree cannot be copied the world starts empty with mCopyFailed set. Initialize also
    // drops the cached box taken over from the other world, which described the full tree.
    if (!mRoot)
    {
        mCopyFailed = other.mRoot != nullptr;
        Initialize();
        return;
    }
    mCurrentLeaf = LastLeaf(mRoot);
}

OrderedWorld& OrderedWorld::operator=(const OrderedWorld& other)
{
    if (&other == this)
        return *this;
    // The tree is copied aside and replaces this one only once it is whole.
    OrderedWorldCell* root = other.mRoot ? CopyTree(other.mRoot, nullptr) : nullptr;
    mCopyFailed = other.mRoot && !root;
    if (mCopyFailed)
        return *this;
    AWorld::operator=(other);
    if (mRoot)
        DestroyChildren(mRoot);
    mRoot = root;
    mCurrentLeaf = nullptr;
    // The limits must be taken over before Initialize below, since NewCell reads them for the
    // cells it makes.
    mLeafCapacity = other.mLeafCapacity;
    mMaxChildren = other.mMaxChildren;
    if (!mRoot)
    {
        Initialize();
        return *this;
    }
    mCurrentLeaf = LastLeaf(mRoot);
    return *this;
}

OrderedWorldCell* OrderedWorld::LastLeaf(OrderedWorldCell* root)
{
    // The leaf that receives the next node is the last one of the right edge.
    OrderedWorldCell* leaf = root;
    while (OrderedWorldCell* last = leaf->LastChild())
        leaf = last;
    return leaf;
}

OrderedWorld::~OrderedWorld()
{
    if (mRoot)
        DestroyChildren(mRoot);
}

OrderedWorldCell* OrderedWorld::NewCell()
{
    return new (std::nothrow) OrderedWorldCell(mLeafCapacity, mMaxChildren);
}

namespace
{
// Frees a cell of a copy that could not be completed, with all below it.
void DiscardCopy(OrderedWorldCell* cell)
{
    while (OrderedWorldCell* child = cell->Child())
    {
        cell->RemoveChild();
        DiscardCopy(child);
    }
    delete cell;
}
} // namespace

OrderedWorldCell* OrderedWorld::CopyTree(OrderedWorldCell* source, OrderedWorldCell* parent)
{
    OrderedWorldCell* cell = new (std::nothrow) OrderedWorldCell(source->mCapacity, source->mMaxChildren);
    if (!cell)
        return nullptr;
    cell->mMembers = source->mMembers;
    cell->mBox = source->mBox;
    cell->mParent = parent;
    // The list assignment reports no failure, so comparing the counts is how a short copy is
    // noticed.
    bool whole = cell->mMembers.Count() == source->mMembers.Count();
    for (int i = 0; whole && i < source->mChildren.Count(); ++i)
    {
        OrderedWorldCell* child = CopyTree(source->mChildren[i], cell);
        whole = child && cell->mChildren.Add(child);
        // A child that could not be added is not in the cell's list, so discarding the cell below
        // would not reach it.
        if (child && !whole)
            DiscardCopy(child);
    }
    if (whole)
        return cell;
    DiscardCopy(cell);
    return nullptr;
}

void* OrderedWorld::GetInterface(Objects::UString*)
{
    return nullptr;
}

// Makes the root and its first leaf together or not at all; with neither, AddNode refuses nodes
// and iterators end at once. It overwrites mRoot without freeing it, so callers must have
// destroyed an old tree first.
void OrderedWorld::Initialize()
{
    mRoot = NewCell();
    mCurrentLeaf = NewCell();
    if (mRoot && mCurrentLeaf)
        mRoot->SetChild(mCurrentLeaf);
    else
    {
        delete mRoot;
        delete mCurrentLeaf;
        mRoot = nullptr;
        mCurrentLeaf = nullptr;
    }
    Invalidate();
}

bool OrderedWorld::AddNode(ARenderNode* node)
{
    if (!node || node->IsCell())
        return false;
    if (!mCurrentLeaf)
        return false;
    if (mCurrentLeaf->IsFull())
        GrowTree(mCurrentLeaf);
    // AddMember returns nothing when it refuses a node, so the change in the count tells whether
    // it was taken.
    const int before = mCurrentLeaf->NumNodes();
    mCurrentLeaf->AddMember(node);
    return mCurrentLeaf->NumNodes() != before;
}

// Climbs past full ancestors and builds a new cell beside each, which keeps all leaves at the same
// depth. With two children per cell and root R holding l1 and l2, a new leaf l3 gets a cell q
// beside R, and a new root r holds R and q. The next leaf, l4, finds room in q and needs no new
// cell above it.
void OrderedWorld::GrowTree(OrderedWorldCell* fullLeaf)
{
    Invalidate();
    OrderedWorldCell* leaf = NewCell();
    if (!leaf)
        return; // the full leaf stays current and refuses the node
    mCurrentLeaf = leaf;
    OrderedWorldCell* top = leaf;
    OrderedWorldCell* below = fullLeaf;
    OrderedWorldCell* p = below->mParent;
    while (p && p->HasMaxChildren())
    {
        OrderedWorldCell* q = NewCell();
        if (!q)
            break;
        top->mParent = q;
        q->mChildren.Add(top);
        q->mBox.IncludeBox(top->mBox);
        below = p;
        top = q;
        p = p->mParent;
    }
    if (p && !p->HasMaxChildren())
    {
        top->mParent = p;
        p->mChildren.Add(top);
        p->mBox.IncludeBox(top->mBox);
        if (p->mParent)
            p->mParent->UpdateParentBounds(p->mBox);
        return;
    }
    // A null p means that even the root was full, so the tree gains a level. A p still set here
    // means NewCell failed during the climb; then no root is made and the new cells are taken
    // down.
    OrderedWorldCell* r = p ? nullptr : NewCell();
    if (!r)
    {
        // Out of memory: the new cells go, the full leaf stays current.
        while (top)
        {
            // Each new cell has at most one child, so following the first child reaches the whole
            // chain. The old tree has not been linked to it yet and stays as it was.
            OrderedWorldCell* child = top->Child();
            delete top;
            top = child;
        }
        mCurrentLeaf = fullLeaf;
        return;
    }
    // The old branch goes in before the new one: the current leaf must stay on the right edge,
    // where LastLeaf looks for it after a copy.
    below->mParent = r;
    r->mChildren.Add(below);
    top->mParent = r;
    r->mChildren.Add(top);
    mRoot = r;
    r->mBox.IncludeBox(below->mBox);
    r->mBox.IncludeBox(top->mBox);
}

// Deletes the given cell as well as everything under it, so the caller must replace or forget its
// pointer.
void OrderedWorld::DestroyChildren(OrderedWorldCell* cell)
{
    if (!cell)
        return;
    if (cell->mMembers.Count() == 0)
    {
        while (OrderedWorldCell* child = cell->Child())
        {
            DestroyChildren(child);
            cell->RemoveChild();
        }
    }
    delete cell;
}

void OrderedWorld::Clear()
{
    if (mRoot)
        DestroyChildren(mRoot);
    mRoot = nullptr;
    mCurrentLeaf = nullptr;
    Initialize();
}

OrderedWorldCell* OrderedWorld::LeafOf(OrderedWorldCell* cell, ARenderNode* node)
{
    if (cell->mMembers.Count() > 0)
        return cell->mMembers.IndexOf(node) >= 0 ? cell : nullptr;
    // The boxes cannot steer the search, because the node's box has already changed when
    // NodeChanged asks. Starting from the right finds the latest additions first.
    for (int i = cell->mChildren.Count() - 1; i >= 0; --i)
        if (OrderedWorldCell* found = LeafOf(cell->mChildren[i], node))
            return found;
    return nullptr;
}

void OrderedWorld::NodeChanged(Objects::ISpatialNode* spatial, unsigned int flags)
{
    if (!spatial || !mRoot || !(flags & ChangeFlag::WorldBoxMask))
        return;
    ARenderNode* node = static_cast<ARenderNode*>(spatial->GetInterface(ARenderNode::InterfaceID()));
    if (!node)
        return;
    if (OrderedWorldCell* leaf = LeafOf(mRoot, node))
    {
        leaf->UpdateWorldBox(node->WorldBox());
        // The revision rises even when the node stayed inside its leaf's box.
        Invalidate();
    }
}

// Each call allocates a new iterator, which the caller ends with Delete, so several traversals can
// run side by side. Without a root the first MoveNext answers null.
Objects::IWorldIterator* OrderedWorld::GetIterator(Objects::ESceneFilter)
{
    return new OrderedWorldIterator(mRoot);
}

bool OrderedWorld::Insert(ARenderNode*, int)
{
    Invalidate();
    return false;
}

bool OrderedWorld::Remove(int)
{
    Invalidate();
    return false;
}

bool OrderedWorld::MoveBefore(ARenderNode*, ARenderNode*)
{
    return false;
}

bool OrderedWorld::MoveAfter(ARenderNode*, ARenderNode*)
{
    return false;
}

bool OrderedWorld::PushToBack(ARenderNode*)
{
    return false;
}

bool OrderedWorld::PopToFront(ARenderNode*)
{
    return false;
}

bool OrderedWorld::Demote(ARenderNode*)
{
    return false;
}

bool OrderedWorld::Promote(ARenderNode*)
{
    return false;
}

// ---------------------------------------------------------------------------
// Iterators

void OrderedWorldIterator::MoveFirst(vec3<float>)
{
    while (mCell && mCell->Parent())
        mCell = mCell->Parent();
}

// Hands out cells, inner ones included, but not the root it starts from. For root [A, B] with A
// [a1, a2] and B [b1, b2], the order is B, b2, b1, A, a2, a1, then null.
Objects::ISpatialNode* OrderedWorldIterator::MoveNext()
{
    if (!mCell)
        return nullptr;
    // A leaf (a cell with members, or an empty one without children) passes
    // to the cell before it; an interior cell descends to its last child.
    if (mCell->NumNodes() > 0 || mCell->ChildCount() == 0)
    {
        OrderedWorldCell* parent = mCell->Parent();
        mCell = parent ? parent->PrevChild(mCell) : nullptr;
    }
    else
        mCell = mCell->LastChild();
    return mCell;
}

void OrderedWorldIterator::Delete()
{
    // The iterator must come from new, as GetIterator makes it, and may not be used after this
    // call.
    delete this;
}

void OrderedCellIterator::MoveFirst(vec3<float>)
{
    mIndex = 0;
}

// Nodes come out in list order, from index 0 up, although the cells are visited from the last. An
// inner cell has no nodes of its own and ends at once.
Objects::ISpatialNode* OrderedCellIterator::MoveNext()
{
    if (!mCell || mCell->NumNodes() == 0 || mIndex >= mCell->NumNodes())
        return nullptr;
    return mCell->Member(mIndex++);
}

void OrderedCellIterator::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
