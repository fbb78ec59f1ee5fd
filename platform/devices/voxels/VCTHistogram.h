#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Utilities
{

// The distances of voxelized geometry from the camera, as a histogram of
// equal-width bins, from which the voxel cone tracing chooses how far each
// clip level traces, or of the sizes of voxelized objects. The voxelization
// histogram agent fills the process-wide instance once per frame (Reset,
// then AddSample or Insert per sample, from several traversal threads).
//
// Thread-safe: filling and queries take the histogram's lock.
class VYX_DEVICES_API VCTHistogram
{
public:
    static constexpr int kDefaultBinCount = 64;

    VCTHistogram();
    static VCTHistogram& Instance();

    // Empties the histogram and sets its bins from 0 (a width that is not
    // positive, or a count below 1, keeps the current one).
    void Reset(float binWidth, int binCount);
    // Empties the histogram into `bins` bins (at least 1) between `minimum`
    // and `maximum`, as voxelization gathers object sizes; `fraction` is
    // kept for the reader. A range that is not positive keeps the current
    // bin width.
    void Reset(double minimum, double maximum, int bins, double fraction);
    // Counts a size as AddSample counts a distance, from Minimum(); a size
    // that is not a number is not counted.
    void Insert(float size);
    double Minimum() const;
    double Fraction() const;
    int BinCount() const;
    // The samples in bin `bin` (0 outside the bins) and in all of them.
    int Count(int bin) const;
    int Total() const { return SampleCount(); }
    // Counts one distance; negative ones in bin 0, ones beyond the last bin in the last.
    void AddSample(float distance);
    int SampleCount() const;
    float BinWidth() const;

    // The distance within which `fraction` (0 to 1) of the samples lie: the
    // far edge of the first bin where the running count reaches that share.
    // 0 when the histogram is empty.
    float GetPercentage(float fraction) const;
    // The far edge of bin `bin` (its distance cap), when any sample lies in
    // it or beyond; else the far edge of the last bin holding samples. 0
    // when the histogram is empty.
    float GetCount(int bin) const;

private:
    mutable std::mutex mLock;
    float mBinWidth = 1.0f;
    double mMinimum = 0.0;
    double mFraction = 0.0;
    std::vector<int> mBins;
    int mTotal = 0;
};

} // namespace Vyx::Utilities
