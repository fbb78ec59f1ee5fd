/*
 * Works as a feedback controller on pixel scales, using the mode and rates found in the frame
 * pressure. In interactive mode it raises the optimized scale when frames are too slow and lowers
 * it when there is time to spare, keeping the progressive scale slightly below it. In the other
 * modes it shrinks the progressive scale in growing steps until it reaches the standard scale.
 * Each branch clears the other's counter, so every change between interaction and rest starts
 * afresh.
 */
#include "script/system/pressure/LODAdjustorFragment.h"

#include <algorithm>
#include <cmath>

#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "script/system/SystemFragmentSupport.h"
#include "script/system/pressure/FramePressure.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using namespace SystemFragments;

LODAdjustorFragment::LODAdjustorFragment()
{
    Name(Objects::Intern(u"LODAdjustor"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"framePressure", AParameter::eCountedObject);
    // Run reads this input by the same spelling, so the two strings must stay identical.
    if (AParameter* p = AddInput(*this, u"frameTollerance", AParameter::eFloat))
        p->AsFloat(2.0f);
    AddInput(*this, u"standardLODStrategy", AParameter::eCountedObject);
    AddInput(*this, u"optimizedLODStrategy", AParameter::eCountedObject);
    AddInput(*this, u"progressiveLODStrategy", AParameter::eCountedObject);
    if (AParameter* p = AddInput(*this, u"maxLODScale", AParameter::eFloat))
        p->AsFloat(60.0f);
    if (AParameter* p = AddInput(*this, u"progressiveLODExponent", AParameter::eFloat))
        p->AsFloat(4.0f);
    if (AParameter* p = AddInput(*this, u"progressiveLODDelta", AParameter::eFloat))
        p->AsFloat(0.1f);
    if (AParameter* p = AddInput(*this, u"interactiveLODDelta", AParameter::eFloat))
        p->AsFloat(0.1f);
    if (AParameter* p = AddInput(*this, u"positiveHits", AParameter::eInt))
        p->AsInt(2);
    AddOutput(*this, u"lodAdjustorDone", AParameter::eBool);
}

bool LODAdjustorFragment::Run(void*)
{
    // Every object is held for the run: a host may replace an input meanwhile.
    Objects::AutoPtr<FramePressure> fp = ReadObject<FramePressure>(*this, u"framePressure");
    Objects::AutoPtr<PixelBasedLODStrategy> standard =
        ReadObject<PixelBasedLODStrategy>(*this, u"standardLODStrategy");
    Objects::AutoPtr<PixelBasedLODStrategy> optimized =
        ReadObject<PixelBasedLODStrategy>(*this, u"optimizedLODStrategy");
    Objects::AutoPtr<PixelBasedLODStrategy> progressive =
        ReadObject<PixelBasedLODStrategy>(*this, u"progressiveLODStrategy");
    // Nothing to steer without the pressure or any of the three strategies.
    if (!fp || !standard || !optimized || !progressive)
        return true;

    const int positiveHits = ReadInt(*this, u"positiveHits", 2);
    // The tolerance is in frames per second, not a share: with 20 desired and a tolerance of 2,
    // rates from 18 to 22 count as hits.
    const double tolerance = ReadFloat(*this, u"frameTollerance", 2.0f);
    const float interactiveDelta = ReadFloat(*this, u"interactiveLODDelta", 0.1f);
    const float progressiveDelta = ReadFloat(*this, u"progressiveLODDelta", 0.1f);
    const float exponent = ReadFloat(*this, u"progressiveLODExponent", 4.0f);
    const float maxScale = ReadFloat(*this, u"maxLODScale", 60.0f);

    // The three scales are read before anything is changed, so the decisions below rest on what
    // the previous run left.
    const float S = standard->PixelScale();
    const float O = optimized->PixelScale();
    const float P = progressive->PixelScale();

    bool interactive;
    if (!fp->SkipEffect() && O > S)
    {
        interactive = fp->RenderMode() == eAdaptiveInteractive;
        if (interactive)
            fp->SkipEffect(true);
    }
    else
        interactive = fp->RenderMode() == eAdaptiveInteractive;

    bool done;
    if (interactive)
    {
        mRefineStep = 0;
        float s = O;
        // Convergence is judged on the scale as it came in, so a scale that reaches the standard
        // in this run is reported by a later one.
        done = !fp->SkipEffect() && s <= S;
        // Once enough hits in a row are counted, the optimized scale is frozen. Under the same
        // limit, only a run outside interactive mode clears the count and lets tuning resume.
        if (mHitCount < positiveHits)
        {
            const double avg = fp->AverageFrameRate();
            const double desired = fp->DesiredFrameRate();
            // Traced with 20 desired, 4 measured and a scale of 2: rel is 0.8, so the scale first
            // jumps to 2.66; d is then 0.08 and the result is about 2.87. A desired rate of 0
            // gives rel 0, which avoids the division.
            const double rel = desired != 0.0 ? std::fabs(desired - avg) / desired : 0.0;
            if (rel >= 0.75 && avg < desired)
                s = s * 1.33f;
            const float d = static_cast<float>(rel) * interactiveDelta;
            if (avg < desired - tolerance)
            {
                s = std::min(maxScale, s + d * s);
                mHitCount = 0;
            }
            else if (avg > desired + tolerance)
            {
                // At 30 measured against 20 desired, rel is 0.5 and d is 0.05, so a scale of 2
                // falls to 1.9, but not below the standard scale.
                s = std::max(S, s - d * s);
                fp->SkipEffect(false);
                mHitCount = 0;
            }
            else
                ++mHitCount;
            optimized->PixelScale(s);
        }
        // This runs even while tuning is frozen, so refinement has its starting point when
        // interaction ends: a scale of 2 gives 1.8.
        progressive->PixelScale(std::max(S, s - s * progressiveDelta));
    }
    else
    {
        mHitCount = 0;
        const float p = P;
        // The flag must be read before it is cleared below: a run that follows skipped effects is
        // not yet done, even at the standard scale.
        done = !fp->SkipEffect() && p <= S;
        fp->RenderMode(done ? eAdaptiveNone : eAdaptiveProgressive);
        fp->SkipEffect(false);
        if (p > S)
        {
            fp->SkipEffect(p / S > fp->ProgressiveEffectDelta());
            ++mRefineStep;
            // The exponent acts as a plain factor, and the step grows with the count. From 1.8
            // towards a standard of 1, the first step is 1 x 4 x 0.1 x 1.8 = 0.72, leaving 1.08;
            // the second would be 0.864 and is stopped at 1. The third run then reports done.
            const float step = static_cast<float>(mRefineStep) * exponent * progressiveDelta * p;
            progressive->PixelScale(std::max(S, p - step));
        }
        else
            mRefineStep = 0;
    }
    if (AParameter* out = Output(0))
        out->AsBool(done);
    return true;
}
} // namespace Graphics
} // namespace Vyx
