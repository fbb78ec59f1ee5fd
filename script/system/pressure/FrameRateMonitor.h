#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// A sliding window of frame times (milliseconds) for the host: it adds one
// frame time per frame and reads the average frame rate (frames per second),
// which it hands to the frame-pressure fragment.
class VYX_GRAPHICS_API FrameRateMonitor : public Objects::ARefCounted,
                                          public Objects::NetObjectCountImpl<FrameRateMonitor>
{
    VYX_NET_OBJECT_COUNT(FrameRateMonitor);

public:
    static constexpr int kDefaultAverageCount = 20;

    FrameRateMonitor();
    FrameRateMonitor(const FrameRateMonitor& other);
    FrameRateMonitor& operator=(const FrameRateMonitor& other);
    ~FrameRateMonitor() override = default;

    VYX_CLASS_IDENTITY(FrameRateMonitor, u"Vyx.Gfx.FrameRateMonitor", ARefCounted)
    int CurObjectCount() const { return NetObjectCount(); }

    // The window length. Setting it keeps storage for exactly n frame times
    // (later entries are dropped); a length below 1 is taken as 1.
    int AverageCount() const { return mAverageCount; }
    void AverageCount(int n);
    // Always true; a time that cannot be stored for want of memory is dropped.
    bool AddFrameTime(double milliseconds);
    // The average of the window in frames per second; 0 before any frame time
    // (and while the times held sum to 0).
    double AverageFrameRate() const;

    int FrameCount() const { return mFrameCount; }
    int HeldCount() const { return mFrameTimes.Count(); }

private:
    int mAverageCount = kDefaultAverageCount;
    int mNextIndex = 0;
    int mFrameCount = 0;
    Objects::_ArrayList<double> mFrameTimes;
};
} // namespace Graphics
} // namespace Vyx
