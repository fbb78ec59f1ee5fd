#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fragments/Fragment.h"

namespace Vyx::Devices
{
class TextureInstance;

// The lighting terms an IBLInstance carries, as fragments whose inputs hold
// the maps they sample: the specular term ("environmentSpecular" over a cube
// radiance map, "environmentSpecularLatLong" over a latitude-longitude one:
// "glossy_tex", "glossy_samp", "radiance_tex", "radiance_samp",
// "minExponent", "maxExponent", "exponentCount"), the diffuse and
// transmitted diffuse terms ("environmentIrradianceLatLong",
// "environmentTransIrradianceLatLong": "tex", "samp") and importance
// sampling ("environmentSpecularImportanceSampling":
// "importanceSamplingTex", "importanceSamplingSampler",
// "importanceSamplingTexInvTextureSize").
class VYX_DEVICES_API IBLLightingFragment : public AFragment
{
public:
    enum EKind : int
    {
        eSpecular = 0,
        eSpecularLatLong = 1,
        eIrradianceLatLong = 2,
        eTransIrradianceLatLong = 3,
        eSpecularImportanceSampling = 4,
    };
    static constexpr int kKindCount = 5;

    // A complete prototype of a kind, named as above.
    explicit IBLLightingFragment(EKind kind);
    IBLLightingFragment(const IBLLightingFragment& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    EKind Kind() const { return mKind; }
    static Vyx::Objects::UString* NameOf(EKind kind);
    // The texture instance an input holds (null when none or no such input).
    TextureInstance* Texture(const char16_t* input) const;

private:
    EKind mKind;
};

} // namespace Vyx::Devices
