#pragma once

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{

// The instance of "Stock_BasicMaterial": ambient, diffuse and specular colours.
class VYX_DEVICES_API BasicMaterialEffectInstance : public EffectInstance
{
public:
    explicit BasicMaterialEffectInstance(ARenderEffect* effect);
    BasicMaterialEffectInstance(const BasicMaterialEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(BasicMaterialEffectInstance); }

    vec3<float> AmbientColor() const;
    void AmbientColor(const vec3<float>& rgb);
    vec3<float> DiffuseColor() const;
    void DiffuseColor(const vec3<float>& rgb);
    vec3<float> SpecularColor() const;
    void SpecularColor(const vec3<float>& rgb);
    float Opacity() const;
    void Opacity(float opacity);
    // Instanced drawing: each instance record gives the world and normal
    // matrices the effect applies before the context's. Answers whether the
    // effect accepted the switch.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;
    // Simple instancing: the instances scale and offset the mesh.
    bool UseSimpleInstancedDraw() const;
    void UseSimpleInstancedDraw(bool b);

    bool IsTransparent(const ADrawContext& context,
                       const vec4<float>* extraColorAndAlpha = nullptr) const override;
    // Positions and normals.
    AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const override;

    static EffectInstance* Create(ARenderEffect* effect);

private:
    vec3<float> Get(Vyx::Objects::UString* name, const vec3<float>& fallback) const;
    void Set(Vyx::Objects::UString* name, const vec3<float>& rgb);
};

} // namespace Vyx::Devices
