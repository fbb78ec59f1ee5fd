#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// Timing of stages: StartTime and EndTime take the clock, TicksToMSec gives the time
// between them in milliseconds.
class VYX_DEVICES_API Statistics
{
public:
    // Both return the tick count they took (nanoseconds of a steady clock).
    uint64_t StartTime();
    uint64_t EndTime();
    // Milliseconds between the last StartTime and EndTime (0 when the end comes first).
    double TicksToMSec() const;
    static double TicksToMSec(uint64_t ticks) { return static_cast<double>(ticks) / 1.0e6; }
    static uint64_t Now();
    // The tick source Now reads (nanoseconds); null puts the steady clock back.
    // Answers the previous source. Lets a host or a test replay the timings it
    // recorded.
    using TickSource = uint64_t (*)();
    static TickSource SetTickSource(TickSource source);

    // Set to 1 before a world pipeline runs; nobody clears it here.
    uint8_t mPipelineFlag = 0;

private:
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
};

} // namespace Vyx::Devices
