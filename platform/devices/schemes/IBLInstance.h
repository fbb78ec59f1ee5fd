#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/EnvironmentInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AFragment;
class GraphicScheme;
class TextureInstance;

// Image-based lighting of a scene: an environment instance of a graphic
// scheme that carries its lighting terms as fragments (IBLLightingFragment):
// specular, irradiance, transmitted irradiance and, when it uses importance
// sampling, the importance-sampling term. Devices light their materials from
// the maps those fragments hold while the instance is enabled in the scheme
// of the drawing.
class VYX_DEVICES_API IBLInstance : public EnvironmentInstance
{
public:
    IBLInstance() = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool UsesImportanceSampling() const { return mImportanceSampling; }
    void UsesImportanceSampling(bool on) { mImportanceSampling = on; }

    // The terms, each held by one reference (null: none).
    AFragment* SpecularFragment() const { return mSpecular.Get(); }
    void SpecularFragment(AFragment* fragment) { mSpecular = fragment; }
    AFragment* IrradianceFragment() const { return mIrradiance.Get(); }
    void IrradianceFragment(AFragment* fragment) { mIrradiance = fragment; }
    AFragment* TransIrradianceFragment() const { return mTransIrradiance.Get(); }
    void TransIrradianceFragment(AFragment* fragment) { mTransIrradiance = fragment; }
    AFragment* ImportanceSamplingFragment() const { return mImportanceSamplingTerm.Get(); }
    void ImportanceSamplingFragment(AFragment* fragment) { mImportanceSamplingTerm = fragment; }

    // What a material samples: the diffuse map of the irradiance term, the
    // glossy volume and radiance map of the specular term and its exponent
    // range (minimum, maximum, count); null or false while a term is missing.
    TextureInstance* DiffuseMap() const;
    TextureInstance* GlossyMap() const;
    TextureInstance* RadianceMap() const;
    bool ExponentRange(float& min, float& max, int& count) const;

    // The first enabled instance of a scheme (null: none).
    static IBLInstance* Of(const GraphicScheme* scheme);

private:
    bool mImportanceSampling = false;
    Vyx::Objects::AutoPtr<AFragment> mSpecular;
    Vyx::Objects::AutoPtr<AFragment> mIrradiance;
    Vyx::Objects::AutoPtr<AFragment> mTransIrradiance;
    Vyx::Objects::AutoPtr<AFragment> mImportanceSamplingTerm;
};

} // namespace Vyx::Devices
