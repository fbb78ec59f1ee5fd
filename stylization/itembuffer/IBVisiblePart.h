#pragma once

#include <cstdint>

#include "foundation/PooledAllocation.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Graphics
{

// The flag bits of a visible part. The visibility pass writes 0x01 to 0x10;
// 0x20 is set when the part is collected.
enum EVisiblePartFlag : uint32_t
{
    kPartUnfinished = 0x01, // the march has not reached the segment's end
    kPartFound = 0x02,      // this pass found a visible part
    kPartContinues = 0x04,  // it continues the part the previous pass left open
    kPartOpenEnd = 0x08,    // the pass stopped inside a visible stretch
    kPartAtStart = 0x10,    // the part begins at the segment's start point
    kPartAtEnd = 0x20,      // the part reaches the segment's end point
};

// Marks in the z of a part's points: a plain point, and the true start or
// end of a polyline.
constexpr float kPartPointMark = 0.1f;
constexpr float kPolylineEndMark = 0.9f;

// One visible piece of one segment, in normalized device coordinates; the
// pieces of a segment found in later passes follow through `next`. Records
// come from one process-wide fixed-block pool.
struct IBVisiblePart
{
    uint32_t flags = 0;
    vec3<float> start{0, 0, kPartPointMark};
    vec3<float> end{0, 0, kPartPointMark};
    IBVisiblePart* next = nullptr;

    using Pool = Objects::InternalPool<IBVisiblePart, 128>;
    // A record from the pool, or null when it has none.
    static IBVisiblePart* New(uint32_t flags, const vec3<float>& start, const vec3<float>& end)
    {
        void* block = Pool::Allocate();
        return block ? new (block) IBVisiblePart{flags, start, end, nullptr} : nullptr;
    }
    // Gives a whole chain back to the pool.
    static void FreeChain(IBVisiblePart* part)
    {
        while (part)
        {
            IBVisiblePart* next = part->next;
            part->~IBVisiblePart();
            Pool::Free(part);
            part = next;
        }
    }
};

} // namespace Vyx::Graphics
