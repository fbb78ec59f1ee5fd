#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

// The properties of a light that a parameter of the light may drive instead
// of the value.
enum ELightBinding
{
    eLightBindColor,
    eLightBindSpecularColor,
    eLightBindPosition,
    eLightBindDirection,
    eLightBindSpotlightCosCone,
    eLightBindAttenuation,
    eLightBindRange,
    eLightBindingCount
};

// What kind of light a light is, a signed 8-bit value (stored as it is);
// values above the three named ones are the device's own.
enum ELightType : int8_t
{
    eLightPoint = 1,
    eLightSpot = 2,
    eLightSun = 3,
};

// The placement and colours of a light: its type, position, direction, range, spot cone
// (inner and outer angle, radians), colour, ambient and specular colour and
// attenuation (constant, linear, quadratic). Each property but the type and
// the ambient colour may be bound to a parameter, held by one reference.
class VYX_DEVICES_API BasicLightProperties
{
public:
    static constexpr ELightType kPointLight = eLightPoint;
    static constexpr ELightType kSpotLight = eLightSpot;
    static constexpr ELightType kSunLight = eLightSun;

    explicit BasicLightProperties(ELightType type = kPointLight) : mType(type) {}

    ELightType Type() const { return mType; }
    void Type(ELightType type) { mType = type; }
    const vec3<float>& Position() const { return mPosition; }
    void Position(const vec3<float>& p) { mPosition = p; }
    const vec3<float>& Direction() const { return mDirection; }
    void Direction(const vec3<float>& d) { mDirection = d; }
    float Range() const { return mRange; }
    void Range(float range) { mRange = range; }
    const vec2<float>& SpotlightCone() const { return mCone; }
    void SpotlightCone(const vec2<float>& cone) { mCone = cone; }
    const vec3<float>& Color() const { return mColor; }
    void Color(const vec3<float>& c) { mColor = c; }
    const vec3<float>& AmbientColor() const { return mAmbient; }
    void AmbientColor(const vec3<float>& c) { mAmbient = c; }
    const vec3<float>& SpecularColor() const { return mSpecular; }
    void SpecularColor(const vec3<float>& c) { mSpecular = c; }
    const vec3<float>& Attenuation() const { return mAttenuation; }
    void Attenuation(const vec3<float>& a) { mAttenuation = a; }
    // The texture of the light's shadow map (null: none), held by one reference.
    TextureInstance* ShadowMap() const { return mShadowMap.Get(); }
    void ShadowMap(TextureInstance* map) { mShadowMap = map; }
    // How the shadow map was drawn, for the shaders that read it: the
    // transform from world space to the map's projection space (row vectors:
    // view, then projection), the light camera's view transform alone, and
    // the camera's depth range (near and far clip distances), by which a map
    // that stores view depth is normalised.
    const Vyx::Objects::ADevMatrix& ShadowMapTransform() const { return mShadowTransform; }
    void ShadowMapTransform(const Vyx::Objects::ADevMatrix& m) { mShadowTransform = m; }
    const Vyx::Objects::ADevMatrix& ShadowMapViewTransform() const { return mShadowViewTransform; }
    void ShadowMapViewTransform(const Vyx::Objects::ADevMatrix& m) { mShadowViewTransform = m; }
    const vec2<float>& ShadowMapRange() const { return mShadowRange; }
    void ShadowMapRange(const vec2<float>& range) { mShadowRange = range; }

    // The parameter bound to a property (null: none); a new binding replaces
    // the previous one.
    AParameter* Binding(ELightBinding which) const
    {
        return which < eLightBindingCount ? mBindings[which].Get() : nullptr;
    }
    void Binding(ELightBinding which, AParameter* parameter)
    {
        if (which < eLightBindingCount)
            mBindings[which] = parameter;
    }

private:
    ELightType mType;
    vec3<float> mPosition{0.0f, 0.0f, 0.0f};
    vec3<float> mDirection{0.0f, 0.0f, -1.0f};
    float mRange = 1.0f;
    vec2<float> mCone{0.5f, 1.0f};
    vec3<float> mColor{1.0f, 1.0f, 1.0f};
    vec3<float> mAmbient{0.0f, 0.0f, 0.0f};
    vec3<float> mSpecular{1.0f, 1.0f, 1.0f};
    vec3<float> mAttenuation{1.0f, 0.0f, 0.0f};
    Vyx::Objects::AutoPtr<AParameter> mBindings[eLightBindingCount];
    Vyx::Objects::AutoPtr<TextureInstance> mShadowMap;
    Vyx::Objects::ADevMatrix mShadowTransform;
    Vyx::Objects::ADevMatrix mShadowViewTransform;
    vec2<float> mShadowRange{0.0f, 1.0f};
};

} // namespace Vyx::Devices
