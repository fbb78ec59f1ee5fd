/*
 * Reads a nanosecond clock that a host can replace for the whole process, and keeps in each object
 * the last start and end readings from which the elapsed milliseconds come.
 */
#include "platform/devices/system/Statistics.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

namespace Vyx::Devices
{

namespace
{
std::atomic<Statistics::TickSource> gTickSource{nullptr};
}

Statistics::TickSource Statistics::SetTickSource(TickSource source)
{
    return gTickSource.exchange(source);
}

uint64_t Statistics::Now()
{
    if (TickSource source = gTickSource.load())
        return source();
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
    // Unsigned ticks would wrap if the end came first, hence the 0; a span of 2,500,000 ticks
    // gives 2.5.
    return mEnd > mStart ? TicksToMSec(mEnd - mStart) : 0.0;
}

} // namespace Vyx::Devices
