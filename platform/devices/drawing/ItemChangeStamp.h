#pragma once

#include <atomic>
#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
// A process-wide count of the changes that decide how a render item is
// handed to a pass: an item's effect instance, geometry and missing-channel
// mark, an effect instance's visibility, the item a node draws with.
// Traversals keep per-node answers made under one value and reuse them while
// it holds, so every setter of those inputs that changes one moves it on.
// An item class that answers those questions itself calls `Changed` when its
// answer changes; an effect class's visibility is kept only for the classes
// that say the stamp covers it (`EffectInstance::StampedClass`).
class VYX_DEVICES_API ItemChangeStamp
{
public:
    // Never kNone.
    static uint32_t Current() { return sStamp.load(std::memory_order_acquire); }
    static void Changed();

    // What no answer is kept under.
    static constexpr uint32_t kNone = 0;

private:
    static std::atomic<uint32_t> sStamp;
};
} // namespace Vyx::Devices
