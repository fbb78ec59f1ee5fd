/*
 * Declares a rectangle effect whose 64-bit key holds one bit per macro; the instance computes the
 * key, which selects both the shader variant and the vertex format.
 */
#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/effects/SpecializationEffect.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{

// The effect of the coloured rectangles behind text ("Text_Background"),
// specialized over its 6 macros; it draws just behind its text.
class VYX_GRAPHICS_API TextBackgroundEffect : public Devices::ASpecializationEffect
{
public:
    static const int UseDrawOrderZID;
    // Bit values follow the macro table passed by the constructor, so a new macro needs a new bit
    // and a table entry at the same position.
    enum : uint64_t
    {
        kDrawOrderZ = 0x1,
        kClipping = 0x2,
        kLinkedListOIT = 0x4,
        kWeightedAverage = 0x8,
        kWeightedProduct = 0x10,
        kTarget16Bit = 0x20,
    };

    explicit TextBackgroundEffect(Devices::AVirtualDevice& device);
    ~TextBackgroundEffect() override;
    TextBackgroundEffect(const TextBackgroundEffect&) = delete;
    TextBackgroundEffect& operator=(const TextBackgroundEffect&) = delete;

    static Objects::UString* TextBackground();
    static int NetObjectCount();
    Devices::EffectInstance* NewInstance() override;
    TextBackgroundEffect* CloneEffect(Devices::AVirtualDevice& device) const;
    Devices::EffectInstance* Specialize(Devices::ADrawContext& context,
                                        const Devices::EffectInstance& instance) override;
    // Left empty because the one parameter this class adds, UseDrawOrderZ, selects a variant
    // through the key and has no value to copy into it.
    void TranslateValues(Devices::ADrawContext&, const Devices::EffectInstance&, Devices::EffectInstance&,
                         bool) override
    {
    }
    Devices::AVertexFormat* RequiredVertexFormatForKey(uint64_t bits, uint64_t word2,
                                                       const Devices::ShaderMacro* extra) override;

private:
    // Plain pointer taken from the constructor's reference; the destructor does not release it.
    Devices::AVirtualDevice* mDevice;
};

} // namespace Vyx::Text
