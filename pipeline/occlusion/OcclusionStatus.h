#pragma once

#include <cstdint>
#include <mutex>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// Identifies one occlusion history and keeps, per render node and occurrence
// path, a persistent visible/occluded flag in an attachment of the node.
//
// The history is keyed by a path key that stays the same from pass to pass
// (PathKey over the nodes of the path), not by the address of a per-pass
// occurrence record: such addresses change every pass, so a history keyed by
// them would never be found again and would grow by one record per node and
// pass. A status is identified by a serial number of its own, which a later
// status never reuses.
class VYX_GRAPHICS_API OcclusionStatus : public Objects::ARefCounted,
                                         public Objects::NetObjectCountImpl<OcclusionStatus>
{
public:
    OcclusionStatus();
    // A copy is a new identity: it finds other flags.
    OcclusionStatus(const OcclusionStatus& other);
    OcclusionStatus& operator=(const OcclusionStatus&) { return *this; }
    ~OcclusionStatus() override = default;

    static Objects::UString* AttachmentKey();

    // The persistent flag of (this status, path) on the node; always true.
    bool Find(bool*& flag, ARenderNode* node, uint64_t pathKey);
    bool IsVisible(bool* const& flag) const { return *flag; }
    // True when the stored value changed.
    bool SetVisible(bool* const& flag, bool visible);
    bool IsVisible(ARenderNode* node, uint64_t pathKey);

    // A key for the path from the root to a node, given as its chain of nodes
    // (0 for the empty path).
    static uint64_t PathKey(ARenderNode* const* chain, int count);
    // How many records the node's history holds (for inspection).
    static int RecordCount(ARenderNode* node);

private:
    uint64_t Key(uint64_t pathKey) const;

    uint64_t mSerial;

    VYX_NET_OBJECT_COUNT(OcclusionStatus);
};
} // namespace Graphics
} // namespace Vyx
