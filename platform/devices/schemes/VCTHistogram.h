#pragma once

#include <atomic>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Utilities
{

// The process-wide histogram of object sizes that voxelization gathers: a
// range split into equal bins and a counter per bin. A renderer resets it
// before voxelizing; traversal threads insert into it at once (the counters
// are atomic); it is read when no pass inserts.
class VYX_DEVICES_API VCTHistogram
{
public:
    static constexpr int kMaxBins = 64;

    static VCTHistogram& Instance();

    // Bins between `minimum` and `maximum` (at most kMaxBins, at least 1),
    // all empty; `fraction` is kept for the reader of the histogram.
    void Reset(double minimum, double maximum, int bins, double fraction);
    // Counts a size into its bin; sizes outside the range go to the first
    // or last bin, sizes that are not numbers are not counted.
    void Insert(float size);

    double Minimum() const { return mMinimum; }
    double Maximum() const { return mMaximum; }
    int BinCount() const { return mBins; }
    double Fraction() const { return mFraction; }
    int Count(int bin) const;
    int Total() const;

private:
    double mMinimum = 0.0;
    double mMaximum = 1.0;
    int mBins = 1;
    double mFraction = 0.0;
    std::atomic<int> mCounts[kMaxBins] = {};
};

} // namespace Vyx::Utilities
