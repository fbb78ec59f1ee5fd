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

    // Set to 1 before a world pipeline runs; nobody clears it here.
    uint8_t mPipelineFlag = 0;

private:
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
};

// Drawing that is collected and flushed after list drawing; optional.
class VYX_DEVICES_API IImmediateDrawHandler
{
public:
    virtual ~IImmediateDrawHandler() = default;
    // 0 or 2 ask the caller to reserve the dynamic buffer pool.
    virtual int Mode() const = 0;
    virtual void Flush(class ADrawContext& context, int argument) = 0;
};

// Memory the device may use: a preparatory call, then the byte count of a query.
class VYX_DEVICES_API IMemoryQueryHandler
{
public:
    virtual ~IMemoryQueryHandler() = default;
    virtual void Prepare(int argument) = 0;
    virtual uint64_t Query(int query) const = 0;
};

// The default handler: the rasterizer runs on the processor, so its memory is the
// machine's physical memory.
class VYX_DEVICES_API SystemMemoryQueryHandler : public IMemoryQueryHandler
{
public:
    void Prepare(int argument) override;
    uint64_t Query(int query) const override;

private:
    uint64_t mBytes = 0;
};

} // namespace Vyx::Devices
