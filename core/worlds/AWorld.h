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
    virtual bool RemoveNode(ARenderNode* node) = 0;
    void Invalidate()
    {
        ++mWorldBoxInvalidateCount;
        mCachedBoxValid = false;
    }

private:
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
