/*
 * Holds plain values behind getter and setter overloads of one name: the call without an argument
 * reads, the call with one writes. Setters store what they are given without checking its range.
 */
#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Utilities
{
// The beauty fragment and the fill post-processing switches of a rendering graph.
class VYX_GRAPHICS_API FillBuildState
{
public:
    FillBuildState() = default;
    FillBuildState(const FillBuildState&) = default;
    FillBuildState& operator=(const FillBuildState&) = default;
    virtual ~FillBuildState() = default;

    EGraphFillMode materialMode() const { return mMaterialMode; }
    // A value without an enumerator, such as 3, is stored unchanged; its meaning is left to the
    // builder that reads it.
    void materialMode(EGraphFillMode value) { mMaterialMode = value; }
    bool meanShift() const { return mMeanShift; }
    void meanShift(bool value) { mMeanShift = value; }
    bool posterize() const { return mPosterize; }
    void posterize(bool value) { mPosterize = value; }
    bool wash() const { return mWash; }
    void wash(bool value) { mWash = value; }
    bool edgeDarkening() const { return mEdgeDarkening; }
    void edgeDarkening(bool value) { mEdgeDarkening = value; }
    float blurWidth() const { return mBlurWidth; }
    void blurWidth(float value) { mBlurWidth = value; }
    bool pigmentation() const { return mPigmentation; }
    void pigmentation(bool value) { mPigmentation = value; }

private:
    // A default-constructed state selects the Draw3D fill (value 1), with the switches off and a
    // blur width of 0.
    EGraphFillMode mMaterialMode = eGraphFillDraw3D;
    bool mMeanShift = false;
    bool mPosterize = false;
    bool mWash = false;
    bool mEdgeDarkening = false;
    float mBlurWidth = 0.0f;
    bool mPigmentation = false;
};
} // namespace Utilities
} // namespace Vyx
