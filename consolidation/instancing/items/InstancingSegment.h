#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class InstancingBufferMapping;
class InstancingItem;

// The instance records [first, end) of one source item in the instance
// buffer of an instancing item, listed in the buffer mapping of the
// source's node. It names its item without holding it; the item forgets its
// segments when it goes. Invalidated when its source leaves; the item then
// drops its records at the next compaction.
class VYX_GRAPHICS_API InstancingSegment : public Objects::ARefCounted,
                                           public Objects::NetObjectCountImpl<InstancingSegment>
{
    VYX_NET_OBJECT_COUNT(InstancingSegment);

public:
    InstancingSegment(uint32_t first, uint32_t end, InstancingBufferMapping* mapping);
    InstancingSegment(const InstancingSegment&) = delete;
    InstancingSegment& operator=(const InstancingSegment&) = delete;

    VYX_CLASS_IDENTITY(InstancingSegment, u"InstancingSegment", ARefCounted)
    static int CurObjectCount() { return NetObjectCount(); }

    // Valid no more: no mapping lists it, and its item is marked as holding
    // an invalid segment.
    void Invalidate();

    Objects::SBox3 Box() const { return mBox; }
    void Box(const Objects::SBox3& box) { mBox = box; }
    InstancingItem* Item() const { return mItem; }
    void Item(InstancingItem* item) { mItem = item; }
    InstancingBufferMapping* BufferMapping() const { return mMapping; }
    void BufferMapping(InstancingBufferMapping* mapping) { mMapping = mapping; }
    uint32_t First() const { return mFirst; }
    uint32_t End() const { return mEnd; }
    uint32_t Count() const { return mEnd - mFirst; }
    // Moves the segment's records to start at `first`.
    void MoveTo(uint32_t first)
    {
        mEnd = first + Count();
        mFirst = first;
    }
    bool IsValid() const { return mValid; }

protected:
    ~InstancingSegment() override = default;

private:
    InstancingItem* mItem = nullptr;
    InstancingBufferMapping* mMapping;
    uint32_t mFirst;
    uint32_t mEnd;
    bool mValid = true;
    Objects::SBox3 mBox;
};

// Segments, one reference each.
using ListOfInstancingSegment =
    Objects::_UnorderedList<InstancingSegment*, Objects::RefCountedLifetime<InstancingSegment*>>;
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
