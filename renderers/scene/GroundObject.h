#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// A scene's ground plane: its level, whether it receives shadows, and the
// local eye position the sky pass of a non-perspective camera reads.
class VYX_GRAPHICS_API GroundObject
{
public:
    GroundObject() = default;
    GroundObject(const GroundObject& other) = default;
    GroundObject& operator=(const GroundObject& other) = default;

    float GroundLevel() const { return mGroundLevel; }
    void GroundLevel(float level) { mGroundLevel = level; }
    bool EnableShadow() const { return mEnableShadow; }
    void EnableShadow(bool on) { mEnableShadow = on; }
    vec3<float> LocalEyePos() const { return mLocalEyePos; }
    void LocalEyePos(const vec3<float>& p) { mLocalEyePos = p; }

private:
    float mGroundLevel = 0.0f;
    bool mEnableShadow = true;
    vec3<float> mLocalEyePos{0.0f, 0.0f, 0.0f};
};
} // namespace Graphics
} // namespace Vyx
