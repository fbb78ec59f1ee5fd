/*
 * Sorts samples into equal-width bins and answers distance queries by scanning the counts. Either
 * Reset empties the counts and sets the scale AddSample divides by, so it must come before the
 * samples it applies to. Each call takes the one mutex separately, so two queries in a row may see
 * different contents.
 */
#include "platform/devices/voxels/VCTHistogram.h"

#include <cmath>

namespace Vyx::Utilities
{

VCTHistogram::VCTHistogram() : mBins(size_t(kDefaultBinCount), 0) {}

VCTHistogram& VCTHistogram::Instance()
{
    static VCTHistogram histogram;
    return histogram;
}

void VCTHistogram::Reset(float binWidth, int binCount)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (binWidth > 0.0f && std::isfinite(binWidth))
        mBinWidth = binWidth;
    // Neither branch leaves the bins empty; AddSample needs a last bin to index.
    if (binCount >= 1)
        mBins.assign(size_t(binCount), 0);
    else
        mBins.assign(mBins.size(), 0);
    mMinimum = 0.0;
    mTotal = 0;
}

void VCTHistogram::Reset(double minimum, double maximum, int bins, double fraction)
{
    std::lock_guard<std::mutex> guard(mLock);
    const int count = bins < 1 ? 1 : bins;
    const double width = (maximum - minimum) / double(count);
    // From 10 to 50 in 4 bins gives width 10. Equal bounds give 0, so width and minimum both stay,
    // though the bins are still resized and cleared.
    if (width > 0.0 && std::isfinite(width) && std::isfinite(minimum))
    {
        mBinWidth = float(width);
        mMinimum = minimum;
    }
    mBins.assign(size_t(count), 0);
    mFraction = fraction;
    mTotal = 0;
}

void VCTHistogram::Insert(float size)
{
    // Not locked here, because AddSample takes the same non-recursive mutex.
    if (!std::isnan(size))
        AddSample(size);
}

double VCTHistogram::Minimum() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mMinimum;
}

double VCTHistogram::Fraction() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mFraction;
}

int VCTHistogram::BinCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mBins.size());
}

int VCTHistogram::Count(int bin) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return bin >= 0 && size_t(bin) < mBins.size() ? mBins[size_t(bin)] : 0;
}

void VCTHistogram::AddSample(float distance)
{
    std::lock_guard<std::mutex> guard(mLock);
    const int last = int(mBins.size()) - 1;
    int bin = 0;
    const double from = double(distance) - mMinimum;
    // A NaN distance fails this test and lands in bin 0.
    if (from > 0.0)
    {
        const double b = std::floor(from / double(mBinWidth));
        // Compared as double before the cast, since converting an out-of-range double to int is
        // undefined.
        bin = b >= double(last) || !std::isfinite(b) ? last : int(b);
    }
    ++mBins[size_t(bin)];
    ++mTotal;
}

int VCTHistogram::SampleCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTotal;
}

float VCTHistogram::BinWidth() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBinWidth;
}

float VCTHistogram::GetPercentage(float fraction) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mTotal == 0)
        return 0.0f;
    // In float, as the fraction is given: a share that is a whole count is met by it.
    const float wanted = (fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction)) * float(mTotal);
    long long running = 0;
    for (size_t b = 0; b < mBins.size(); ++b)
    {
        running += mBins[b];
        // With width 2, counts 1, 0, 3 and fraction 0.5, wanted is 2 and the third bin answers 6.
        // Requiring a positive count makes fraction 0 skip leading empty bins.
        if (running > 0 && float(running) >= wanted)
            return float(b + 1) * mBinWidth;
    }
    return float(mBins.size()) * mBinWidth;
}

float VCTHistogram::GetCount(int bin) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mTotal == 0)
        return 0.0f;
    const int last = int(mBins.size()) - 1;
    const int capped = bin < 0 ? 0 : (bin > last ? last : bin);
    int farthest = 0;
    for (int b = 0; b <= last; ++b)
        if (mBins[size_t(b)] > 0)
            farthest = b;
    // With width 2 and bin 5 the farthest filled, bin 3 gives 8 and bin 9 gives 12.
    return float((farthest < capped ? farthest : capped) + 1) * mBinWidth;
}

} // namespace Vyx::Utilities
