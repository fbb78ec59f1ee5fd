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
