#pragma once

#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Graphics
{
class PixelBasedLODStrategy;

// Keeps one child's frame rate at or above "Minimum Frames Per Second" by
// steering its level of detail: while "Enable Fixed Frame Rate" is set it
// times every run of the child, averages the rates of the last seven runs and
// scales the pixel scale of a private pixel-based strategy, which it hands to
// the child as "LOD Strategy". Switched off, the child gets a second strategy
// that is never adjusted and runs unmeasured. The pixel scale stays within
// 0.1 to 100.
class VYX_GRAPHICS_API FixedFrameRateStage : public AParentStage
{
public:
    static constexpr int kRateWindow = 7;

    FixedFrameRateStage(IStage* child, Devices::AVirtualDevice* device = nullptr);
    ~FixedFrameRateStage() override;

    VYX_CLASS_IDENTITY(FixedFrameRateStage, u"Vyx.Gfx.FixedFrameRateStage", AParentStage)

    // False without a child, else true whatever the child returns.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    // Forwarded to the child.
    void MultiThreaded(bool on) override;
    bool MultiThreaded() override;
    void EnableOccurrencePath(bool on) override;
    bool EnableOccurrencePath() override;

    // The strategy that is adjusted, and the one the child gets while the
    // feature is off (both null before the first run).
    PixelBasedLODStrategy* AdaptiveStrategy() const { return mAdaptive.Get(); }
    PixelBasedLODStrategy* PlainStrategy() const { return mPlain.Get(); }

protected:
    void InitializeParameterSets() override;
    void ExcludeFromChild(bool, IStage*, Objects::ListOfPUStrings&) override {}
    virtual void InterpretParameters();

private:
    // Hands the child the adaptive strategy when enabled, else the plain one.
    void SelectStrategy();
    // Changes the pixel scale for the average of `count` samples.
    void Adjust(int count);
    void TimeChild(double time, void* data, bool run);

    IStage* mChild;
    Objects::AutoPtr<PixelBasedLODStrategy> mAdaptive;
    Objects::AutoPtr<PixelBasedLODStrategy> mPlain;
    bool mEnabled = false;
    float mMinimumRate = 15.0f;
    int mInterval = 5;
    float mRates[kRateWindow] = {};
    int mSampleIndex = 0;
    bool mWindowFull = false;
    int mCountdown = 0;
};
} // namespace Graphics
} // namespace Vyx
