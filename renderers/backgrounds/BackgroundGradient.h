#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "renderers/backgrounds/IBackgroundPrimitive.h"

namespace Vyx
{
namespace Graphics
{
// "VE_BackgroundGradient": a screen background of three colours (or two)
// blending along a band across the viewport, optionally rotated. The band is
// ten vertices in five rows (bottom edge, middle-bottom, middle, middle-top,
// top edge), wide enough to cover the viewport at any rotation. Inputs:
// "gradientColorTop", "gradientColorMiddle", "gradientColorBottom" (float4),
// "gradientMiddlePosition", "gradientMiddleTopPosition",
// "gradientMiddleBottomPosition" (0 bottom to 1 top), "gradientRotationDegree",
// "gradientUseTwoColors"; output "backgroundWorld".
class VYX_GRAPHICS_API BackgroundGradient : public IBackgroundPrimitive
{
public:
    static constexpr int kVertexCount = 10;
    static constexpr int kIndexCount = 24;

    BackgroundGradient();
    BackgroundGradient(const BackgroundGradient& other) = default;
    BackgroundGradient& operator=(const BackgroundGradient& other) = default;

    VYX_CLASS_IDENTITY(BackgroundGradient, u"BackgroundGradient", IBackgroundPrimitive)
    VYX_CLONE_COPY(BackgroundGradient)

    // The band positions after the last build (members keep clamped values).
    float MiddleTopPosition() const { return mMiddleTopPosition; }
    float MiddleBottomPosition() const { return mMiddleBottomPosition; }

protected:
    void SetMesh(Devices::AVirtualDevice& device) override;
    void UpdateMesh(Devices::AVirtualDevice& device) override;

private:
    struct Inputs
    {
        vec4<float> top, middle, bottom;
        float middlePosition, middleTop, middleBottom, rotation;
        bool twoColors;
    };
    Inputs ReadInputs() const;
    static void ReadViewport(Devices::AVirtualDevice& device, float& width, float& height);
    // The ten band positions in clip coordinates; clamps the middle-top and
    // middle-bottom positions into the members.
    void CalculateRotation(vec3<float>* positions);
    // The colour of a vertex by its row (row 2 by the given two-colour flag).
    vec4<float> RowColour(int vertex, bool twoColors) const;

    vec4<float> mColorTop{0, 0, 1, 1};
    vec4<float> mColorMiddle{0, 1, 0, 1};
    vec4<float> mColorBottom{1, 0, 0, 1};
    float mMiddlePosition = 0.5f;
    float mMiddleTopPosition = 0.75f;
    float mMiddleBottomPosition = 0.25f;
    float mRotationDegree = 0.0f;
    bool mUseTwoColors = false;
    float mViewportWidth = 0.0f;
    float mViewportHeight = 0.0f;
    float mDepth = 0.0f;
};
} // namespace Graphics
} // namespace Vyx
