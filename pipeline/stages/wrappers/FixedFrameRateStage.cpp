/*
 * Wraps one child stage and regulates its speed with a feedback loop. Each enabled run first
 * judges the rates measured so far, lets Adjust change the pixel scale of the adaptive strategy,
 * and then has TimeChild run the child and store a new rate, so a measurement acts on a later run
 * at the earliest. The rates sit in a ring of fixed size, and a countdown spaces the adjustments
 * once that ring is full. SelectStrategy is the one place where a strategy reaches the child.
 */
#include "pipeline/stages/wrappers/FixedFrameRateStage.h"

#include <algorithm>
#include <new>

#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/system/Statistics.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
// Interned on the first call and kept in a static, so later lookups reuse the same string object.
Objects::UString* EnableName()
{
    static Objects::UString* const name = Objects::Intern(u"Enable Fixed Frame Rate");
    return name;
}
Objects::UString* MinimumRateName()
{
    static Objects::UString* const name = Objects::Intern(u"Minimum Frames Per Second");
    return name;
}

constexpr float kMinimumScale = 0.1f;
constexpr float kMaximumScale = 100.0f;
constexpr float kStep = 1.1f;
// Rates up to this many times the minimum need no change; above the second
// the scale falls by a whole step, in between by less.
constexpr float kBandLow = 1.4f;
constexpr float kBandHigh = 1.7f;
} // namespace

FixedFrameRateStage::FixedFrameRateStage(IStage* child, Devices::AVirtualDevice* device)
    : AParentStage(device), mChild(child)
{
}

FixedFrameRateStage::~FixedFrameRateStage() = default;

