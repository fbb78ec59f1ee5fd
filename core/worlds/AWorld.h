#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Bexlar
{
class BexlarWorld;
}

namespace Graphics
{
class ARenderNode;

// Base of every world: checks that what is added is a render node, counts
// structural changes in a revision that also invalidates the cached box, and
// hangs a dependency notifier on every node while notification is on.
class VYX_GRAPHICS_API AWorld : public Objects::IWorld,
                                public Objects::AAttachable,
                                public Objects::NetObjectCountImpl<AWorld>
{
public:
    AWorld() = default;
    // A copy starts without attachments: attachments are never shared.
    AWorld(const AWorld& other);
    AWorld& operator=(const AWorld& other);

    bool Add(Objects::ISpatialNode* node) override;
    // Adds `count` nodes in order, as that many calls of the one-node Add
    // would, and answers how many the world took; `added`, when given, holds
    // `count` answers. A world that files its nodes through a pipeline of its
    // own runs it once for the whole batch.
    int Add(Objects::ISpatialNode* const* nodes, int count, bool* added = nullptr);
    bool Remove(Objects::ISpatialNode* node) override;
    unsigned int WorldBoxInvalidateCount() override { return mWorldBoxInvalidateCount; }
    Objects::SBox3 WorldBox(double parameter, unsigned int mode) override;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    bool Load() override { return false; }
    bool Save() override { return false; }
    bool IsConsolidated() override { return false; }
    // Whether the world takes part in change notification, off unless
    // switched on while the world is empty (a call while it holds nodes is
    // ignored). A world that takes part hangs a notifier on every node it
    // takes and hears through them of the changes of its nodes and, through
    // its groups, of their children. One that does not is told directly by
    // its object manager of the changes of nodes that are not groups (a BSP
    // world passes over those it does not hold, such as its groups'
    // children), and never of a group's: a group moved by a matrix packet
    // stays where the world filed it, and neither the group nor its own world
    // hears of its children's changes, so culled passes and picks go by the
    // old boxes. A host moves a group in such a world by removing it
    // (RemoveNode, then SyncChanges) and adding it back with its new matrix
    // (a packet with the add and matrix bits, then SyncChanges): a removal
    // and an add queued for one SyncChanges cancel each other, and the group
    // stays where it was filed. A world whose groups move or change is best
    // made with notification on.
    bool SupportsNotification() override { return mSupportsNotification; }
    void SupportsNotification(bool on) override;
    Bexlar::BexlarWorld* IBexlarWorld() override { return nullptr; }

protected:
    ~AWorld() override = default;
    virtual bool AddNode(ARenderNode* node) = 0;
    // The batch form of AddNode, over render nodes only (none null): the
    // default adds them one by one.
    virtual void AddNodes(ARenderNode* const* nodes, int count, bool* added);
    virtual bool RemoveNode(ARenderNode* node) = 0;
    void Invalidate()
    {
        ++mWorldBoxInvalidateCount;
        mCachedBoxValid = false;
    }

private:
    // Hangs a dependency notifier of this world on a node it took.
    void HangNotifier(ARenderNode* node);

    bool mSupportsNotification = false;
    unsigned int mWorldBoxInvalidateCount = 0;
    double mCachedBoxParameter = 0.0;
    unsigned int mCachedBoxMode = 0;
    Objects::SBox3 mCachedBox;
    bool mCachedBoxValid = false;

    VYX_NET_OBJECT_COUNT(AWorld);
};
} // namespace Graphics
} // namespace Vyx
