/*
 * Counts object sizes into equal bins shared by the whole process: Reset sets the range that
 * Insert sorts by, and Count and Total read the bins in use.
 */
#include "platform/devices/schemes/VCTHistogram.h"

#include <algorithm>
#include <cmath>

namespace Vyx::Utilities
{

VCTHistogram& VCTHistogram::Instance()
{
    static VCTHistogram histogram;
    return histogram;
}

void VCTHistogram::Reset(double minimum, double maximum, int bins, double fraction)
{
    mMinimum = minimum;
    mMaximum = maximum;
    mBins = std::clamp(bins, 1, kMaxBins);
    mFraction = fraction;
    for (std::atomic<int>& c : mCounts)
        c.store(0, std::memory_order_relaxed);
}

void VCTHistogram::Insert(float size)
{
    if (std::isnan(size))
        return;
    const double span = mMaximum - mMinimum;
    int bin = 0;
    if (span > 0.0)
    {
        // With a range of 0 to 10 and 5 bins, size 7 gives 3.5 and so bin 3, while size 10 gives 5
        // and is held to bin 4.
        const double at = (static_cast<double>(size) - mMinimum) / span * mBins;
        bin = at <= 0.0 ? 0 : (at >= mBins ? mBins - 1 : static_cast<int>(at));
    }
    mCounts[bin].fetch_add(1, std::memory_order_relaxed);
}

int VCTHistogram::Count(int bin) const
{
    return bin >= 0 && bin < mBins ? mCounts[bin].load(std::memory_order_relaxed) : 0;
}

int VCTHistogram::Total() const
{
    int total = 0;
    for (int i = 0; i < mBins; ++i)
        total += mCounts[i].load(std::memory_order_relaxed);
    return total;
}

} // namespace Vyx::Utilities
