#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// How far rendering adapts to the frame rate; also the index of the per-mode
// frame-rate tolerances.
enum EAdaptiveRenderMode : int
{
    // No adaptation: full quality (set once progressive refinement reached it).
    eAdaptiveNone = 0,
    // The view is at rest and quality is refined step by step.
    eAdaptiveProgressive = 1,
    // The view is being manipulated.
    eAdaptiveInteractive = 2,
};

// The frame pressure that travels along a fragment graph: desired and measured
// frame rates, the adaptive render mode, the per-mode tolerances and two
// effect flags. One object lives as long as the output of its producer holds
// it, so the flags its consumers change persist from frame to frame.
class VYX_GRAPHICS_API FramePressure : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<FramePressure>
{
    VYX_NET_OBJECT_COUNT(FramePressure);

public:
    static constexpr int kModeCount = 3;

    FramePressure();
    FramePressure(const FramePressure& other);
    FramePressure(FramePressure&& other);
    FramePressure& operator=(const FramePressure& other);
    FramePressure& operator=(FramePressure&& other);
    ~FramePressure() override = default;

    VYX_CLASS_IDENTITY(FramePressure, u"Vyx.Gfx.FramePressure", ARefCounted)
    int CurObjectCount() const { return NetObjectCount(); }

    double AverageFrameRate() const { return mAverageFrameRate; }
    void AverageFrameRate(double rate) { mAverageFrameRate = rate; }
    double DesiredFrameRate() const { return mDesiredFrameRate; }
    void DesiredFrameRate(double rate) { mDesiredFrameRate = rate; }
    // The tolerance of a mode; a mode outside 0 to 2 reads 0 and writes nothing.
    float FrameRateDelta(EAdaptiveRenderMode mode) const;
    void FrameRateDelta(EAdaptiveRenderMode mode, float delta);
    EAdaptiveRenderMode RenderMode() const { return mRenderMode; }
    void RenderMode(EAdaptiveRenderMode mode) { mRenderMode = mode; }
    bool IsProgressive() const { return mRenderMode == eAdaptiveProgressive; }
    bool IsInteractive() const { return mRenderMode == eAdaptiveInteractive; }
    // True: progressive; false: no adaptation.
    void IsProgressive(bool on) { mRenderMode = on ? eAdaptiveProgressive : eAdaptiveNone; }
    // True: interactive; false: progressive.
    void IsInteractive(bool on) { mRenderMode = on ? eAdaptiveInteractive : eAdaptiveProgressive; }
    bool SkipEffect() const { return mSkipEffect; }
    void SkipEffect(bool skip) { mSkipEffect = skip; }
    float ProgressiveEffectDelta() const { return mProgressiveEffectDelta; }
    void ProgressiveEffectDelta(float delta) { mProgressiveEffectDelta = delta; }
    bool UseEffectsWhileInteractive() const { return mUseEffectsWhileInteractive; }
    void UseEffectsWhileInteractive(bool on) { mUseEffectsWhileInteractive = on; }

private:
    void CopyFields(const FramePressure& other);

    double mAverageFrameRate = 0.0;
    double mDesiredFrameRate = 20.0;
    Objects::ListOfFloats mFrameRateDelta;
    EAdaptiveRenderMode mRenderMode = eAdaptiveProgressive;
    bool mSkipEffect = false;
    float mProgressiveEffectDelta = 2.0f;
    bool mUseEffectsWhileInteractive = true;
};
} // namespace Graphics
} // namespace Vyx
