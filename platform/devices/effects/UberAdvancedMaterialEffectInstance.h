#pragma once

#include <cstddef>

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{

// The instance of "Stock_UberAdvancedMaterial": ambient, diffuse and specular
// colours, shininess and opacity over vertices with positions, normals,
// colours, tangents and one set of texture coordinates. The multi-draw
// material keeps the same values, one record per instance, in its material
// buffer (WriteMaterialRecord).
class VYX_DEVICES_API UberAdvancedMaterialEffectInstance : public EffectInstance
{
public:
    // Bytes of one material record: 21 four-float rows (std430 layout).
    static constexpr size_t kMaterialRecordBytes = 336;
    static constexpr int kMaterialRecordFloats = static_cast<int>(kMaterialRecordBytes / sizeof(float));

    explicit UberAdvancedMaterialEffectInstance(ARenderEffect* effect);
    UberAdvancedMaterialEffectInstance(const UberAdvancedMaterialEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(UberAdvancedMaterialEffectInstance); }

    vec3<float> AmbientColor() const;
    void AmbientColor(const vec3<float>& rgb);
    vec3<float> DiffuseColor() const;
    void DiffuseColor(const vec3<float>& rgb);
    vec3<float> SpecularColor() const;
    void SpecularColor(const vec3<float>& rgb);
    float Shininess() const;
    void Shininess(float exponent);
    float Opacity() const;
    void Opacity(float opacity);

    bool IsTransparent(const ADrawContext& context,
                       const vec4<float>* extraColorAndAlpha = nullptr) const override;
    // Positions, normals, colours (three floats), tangents and two-float
    // texture coordinates, in that order (VertexLayout).
    AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const override;
    static AVertexFormat* VertexLayout();

    // The material record: row 0 ambient, row 1 diffuse and opacity, row 2
    // specular and shininess, the other rows zero.
    void WriteMaterialRecord(float (&record)[kMaterialRecordFloats]) const;
    // The record of an instance made with the effect's defaults.
    static void DefaultMaterialRecord(float (&record)[kMaterialRecordFloats]);

    static EffectInstance* Create(ARenderEffect* effect);

private:
    vec3<float> Get(Vyx::Objects::UString* name, const vec3<float>& fallback) const;
    void Set(Vyx::Objects::UString* name, const vec3<float>& rgb);
    float GetFloat(Vyx::Objects::UString* name, float fallback) const;
};

} // namespace Vyx::Devices
