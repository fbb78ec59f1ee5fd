#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/effects/SpecializationEffect.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class ARenderTexture;
class EffectInstanceCache;
class TextureInstance;
}

namespace Vyx::Text
{

// An instance of the text effect: colour, opacity, page texture and the
// switches that select its variant. Text is always drawn blended.
class VYX_GRAPHICS_API TextEffectInstance : public Devices::ASpecializationEffectInstance
{
public:
    explicit TextEffectInstance(Devices::ARenderEffect* effect);
    TextEffectInstance(const TextEffectInstance& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(TextEffectInstance); }

    vec3<float> Color() const;
    // Stored only when every component lies in [0, 1].
    void Color(const vec3<float>& rgb);
    float Opacity() const;
    // Stored only within [0, 1].
    void Opacity(float opacity);
    Devices::TextureInstance* Texture() const;
    void Texture(Devices::TextureInstance* texture);
    // The text instance stored in `cache` under `name` when it samples
    // `page`, else null. Page names repeat (each glyph cache numbers its
    // pages from 0, and a device's instances outlive a text system stopped
    // and started again), so a name alone does not tell the page.
    static EffectInstance* CachedFor(const Devices::EffectInstanceCache& cache, Objects::UString* name,
                                     const Devices::ARenderTexture* page);
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);
    bool UseExtraColor() const;
    void UseExtraColor(bool use);
    bool UseVertexColor() const;
    void UseVertexColor(bool use);
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;
    // The instance that draws this one's items as instances (held), or null.
    Devices::EffectInstance* InstancedEffectInst() const override { return mInstanced; }
    void InstancedEffectInst(Devices::EffectInstance* instance);
    ~TextEffectInstance() override;

    bool IsTransparent(const Devices::ADrawContext& context,
                       const vec4<float>* extraColorAndAlpha = nullptr) const override;
    // Whether the colour is translucent: opacity below 1, or the extra alpha
    // (given, or the context's) below 1.
    bool IsColorTransparent(const Devices::ADrawContext& context, const vec4<float>* extraColorAndAlpha) const;
    Devices::AVertexFormat* RequiredVertexFormat(const void* stageSet = nullptr) const override;

    // The dynamic key bits for a context (null: without it), cached until
    // the values, the clipping planes or the transparency mode change.
    uint64_t ComputeSpecializationKey(const Devices::ADrawContext* context, uint64_t staticFlags) const;

private:
    Devices::EffectInstance* mInstanced = nullptr;
};

} // namespace Vyx::Text
