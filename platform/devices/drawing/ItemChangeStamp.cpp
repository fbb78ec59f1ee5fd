#include "platform/devices/drawing/ItemChangeStamp.h"

namespace Vyx::Devices
{
std::atomic<uint32_t> ItemChangeStamp::sStamp{1};

void ItemChangeStamp::Changed()
{
    // Past the top it starts again at 1: kNone stays free.
    uint32_t seen = sStamp.load(std::memory_order_relaxed);
    uint32_t next;
    do
        next = seen + 1 == kNone ? kNone + 1 : seen + 1;
    while (!sStamp.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_relaxed));
}
} // namespace Vyx::Devices
