/*
 * Holds the render mode, frame rates, per-mode tolerances and effect settings that the pressure
 * fragments share. Copying and moving, by constructor or assignment, both go through CopyFields,
 * so a new field has to be added there or copies lose it. The tolerance list has one entry per
 * mode, and both FrameRateDelta overloads check the index against it first.
 */
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The enum is based on int, so a cast can carry any int; -1 and 3 are both refused here before
// they can index the list.
bool ValidMode(EAdaptiveRenderMode mode)
{
    return mode >= 0 && mode < FramePressure::kModeCount;
}
} // namespace

FramePressure::FramePressure() : mFrameRateDelta(kModeCount)
{
    // The entries must exist from the start, because the FrameRateDelta setter replaces entries
    // and never appends one.
    for (int i = 0; i < kModeCount; ++i)
        mFrameRateDelta.Add(0.0f);
}

FramePressure::FramePressure(const FramePressure& other)
    : ARefCounted(other), NetObjectCountImpl(other), mFrameRateDelta(kModeCount)
{
    CopyFields(other);
}

FramePressure::FramePressure(FramePressure&& other)
    : ARefCounted(other), NetObjectCountImpl(other), mFrameRateDelta(kModeCount)
{
    CopyFields(other);
}

FramePressure& FramePressure::operator=(const FramePressure& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

FramePressure& FramePressure::operator=(FramePressure&& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

void FramePressure::CopyFields(const FramePressure& other)
{
    mAverageFrameRate = other.mAverageFrameRate;
    mDesiredFrameRate = other.mDesiredFrameRate;
    // Three entries always: element by element into the storage kept.
    for (int i = 0; i < kModeCount; ++i)
    {
        // A source list with fewer than three entries is padded: with two, index 2 becomes 0.
        const float value = i < other.mFrameRateDelta.Count() ? other.mFrameRateDelta[i] : 0.0f;
        if (i < mFrameRateDelta.Count())
            mFrameRateDelta.SetAt(i, value);
        else
            mFrameRateDelta.Add(value);
    }
    mRenderMode = other.mRenderMode;
    mSkipEffect = other.mSkipEffect;
    mProgressiveEffectDelta = other.mProgressiveEffectDelta;
    mUseEffectsWhileInteractive = other.mUseEffectsWhileInteractive;
}

float FramePressure::FrameRateDelta(EAdaptiveRenderMode mode) const
{
    if (!ValidMode(mode) || mode >= mFrameRateDelta.Count())
        return 0.0f;
    return mFrameRateDelta[mode];
}

void FramePressure::FrameRateDelta(EAdaptiveRenderMode mode, float delta)
{
    if (ValidMode(mode) && mode < mFrameRateDelta.Count())
        mFrameRateDelta.SetAt(mode, delta);
}
} // namespace Graphics
} // namespace Vyx
