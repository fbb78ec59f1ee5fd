/*
 * Supplies depth spans and interlocked updates for node records: the room grows through RaiseRoom,
 * and the placed bit changes without disturbing the other flags.
 */
#include "core/drawOrder/NodeAttachment.h"

namespace Vyx
{
namespace Graphics
{
bool NodeAttachment::DepthSpan(float& out)
{
    out = mSpan;
    return true;
}

bool NodeAttachment::RaiseRoom(float room)
{
    float old = mRoom.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so raising to 0.5 stops once another thread has stored 0.7.
    while (room > old)
        if (mRoom.compare_exchange_weak(old, room, std::memory_order_acq_rel))
            return true;
    return false;
}

void NodeAttachment::SetPlaced(bool placed)
{
    unsigned int old = mFlags.load(std::memory_order_relaxed);
    for (;;)
    {
        const unsigned int value =
            placed ? (old | NodeAttachmentFlag::Placed) : (old & ~NodeAttachmentFlag::Placed);
        if (mFlags.compare_exchange_weak(old, value, std::memory_order_acq_rel))
            return;
    }
}

bool DrawOrderNodeAttachment::DepthSpan(float& out)
{
    if (mNext)
    {
        out = Z() - mNext->Z();
        return true;
    }
    // With no record in front, depth 0.3 yields 0.3.
    out = Z();
    return false;
}
} // namespace Graphics
} // namespace Vyx
