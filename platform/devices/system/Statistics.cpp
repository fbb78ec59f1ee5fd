#include "platform/devices/system/Statistics.h"

#include <unistd.h>

#include <chrono>

namespace Vyx::Devices
{

uint64_t Statistics::Now()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t Statistics::StartTime()
{
    mStart = Now();
    return mStart;
}

uint64_t Statistics::EndTime()
{
    mEnd = Now();
    return mEnd;
}

double Statistics::TicksToMSec() const
{
    return mEnd > mStart ? TicksToMSec(mEnd - mStart) : 0.0;
}

} // namespace Vyx::Devices