bool FixedFrameRateStage::Initialize(bool attach)
{
    // This class's own sets, not a subclass's.
    FixedFrameRateStage::InitializeParameterSets();
    if (AParameter* p = Declare(Arguments(), EnableName(), AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = Declare(Arguments(), MinimumRateName(), AParameter::eFloat))
        p->AsFloat(mMinimumRate);
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void FixedFrameRateStage::InitializeParameterSets()
{
    AParentStage::InitializeParameterSets();
    if (mChild && Children())
        Children()->Add(mChild);
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"FixedFrameRateStage");
}

void FixedFrameRateStage::MultiThreaded(bool on)
{
    if (mChild)
        mChild->MultiThreaded(on);
}

bool FixedFrameRateStage::MultiThreaded()
{
    return mChild ? mChild->MultiThreaded() : false;
}

void FixedFrameRateStage::EnableOccurrencePath(bool on)
{
    if (mChild)
        mChild->EnableOccurrencePath(on);
}

bool FixedFrameRateStage::EnableOccurrencePath()
{
    return mChild ? mChild->EnableOccurrencePath() : false;
}

// A parameter that is not found leaves the last value in place, which at first is the member's
// default: off, with a minimum of 15.
void FixedFrameRateStage::InterpretParameters()
{
    if (AParameter* p = Arguments()[EnableName()])
        mEnabled = p->AsBool();
    if (AParameter* p = Arguments()[MinimumRateName()])
        mMinimumRate = p->AsFloat();
}

void FixedFrameRateStage::SelectStrategy()
{
    // The child's own parameter: the parent's entry is that very object after
    // Attach, and a stage initialized without Attach still reaches the child.
    AParameter* p = mChild->Arguments()[Names::LODStrategy()];
    PixelBasedLODStrategy* strategy = mEnabled ? mAdaptive.Get() : mPlain.Get();
    if (p && strategy)
        p->AsCountedObject(strategy);
}

// Needs count to be at least 1, because the sum is divided by it, and mAdaptive to exist;
// RunInternal sees to both. With a minimum of 15, an average below 15 multiplies the scale by 1.1,
// 15 to 21 changes nothing, and anything faster lowers the scale.
void FixedFrameRateStage::Adjust(int count)
{
    mCountdown = mInterval;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += mRates[i];
    const float average = sum / float(count);
    const float m = mMinimumRate;
    const float s = mAdaptive->PixelScale();
    if (average < m)
    {
        // Already at the limit: nothing changes, so the strategy is not handed over again either.
        if (s >= kMaximumScale)
            return;
        mAdaptive->PixelScale(std::min(s * kStep, kMaximumScale));
    }
    else if (average <= m * kBandLow)
        return;
    else
    {
        if (s <= kMinimumScale)
            return;
        float scale = s / kStep;
        if (average <= m * kBandHigh)
        {
            // Between the two edges of the band the divisor runs from 1.05 down
            // to 1.0 with the ratio of the rate to the minimum.
            const float ratio = m > 0.0f ? average / m : kBandHigh;
            // With a minimum of 15 and an average of 22.5 the ratio is 1.5, the divisor 0.2 * 0.05
            // / 0.3 + 1, about 1.033, and a scale of 1 becomes about 0.968.
            scale = s / ((kBandHigh - ratio) * 0.05f / (kBandHigh - kBandLow) + 1.0f);
        }
        mAdaptive->PixelScale(std::max(scale, kMinimumScale));
    }
    SelectStrategy();
}

void FixedFrameRateStage::TimeChild(double time, void* data, bool run)
{
    Devices::Statistics& stats = Devices::Sys::Stats();
    stats.StartTime();
    RunChildStage(mChild, time, data, run);
    stats.EndTime();
    const double seconds = stats.TicksToMSec() / 1000.0;
    // A run too short for the timer gives no sample; this also keeps the division below away from
    // zero.
    if (seconds <= 0.0)
        return;
    if (mSampleIndex >= kRateWindow)
    {
        mSampleIndex = 0;
        mWindowFull = true;
    }
    // A run of 20 ms is stored as 50 frames per second. Only the child's run is timed, not the
    // rest of the frame.
    mRates[mSampleIndex++] = float(1.0 / seconds);
}

bool FixedFrameRateStage::RunInternal(double time, void* data, bool run)
{
    InterpretParameters();
    if (!mChild)
        return false;
    if (!mAdaptive || !mPlain)
    {
        mAdaptive = new (std::nothrow) PixelBasedLODStrategy();
        mPlain = new (std::nothrow) PixelBasedLODStrategy();
        if (!mAdaptive || !mPlain)
        {
            // Both are dropped together, so the next run tries again to make the pair; this run
            // still draws the child, unmeasured.
            mAdaptive = nullptr;
            mPlain = nullptr;
            Devices::Sys::Error(u"FixedFrameRateStage: out of memory for the level-of-detail strategies.");
            RunChildStage(mChild, time, data, run);
            return true;
        }
        SelectStrategy();
    }
    else if (AParameter* p = Arguments()[EnableName()]; p && p->IsDirty())
        SelectStrategy();

    if (!mEnabled)
    {
        RunChildStage(mChild, time, data, run);
        return true;
    }

    int count = 0;
    bool adjust = false;
    if (mSampleIndex >= kRateWindow || mWindowFull)
    {
        if (mSampleIndex >= kRateWindow)
        {
            mSampleIndex = 0;
            // Keeps the count at seven although the index starts again at 0 and the oldest rates
            // are overwritten one by one.
            mWindowFull = true;
        }
        count = kRateWindow;
        // Adjust sets the countdown back to 5, so a full window is judged on every fifth run: the
        // countdown passes 4, 3, 2 and 1 and reaches 0 on the fifth.
        adjust = --mCountdown <= 0;
    }
    else
    {
        // While the ring is filling, a run adjusts at once with the samples there are. The first
        // run has none and skips Adjust.
        mCountdown = 0;
        count = mSampleIndex;
        adjust = count >= 1;
    }
    if (adjust)
        Adjust(count);
    TimeChild(time, data, run);
    return true;
}
} // namespace Graphics
} // namespace Vyx
