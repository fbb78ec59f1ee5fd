/*
 * Keeps recent frame times in a ring and turns their mean into frames per second. AddFrameTime
 * writes at mNextIndex and wraps at mAverageCount, while AverageFrameRate sums the filled slots,
 * whose order does not matter to the mean.
 */
#include "script/system/pressure/FrameRateMonitor.h"

#include <algorithm>

namespace Vyx
{
namespace Graphics
{
FrameRateMonitor::FrameRateMonitor() : mFrameTimes(kDefaultAverageCount) {}

FrameRateMonitor::FrameRateMonitor(const FrameRateMonitor& other)
    : ARefCounted(other), NetObjectCountImpl(other), mFrameTimes(other.mFrameTimes.Capacity())
{
    *this = other;
}

FrameRateMonitor& FrameRateMonitor::operator=(const FrameRateMonitor& other)
{
    if (this == &other)
        return *this;
    mAverageCount = other.mAverageCount;
    // The times are copied slot by slot below, so the source's index still names the slot to write
    // next.
    mNextIndex = other.mNextIndex;
    mFrameCount = other.mFrameCount;
    mFrameTimes.Clear();
    mFrameTimes.SetCapacity(other.mFrameTimes.Capacity());
    for (int i = 0; i < other.mFrameTimes.Count(); ++i)
        if (!mFrameTimes.Add(other.mFrameTimes[i]))
            break;
    return *this;
}

void FrameRateMonitor::AverageCount(int n)
{
    // A window of no frames has no average: the smallest window is one frame.
    n = std::max(n, 1);
    mAverageCount = n;
    if (mFrameTimes.Count() > n)
        mFrameTimes.SetCount(n);
    mFrameTimes.SetCapacity(n);
    // The next time goes inside the window.
    if (mNextIndex >= n)
        mNextIndex = 0;
}

bool FrameRateMonitor::AddFrameTime(double milliseconds)
{
    // With a window of 3, the times go to slots 0, 1 and 2, and the fourth replaces slot 0.
    const int i = mNextIndex;
    mNextIndex = i + 1;
    if (i < mFrameTimes.Count())
        mFrameTimes.SetAt(i, milliseconds);
    else
        mFrameTimes.Add(milliseconds); // grows to 2 x held + 2; dropped when that fails
    if (mNextIndex >= mAverageCount)
        mNextIndex = 0;
    ++mFrameCount;
    return true;
}

double FrameRateMonitor::AverageFrameRate() const
{
    int n = mFrameCount > mAverageCount ? mAverageCount : mFrameCount;
    // The frame count keeps rising and can exceed the times held, for example after the window
    // grows from 20 to 30, so the held count bounds the loop.
    n = std::min(n, mFrameTimes.Count());
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += mFrameTimes[i];
    if (sum <= 0.0)
        return 0.0;
    // The mean time is inverted; the rates are not averaged. Times of 10 ms and 30 ms have a mean
    // of 20 ms and give 50 frames per second.
    return 1.0 / ((sum / n) / 1000.0);
}
} // namespace Graphics
} // namespace Vyx
