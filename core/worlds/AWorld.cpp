/*
 * Wraps the bookkeeping common to worlds around the storage that a concrete world supplies through
 * AddNode, AddNodes and RemoveNode. Adding or removing a render node first raises the revision,
 * which also drops the cached box. With notification on, the storage call runs between setting and
 * clearing the node's InTransition flag; a node that was taken then gets a notifier, and a removal
 * completes this world's notifiers beforehand. The world box is computed on demand and kept for
 * the last parameter and mode asked.
 */
#include "core/worlds/AWorld.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "core/worlds/WorldBoxes.h"

#include <memory>
#include <new>
#include <vector>

namespace Vyx
{
namespace Graphics
{
namespace
{
ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}
} // namespace

AWorld::AWorld(const AWorld& other)
    : IWorld(), AAttachable(), NetObjectCountImpl<AWorld>(),
      mSupportsNotification(other.mSupportsNotification),
      mWorldBoxInvalidateCount(other.mWorldBoxInvalidateCount),
      mCachedBoxParameter(other.mCachedBoxParameter), mCachedBoxMode(other.mCachedBoxMode),
      mCachedBox(other.mCachedBox), mCachedBoxValid(other.mCachedBoxValid)
{
}

// The bases are not assigned, so this world keeps its own attachments.
AWorld& AWorld::operator=(const AWorld& other)
{
    mSupportsNotification = other.mSupportsNotification;
    mWorldBoxInvalidateCount = other.mWorldBoxInvalidateCount;
    mCachedBoxParameter = other.mCachedBoxParameter;
    mCachedBoxMode = other.mCachedBoxMode;
    mCachedBox = other.mCachedBox;
    mCachedBoxValid = other.mCachedBoxValid;
    return *this;
}

bool AWorld::Add(Objects::ISpatialNode* spatial)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return false;
    // This runs before the outcome is known, so a render node that AddNode refuses still raises
    // the revision.
    Invalidate();
    if (!SupportsNotification())
        return AddNode(node);
    node->SetFlags(ItemFlag::InTransition, true);
    bool added = AddNode(node);
    node->SetFlags(ItemFlag::InTransition, false);
    // The notifier is hung only on a node the world took: a refused node keeps
    // its notifiers as they were.
    if (added)
        HangNotifier(node);
    return added;
}

void AWorld::HangNotifier(ARenderNode* node)
{
    if (NotifierList* list = NotifierList::GetFromNode(node, true))
    {
        DependencyNotifier* notifier = DependencyNotifier::New(static_cast<Objects::IWorld*>(this));
        // A notifier the list does not take has no other holder and is freed here.
        if (notifier && !list->Add(notifier))
            delete notifier;
    }
}

void AWorld::AddNodes(ARenderNode* const* nodes, int count, bool* added)
{
    for (int i = 0; i < count; ++i)
        added[i] = AddNode(nodes[i]);
}

int AWorld::Add(Objects::ISpatialNode* const* spatials, int count, bool* added)
{
    if (!spatials || count < 1)
        return 0;
    std::vector<ARenderNode*> nodes;
    std::vector<int> positions;
    std::unique_ptr<bool[]> taken(new (std::nothrow) bool[static_cast<size_t>(count)]);
    try
    {
        nodes.reserve(static_cast<size_t>(count));
        positions.reserve(static_cast<size_t>(count));
    }
    catch (const std::bad_alloc&)
    {
        // An empty taken stands for the failure of any of the three allocations. Once past this
        // test, the push_back calls below stay within reserved room and cannot throw.
        taken.reset();
    }
    if (!taken)
    {
        // No room for the batch: the nodes go one by one.
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const bool one = Add(spatials[i]);
            n += one ? 1 : 0;
            if (added)
                added[i] = one;
        }
        return n;
    }
    // Entries that are not render nodes drop out of the batch, and positions leads back to the
    // caller's slots. For {A, null, B}, nodes is {A, B} and positions is {0, 2}, so taken[1] ends
    // up in added[2] and added[1] stays false.
    for (int i = 0; i < count; ++i)
    {
        if (added)
            added[i] = false;
        if (ARenderNode* node = AsRenderNode(spatials[i]))
        {
            nodes.push_back(node);
            positions.push_back(i);
            // The revision counts every node, as one-node adds do.
            Invalidate();
        }
    }
    const int n = static_cast<int>(nodes.size());
    if (n < 1)
        return 0;
    const bool notify = SupportsNotification();
    // Every node is marked before the single call, because an override of AddNodes may file them
    // together rather than in turn.
    if (notify)
        for (ARenderNode* node : nodes)
            node->SetFlags(ItemFlag::InTransition, true);
    AddNodes(nodes.data(), n, taken.get());
    int total = 0;
    for (int k = 0; k < n; ++k)
    {
        if (notify)
        {
            nodes[k]->SetFlags(ItemFlag::InTransition, false);
            if (taken[k])
                HangNotifier(nodes[k]);
        }
        if (taken[k])
            ++total;
        if (added)
            added[positions[k]] = taken[k];
    }
    return total;
}

bool AWorld::Remove(Objects::ISpatialNode* spatial)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return false;
    Invalidate();
    if (!SupportsNotification())
        return RemoveNode(node);
    node->SetFlags(ItemFlag::InTransition, true);
    NotifierList::CompleteForWorld(node, this);
    bool removed = RemoveNode(node);
    node->SetFlags(ItemFlag::InTransition, false);
    return removed;
}

// Just one box is kept, so callers that alternate between two modes make it recompute on each
// call.
Objects::SBox3 AWorld::WorldBox(double parameter, unsigned int mode)
{
    // The mode selects which nodes count, so it is part of the cache key.
    if (mCachedBoxValid && parameter == mCachedBoxParameter && mode == mCachedBoxMode)
        return mCachedBox;
    mCachedBox = WorldBoxes::GetWorldBox(parameter, mode, this, false);
    mCachedBoxParameter = parameter;
    mCachedBoxMode = mode;
    mCachedBoxValid = true;
    return mCachedBox;
}

void AWorld::NodeAboutToChange(Objects::ISpatialNode*, unsigned int) {}

// Ignored here; OrderedWorld overrides it to grow the boxes around the changed node.
void AWorld::NodeChanged(Objects::ISpatialNode*, unsigned int) {}

void AWorld::SupportsNotification(bool on)
{
    // Nodes already filed would be left without a notifier after switching on, or keep theirs
    // after switching off, so the setting moves only in an empty world.
    if (on != mSupportsNotification && Count() == 0)
        mSupportsNotification = on;
}
} // namespace Graphics
} // namespace Vyx
