#pragma once

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// The instance of "Stock_SymbolSet", the effect of point symbols drawn from
// one atlas texture: each symbol is a quad whose four vertices stand at the
// symbol's position, with the corner's offset (±0.5) in texture set 0 and
// the corner of the symbol's atlas chart in texture set 1. The effect moves
// each corner by its offset times "SymbolSize" pixels on the screen and
// multiplies the vertex colour by the atlas texel (its red channel for a
// one-channel atlas, as "SingleChannel" says).
class VYX_DEVICES_API SymbolSetEffectInstance : public EffectInstance
{
public:
    explicit SymbolSetEffectInstance(ARenderEffect* effect);
    SymbolSetEffectInstance(const SymbolSetEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(SymbolSetEffectInstance); }
    static EffectInstance* Create(ARenderEffect* effect);
    // A new instance of the device's "Stock_SymbolSet" (its one reference
    // carried to the caller's holder), or empty when the device has no such
    // effect.
    static Vyx::Objects::ReturnPtr<SymbolSetEffectInstance> Acquire(AVirtualDevice& device);

    // The atlas texture (null for none); its render texture's Atlas() gives
    // the charts of the symbols.
    TextureInstance* Texture() const;
    void Texture(TextureInstance* texture);
    // The side of a symbol on the screen, in pixels (16 unless set).
    float SymbolSize() const;
    void SymbolSize(float pixels);
    // Whether the atlas holds one channel (coverage in red) rather than
    // colours.
    bool SingleChannel() const;
    void SingleChannel(bool single);
    // Whether the symbols are drawn in their vertex colours as they are,
    // where the atlas covers at least half a texel and nowhere else, unblended
    // (the hardware pick's id colours). Setting answers false when the effect
    // has no such switch.
    bool IdColors() const;
    bool IdColors(bool ids);
    // Blended (unless drawn in id colours): the atlas's texels outside a symbol's image are clear.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* extra = nullptr) const override;
};

} // namespace Vyx::Devices
