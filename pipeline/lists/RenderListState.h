#pragma once

#include "core/bsp/CellSettling.h"
#include "core/nodes/ListOfNodes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ISpatialCell;

// Flag bits of a render list; only 0x10 is the list's own, the others belong
// to its callers.
enum ERenderListFlags : unsigned int
{
    // The spatial tree matches the ordinary nodes.
    eRenderListCompiled = 0x10,
};

// What both render lists keep beside their two node sets: the flags, the
// owner and id, the spatial tree over the ordinary nodes with its kind
// (0: none; 1: a BSP cell tree; any other value: one locale cell) and cost,
// and whether the node being changed was a never-culled one.
class VYX_GRAPHICS_API RenderListState
{
public:
    RenderListState(void* owner, int acceleration);
    // The state of a new copy of a list: a new id, no tree, not compiled.
    RenderListState(const RenderListState& other);
    // Takes the other's values, its id among them, and drops the tree.
    RenderListState& operator=(const RenderListState& other);
    ~RenderListState() { DestroyRoot(); }

    void DestroyRoot();
    // A change of kind asks for the tree to be built again.
    void Acceleration(int type);
    // Builds the tree over `nodes` (none without acceleration or without
    // nodes), splits all its cells and marks the list compiled.
    void Compile(const ListOfNodes& nodes);
    // The tree's probability cost per member: 1 until the list is compiled.
    float Cost();
    void NotCompiled()
    {
        mFlags &= ~eRenderListCompiled;
        mSettling.Changed();
    }
    // Marks the node sets changed: the next traversal settles them again.
    void Changed() { mSettling.Changed(); }
    // Runs `settle`, which brings the node sets and the tree to rest, once
    // after each change, however many traversals start at once; those
    // starting with it wait for it, and later ones read without a lock.
    template <class F>
    void Settle(F&& settle)
    {
        mSettling.Settle(settle);
    }

    unsigned int mFlags = 0;
    void* mOwner = nullptr;
    int mListID = 0;
    ISpatialCell* mRoot = nullptr;
    int mAcceleration = 0;
    float mCost = 0.0f;
    bool mWasNoCulling = false;

private:
    CellSettling mSettling;
};
} // namespace Graphics
} // namespace Vyx
