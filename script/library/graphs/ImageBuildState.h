/*
 * Holds the image effect switches as plain values that the graph builders read to decide which
 * passes to add. A setter stores its value unchecked and leaves the other switches alone, so the
 * meaning of a combination is settled by the stages that read it.
 */
#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Utilities
{
// The image post-processing switches of a rendering graph.
class VYX_GRAPHICS_API ImageBuildState
{
public:
    ImageBuildState() = default;
    ImageBuildState(const ImageBuildState&) = default;
    ImageBuildState& operator=(const ImageBuildState&) = default;
    virtual ~ImageBuildState() = default;

    // The blur stage tests for a width above 0.0f, so the default of zero adds no blur pass.
    float blurWidth() const { return mBlurWidth; }
    void blurWidth(float value) { mBlurWidth = value; }
    bool pencil() const { return mPencil; }
    void pencil(bool value) { mPencil = value; }
    EGraphPaperMode pastel() const { return mPastel; }
    void pastel(EGraphPaperMode value) { mPastel = value; }
    bool grayscale() const { return mGrayscale; }
    void grayscale(bool value) { mGrayscale = value; }
    bool tint() const { return mTint; }
    void tint(bool value) { mTint = value; }
    bool saturate() const { return mSaturate; }
    void saturate(bool value) { mSaturate = value; }
    // The extent picks the stage: eGraphEffectOnFill is applied before lines are merged,
    // eGraphEffectOnImage after them.
    EGraphEffectExtent lightDark() const { return mLightDark; }
    void lightDark(EGraphEffectExtent value) { mLightDark = value; }
    EGraphEffectExtent brightnessContrast() const { return mBrightnessContrast; }
    void brightnessContrast(EGraphEffectExtent value) { mBrightnessContrast = value; }
    // Values other than FXAA and SMAA are accepted here, but the builders treat them as no
    // anti-aliasing.
    EAntiAliasingAlgorithm mlaa() const { return mMlaa; }
    void mlaa(EAntiAliasingAlgorithm value) { mMlaa = value; }
    bool dof() const { return mDof; }
    void dof(bool value) { mDof = value; }
    bool bloom() const { return mBloom; }
    void bloom(bool value) { mBloom = value; }

private:
    float mBlurWidth = 0.0f;
    bool mPencil = false;
    EGraphPaperMode mPastel = eGraphPaperNone;
    bool mGrayscale = false;
    bool mTint = false;
    bool mSaturate = false;
    EGraphEffectExtent mLightDark = eGraphEffectOff;
    EGraphEffectExtent mBrightnessContrast = eGraphEffectOff;
    EAntiAliasingAlgorithm mMlaa = eAntiAliasingNone;
    bool mDof = false;
    bool mBloom = false;
};
} // namespace Utilities
} // namespace Vyx
