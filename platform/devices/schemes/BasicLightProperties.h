#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{

// The placement of a light: its type code (1 point, 2 spot, 3 sun; others
// are the device's), position, direction, range and spot cone (inner and
// outer angle, radians).
class VYX_DEVICES_API BasicLightProperties
{
public:
    static constexpr int kPointLight = 1;
    static constexpr int kSpotLight = 2;
    static constexpr int kSunLight = 3;

    explicit BasicLightProperties(int type = kPointLight) : mType(type) {}

    int Type() const { return mType; }
    void Type(int type) { mType = type; }
    const vec3<float>& Position() const { return mPosition; }
    void Position(const vec3<float>& p) { mPosition = p; }
    const vec3<float>& Direction() const { return mDirection; }
    void Direction(const vec3<float>& d) { mDirection = d; }
    float Range() const { return mRange; }
    void Range(float range) { mRange = range; }
    const vec2<float>& SpotlightCone() const { return mCone; }
    void SpotlightCone(const vec2<float>& cone) { mCone = cone; }

private:
    int mType;
    vec3<float> mPosition{0.0f, 0.0f, 0.0f};
    vec3<float> mDirection{0.0f, 0.0f, -1.0f};
    float mRange = 1.0f;
    vec2<float> mCone{0.5f, 1.0f};
};

} // namespace Vyx::Devices
