#pragma once

// What the pass benchmarks' scenes share: a recording device that keeps no
// log of the call ending every traversal item, and the cells of a cubic grid
// in Morton order.

#include "platform/devices/recording/RecordingDevice.h"

namespace BenchSupport
{
class QuietRecordingDevice : public Vyx::Devices::RecordingDevice
{
public:
    explicit QuietRecordingDevice(int width = 256, int height = 256)
        : RecordingDevice(u"RecordingDevice", true, width, height)
    {
    }
    void CommandMode(Vyx::Devices::ECommandMode) override {}
};

// Calls `make(x, y, z)` for the first `count` cells of a grid of `size` cells
// a side (at most 128), in Morton order: nodes made in this order that are
// near each other in space are near each other in memory, as the parts of
// one assembly usually are.
template <class Make> void ForEachGridCell(int size, int count, Make make)
{
    for (int i = 0, made = 0; made < count && i < (1 << 21); ++i)
    {
        int x = 0, y = 0, z = 0;
        for (int bit = 0; bit < 7; ++bit)
        {
            x |= ((i >> (3 * bit)) & 1) << bit;
            y |= ((i >> (3 * bit + 1)) & 1) << bit;
            z |= ((i >> (3 * bit + 2)) & 1) << bit;
        }
        if (x >= size || y >= size || z >= size)
            continue;
        ++made;
        make(x, y, z);
    }
}
} // namespace BenchSupport
