#pragma once

#include "consolidation/instancing/items/InstancingSegment.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class InstancingBin;

// The render item of an instancing node: its geometry is an InstancedMesh
// with one instance record per instance, and its segments say which records
// belong to which source item, in instance-buffer order.
class VYX_GRAPHICS_API InstancingItem : public Devices::RenderItem,
                                        public Objects::NetObjectCountImpl<InstancingItem>
{
    VYX_POOLED_ALLOCATION(InstancingItem, 32)
    VYX_NET_OBJECT_COUNT(InstancingItem);

public:
    explicit InstancingItem(InstancingBin* bin);
    InstancingItem(const InstancingItem& other);
    // Render items are not assigned.
    InstancingItem& operator=(const InstancingItem&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    InstancingBin* Bin() const { return mBin; }
    // Appends the segment with a reference; the segment names this item.
    bool AddSegment(InstancingSegment* segment);
    const ListOfInstancingSegment& SegmentList() const { return mSegments; }
    bool ContainsInvalidSegment() const { return mContainsInvalidSegment; }
    void ContainInvalidSegment(bool on) { mContainsInvalidSegment = on; }
    // Compacts the instance buffer when a segment became invalid.
    void Update();
    // Drops the records of invalid segments from the instance buffer and the
    // invalid segments from the list, keeping the order of the rest; with no
    // record left the item has no geometry. Answers false, with nothing
    // changed, when the records cannot be read or the new buffer made.
    bool Consolidate();

protected:
    // The segments forget the item.
    ~InstancingItem() override;

private:
    InstancingBin* mBin;
    bool mContainsInvalidSegment = false;
    ListOfInstancingSegment mSegments;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
