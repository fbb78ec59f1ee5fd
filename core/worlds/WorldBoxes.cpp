/*
 * Computes bounding boxes by recursion: GetBoxFromIterator walks the items and hands original
 * nodes to GetBoxFromNode, which either merges the node's own box or walks its children through
 * GetBoxFromIterator again. One box is passed by pointer through the whole walk and only grows.
 * Traversal state flows downwards, so each node is realized on top of its parent's state.
 */
#include "core/worlds/WorldBoxes.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/states/TraversalStatePool.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ADrawContext;
using Devices::EWorldBoxStatus;
using Objects::SBox3;

namespace
{
const Objects::ESceneFilter kSceneAsBuilt = static_cast<Objects::ESceneFilter>(0);

// The state every walk state is reset from; made once, kept for the process.
TraversalState* DefaultState()
{
    static TraversalState* state = TraversalState::Construct();
    return state;
}

EWorldBoxStatus Status(int value)
{
    return static_cast<EWorldBoxStatus>(value);
}

void Merge(SBox3& box, const SBox3& other)
{
    if (!other.IsEmpty())
        box.IncludeBox(other);
}

} // namespace

SBox3 WorldBoxes::GetWorldBox(double runValue, unsigned int mask, Objects::IWorld* world, bool select)
{
    SBox3 box;
    if (!world)
        return box;
    // A private context without a device, carrying the run value as a stage
    // run would.
    Objects::AutoPtr<ADrawContext> dc(new ADrawContext(nullptr));
    TraversalState* root = TraversalStatePool::Acquire();
    if (!dc.Get() || !root)
    {
        if (root)
            root->Delete();
        return box;
    }
    dc.Get()->FrameTime(runValue);
    root->ResetState(DefaultState());
    Objects::IWorldIterator* it = world->GetIterator(kSceneAsBuilt);
    GetBoxFromIterator(it, dc.Get(), root, &box, mask, select);
    if (it)
        it->Delete();
    root->Delete();
    return box;
}

// Adds to whatever the box already holds, so a caller wanting only the children's extent passes an
// empty one. Without a node or an iterator the box stays unchanged and the status is 0.
EWorldBoxStatus WorldBoxes::GetBoxFromChildren(ADrawContext& dc, TraversalState& state, SBox3& box,
                                               unsigned int mask, bool select)
{
    Objects::ISpatialNode* node = state.SpatialNode();
    Objects::IWorldIterator* it = node ? node->GetIterator(kSceneAsBuilt) : nullptr;
    if (!it)
        return Status(0);
    EWorldBoxStatus status = GetBoxFromIterator(it, &dc, &state, &box, mask, select);
    it->Delete();
    return status;
}

// The iterator stays the caller's to delete. The result is the first nonzero status met: items
// giving 0, 2, 1 return 2, and the walk still visits the rest.
EWorldBoxStatus WorldBoxes::GetBoxFromIterator(Objects::IWorldIterator* it, ADrawContext* dc,
                                               TraversalState* parent, SBox3* box, unsigned int mask,
                                               bool select)
{
    if (!it)
        return Status(0);
    TraversalState* work = TraversalStatePool::Acquire();
    if (!work)
        return Status(0);
    work->ResetState(DefaultState());
    int status = 0;
    it->MoveFirst(vec3<float>{0.0f, 0.0f, 0.0f});
    while (Objects::ISpatialNode* item = it->MoveNext())
    {
        // Starting again from the parent for each item keeps one sibling's attributes from leaking
        // into the next.
        work->ResetState(parent);
        work->ResetClient(parent);
        work->SpatialNode(item);
        if (item->IsOriginal())
        {
            int s = GetBoxFromNode(dc, work, box, mask, select);
            if (status == 0)
                status = s;
        }
        else if (item->HasChildren() && mask != 0)
        {
            // An item that is not original realizes no attributes of its own, so its children
            // inherit directly from the parent state.
            Objects::IWorldIterator* sub = item->GetIterator(kSceneAsBuilt);
            int s = GetBoxFromIterator(sub, dc, parent, box, mask, select);
            if (status == 0)
                status = s;
            if (sub)
                sub->Delete();
        }
        else
        {
            Merge(*box, item->WorldBox());
        }
    }
    work->Delete();
    return Status(status);
}

EWorldBoxStatus WorldBoxes::GetBoxFromNode(ADrawContext* dc, TraversalState* state, SBox3* box,
                                           unsigned int mask, bool select)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    // Spatial cells and items that are not original add nothing here.
    if (!spatial || spatial->SpatialCell() || !spatial->IsOriginal())
        return Status(0);
    ARenderNode* node = static_cast<ARenderNode*>(spatial->GetInterface(ARenderNode::InterfaceID()));
    if (!node || node->Test(ItemFlag::Billboard))
        return Status(0);
    // Attributes go into the state first, since the box is realized against that state and the
    // children inherit it.
    node->RealizeAttributes(*dc, *state);
    EWorldBoxStatus status = node->RealizeWorldBox(*dc, *state);

    auto walkChildren = [&](unsigned int childMask) -> EWorldBoxStatus
    {
        Objects::IWorldIterator* sub = node->GetIterator(kSceneAsBuilt);
        EWorldBoxStatus s = GetBoxFromIterator(sub, dc, state, box, childMask, select);
        if (sub)
            sub->Delete();
        return s;
    };

    if (mask == 0)
    {
        // With a mask of 0, a node that has its own box answers for its subtree, and its children
        // are not visited.
        if (node->HasWorldBox())
        {
            // A status of 1 keeps the box out of the sum but is still returned.
            if (status != 1)
                Merge(*box, state->CurrentBox());
            return status;
        }
        if (node->HasChildren())
            return walkChildren(0);
        return Status(0);
    }
    if (node->HasChildren())
        return walkChildren(mask);
    if (!node->HasWorldBox())
        return Status(0);
    // With mask 6 and item flags 12, m is 4, so the leaf counts only when select is true. With
    // flags 9, m is 0 and it counts only when select is false.
    unsigned long m = mask & node->ItemFlags();
    bool counts = select ? m != 0 : m == 0;
    if (!counts)
        return Status(0);
    if (status != 1)
        Merge(*box, state->CurrentBox());
    return status;
}
} // namespace Graphics
} // namespace Vyx
