#pragma once

#include <vector>

#include "core/style/StyleFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "stylization/sketch/GradientNoise.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;

// The worker of one wiggle: refines the polylines of a line buffer into
// steps of about `Step()` and pushes every vertex sideways by a smooth noise
// profile running along the lines (a one-octave sketch signal plus, unless
// its amplitude is below a dot, a three-octave trace signal).
class VYX_GRAPHICS_API LineWiggler
{
public:
    LineWiggler(float displacement, float traceFreq, float sketch, float sketchFreq, float decay, float lacunarity,
                float dpi, int seed);

    void Lines(EditableLineBuffer* lines);
    bool TraceOff() const { return mTraceOff; }
    float Step() const { return mStep; }
    float SeedOffset() const { return mSeedOffset; }
    // The profile at arc position s.
    float Profile(float s) const;
    // 1 / (L^n f), n the octave count for amplitude a (at most m).
    float StepLength(float a, float f, float m) const;

    void MeasureSegments();
    std::vector<int> SubdivisionCounts() const;
    void Subdivide();
    void BuildOffsets();
    void Displace();
    const std::vector<float>& SegmentLengths() const { return mLengths; }
    const std::vector<float>& Offsets() const { return mOffsets; }

private:
    float mA, mS, mH, mL;
    float mDotsPerMetre;
    float mG, mF;
    bool mTraceOff;
    float mMinimumSpacing;
    float mStep;
    FractalNoise mNoise;
    float mPosition = 0;
    float mSeedOffset;
    Objects::AutoPtr<EditableLineBuffer> mLines;
    std::vector<float> mLengths;
    std::vector<float> mOffsets;
};

// Sketched lines in screen space: every stylized line item becomes a copy
// whose polylines are refined and displaced by a LineWiggler.
class VYX_GRAPHICS_API WiggleFragment : public StyleFragment
{
public:
    // The inputs after "inputCacheID", in order.
    enum EParameter : int
    {
        eDisplacement,
        eTraceFreq,
        eSketch,
        eSketchFreq,
        eDecay,
        eLacunarity,
        eDPI,
        eSeed,
    };

    WiggleFragment();
    WiggleFragment(const WiggleFragment& other) = default;

    VYX_CLASS_IDENTITY(WiggleFragment, u"WiggleFragment", StyleFragment)
    VYX_CLONE_COPY(WiggleFragment)

    bool IsViewDependent() override { return true; }
    Devices::AParameter* Parameter(EParameter p) const;

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
