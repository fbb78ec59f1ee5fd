#pragma once

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{

// Where the solid effect takes its colour from.
enum EColorSource : int
{
    eColorSourceInstance = 1,
    eColorSourceVertices = 2,
};

// How the solid effect's texture combines with the colour.
enum ETextureBlendMode : int
{
    eTextureBlendModulate = 0,
    eTextureBlendReplace = 1,
};

// The instance of "Stock_Solid": one colour with opacity, or the vertices' colours.
class VYX_DEVICES_API SolidEffectInstance : public EffectInstance
{
public:
    explicit SolidEffectInstance(ARenderEffect* effect);
    SolidEffectInstance(const SolidEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(SolidEffectInstance); }

    vec3<float> Color() const;
    void Color(const vec3<float>& rgb);
    float Opacity() const;
    void Opacity(float opacity);
    // The instance's colour or the vertices' colours.
    EColorSource ColorSource() const;
    void ColorSource(EColorSource source);
    bool VertexColorAlphaFlag() const;
    void VertexColorAlphaFlag(bool use);
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);
    // Instanced drawing: each instance record gives the world matrix the effect
    // applies before the context's, and the colour. Answers whether the effect
    // accepted the switch.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;
    // A texture over the colour (null for none), its alpha flag and blend mode
    // (0 modulate, 1 replace).
    TextureInstance* Texture() const;
    void Texture(TextureInstance* texture);
    bool TextureAlphaFlag() const;
    void TextureAlphaFlag(bool use);
    ETextureBlendMode TextureBlendMode() const;
    void TextureBlendMode(ETextureBlendMode mode);
    bool OpacityOverrideable() const { return mOpacityOverrideable; }
    void OpacityOverrideable(bool b) { mOpacityOverrideable = b; }
    bool AntialiasEnabled() const { return mAntialias; }
    void AntialiasEnabled(bool enabled) { mAntialias = enabled; }
    bool LineLengthLODEnabled() const { return mLineLengthLOD; }
    void LineLengthLODEnabled(bool enabled) { mLineLengthLOD = enabled; }
    // Extrusion of widened lines whose vertices stay on the line: each
    // vertex moves by its texture-set-7 offset (in half-widths) times the
    // half-width, in the units of its positions.
    bool ExtrusionEnabled() const;
    void ExtrusionEnabled(bool enabled);
    float ExtrusionHalfWidth() const;
    void ExtrusionHalfWidth(float halfWidth);

    // Transparent when the opacity, or the extra alpha, is below 1 (or when set so).
    bool IsTransparent(const ADrawContext& context,
                       const vec4<float>* extraColorAndAlpha = nullptr) const override;
    AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const override;

    // Makes the instances of the solid effect.
    static EffectInstance* Create(ARenderEffect* effect);

private:
    bool mOpacityOverrideable = true;
    bool mAntialias = false;
    bool mLineLengthLOD = false;
};

} // namespace Vyx::Devices
