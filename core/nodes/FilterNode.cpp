/*
 * Lets several copies of a node own one spatial cell through a counted holder. Copying or
 * assigning a node takes a share in the holder, and the destructor gives it back. Setting another
 * cell gives the node a new holder, so copies made earlier keep the old cell.
 */
#include "core/nodes/FilterNode.h"

#include "core/nodes/ItemFlags.h"
#include "platform/objects/spatial/SingletonIterator.h"

#include <atomic>
#include <new>

namespace Vyx
{
namespace Graphics
{
// The owned cell, shared by the copies of one node.
struct FilterNode::CellHolder : public Objects::HeapOperators
{
    explicit CellHolder(ISpatialCell* c) : cell(c) {}
    ISpatialCell* cell;
    // Starts at 1 for the node that makes the holder, which is why neither the constructor nor
    // ChildNode calls Hold.
    std::atomic<int> holders{1};
};

FilterNode::FilterNode(ISpatialCell* cell)
{
    if (cell)
    {
        mChildCell = new CellHolder(cell);
        if (!mChildCell)
            delete cell; // the node was to own it
    }
    SetFlags(ItemFlag::NoCulling, true);
}

FilterNode::FilterNode(const FilterNode& other) : ARenderNode(other), NetObjectCountImpl<FilterNode>(other)
{
    Hold(other.mChildCell);
}

FilterNode& FilterNode::operator=(const FilterNode& other)
{
    if (&other == this)
        return *this;
    ARenderNode::operator=(other);
    CellHolder* holder = other.mChildCell;
    if (holder != mChildCell)
    {
        Drop();
        Hold(holder);
    }
    return *this;
}

FilterNode::~FilterNode()
{
    Drop();
}

// Overwrites the member without releasing it, so whatever was held must be dropped first.
void FilterNode::Hold(CellHolder* holder)
{
    mChildCell = holder;
    if (holder)
        holder->holders.fetch_add(1, std::memory_order_relaxed);
}

void FilterNode::Drop()
{
    CellHolder* holder = mChildCell;
    mChildCell = nullptr;
    // fetch_sub returns the count before the decrement, so 1 marks the last holder: with two
    // copies, the first drop sees 2 and deletes nothing. The acquire-release order makes the other
    // holders' earlier writes visible before the cell is deleted.
    if (holder && holder->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete holder->cell;
        delete holder;
    }
}

Objects::UString* FilterNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.FilterNode");
    return id;
}

void* FilterNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* FilterNode::ClassName()
{
    return InterfaceID();
}

ISpatialCell* FilterNode::ChildNode() const
{
    return mChildCell ? mChildCell->cell : nullptr;
}

void FilterNode::ChildNode(ISpatialCell* cell)
{
    // Without this return, Drop could delete the very cell about to be wrapped again. Null passes
    // through and leaves the node empty.
    if (cell && cell == ChildNode())
        return;
    Drop();
    if (cell)
    {
        mChildCell = new CellHolder(cell);
        if (!mChildCell)
            delete cell;
    }
}

Objects::SBox3 FilterNode::WorldBox()
{
    ISpatialCell* cell = ChildNode();
    return cell ? cell->WorldBox() : Objects::SBox3();
}

Objects::IWorldIterator* FilterNode::GetIterator(Objects::ESceneFilter)
{
    return new Objects::SingletonIterator(ChildNode());
}
} // namespace Graphics
} // namespace Vyx
