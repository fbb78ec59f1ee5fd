/*
 * Sets the common ground for packets: a mask of change bits that says what an edit touches, the
 * node it is for, and the two operations that apply it and fold in a later one. The static helpers
 * test a mask without needing a packet.
 */
#pragma once

#include "core/CoreTypes.h"
#include "core/nodes/ItemFlags.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// A deferred edit of one render node.
class VYX_GRAPHICS_API IChangePacket : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<IChangePacket>
{
public:
    IChangePacket() = default;
    IChangePacket(const IChangePacket&) = delete;
    IChangePacket& operator=(const IChangePacket&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    virtual int CurObjectCount();
    virtual ARenderNode* Node() = 0;
    virtual bool UpdateNode() = 0;
    // Folds the later packet into this one; returns this packet.
    virtual IChangePacket& MergeChanges(IChangePacket& later) = 0;
    virtual Objects::Threads::SpinMutex& Mutex() { return mMutex; }

    unsigned int ChangeType() const { return mChangeType; }
    // Replaces the whole mask; bits set before are lost unless the caller passes them again.
    void ChangeType(unsigned int flags) { mChangeType = flags; }

    // These helpers return the matching bits themselves, not 0 or 1, so test the result against
    // zero.
    static unsigned int AffectsInstancing(unsigned int flags) { return flags & ChangeFlag::InstancingMask; }
    static unsigned int AffectsMultiDraw(unsigned int flags) { return flags & ChangeFlag::MultiDrawMask; }
    static unsigned int AffectsConsolidation(unsigned int flags)
    {
        return flags & ChangeFlag::ConsolidationMask;
    }
    static unsigned int AffectsWorldBox(unsigned int flags) { return flags & ChangeFlag::WorldBoxMask; }

protected:
    // Protected, so outside code cannot delete a packet directly; it ends when its references are
    // released.
    ~IChangePacket() override = default;

    unsigned int mChangeType = 0;
    Objects::Threads::SpinMutex mMutex;

    VYX_NET_OBJECT_COUNT(IChangePacket);
};

using ListOfPackets = Objects::_ArrayList<IChangePacket*>;
} // namespace Graphics
} // namespace Vyx
