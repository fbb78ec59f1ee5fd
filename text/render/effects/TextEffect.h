#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/Export.h"
#include "platform/devices/effects/SpecializationEffect.h"
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/devices/states/StateSetter.h"
#include "text/render/effects/TextEffectType.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{

// The effect that draws glyphs, specialized per key of its 14 macros: static
// bits from its type and the device's capabilities, dynamic bits from the
// instance, the context's clipping planes and the graphic scheme's
// order-independent-transparency mode. ClearType text blends with a second
// source colour where the device can, else in two passes ("NDCOLORBLEND").
class VYX_GRAPHICS_API TextEffect : public Devices::ASpecializationEffect
{
public:
    // Parameter indices.
    static const int ColorID;
    static const int OpacityID;
    static const int TextureID;
    static const int UseDrawOrderZID;
    static const int UseInstancingDraw;
    static const int UseExtraColorID;
    static const int UseVertexColorID;

    // Macro bits.
    enum : uint64_t
    {
        kDDXUnavailable = 0x1,
        kShader = 0x2,
        kTextured = 0x4,
        kDrawOrderZ = 0x8,
        kClipping = 0x10,
        kClearType = 0x20,
        kNDColorBlend = 0x40,
        kUseInstancing = 0x80,
        kExtraColor = 0x100,
        kLinkedListOIT = 0x200,
        kWeightedAverage = 0x400,
        kWeightedProduct = 0x800,
        kTarget16Bit = 0x1000,
        kVertexColors = 0x2000,
    };
    static constexpr uint64_t kKeyWord2 = 5;

    TextEffect(Devices::AVirtualDevice& device, TextEffectType type);
    ~TextEffect() override;
    TextEffect(const TextEffect&) = delete;
    TextEffect& operator=(const TextEffect&) = delete;

    static Objects::UString* TextClearType();
    static Objects::UString* TextTextureBased();
    static Objects::UString* TextShaderBased();
    static const char* const* MacroTable();
    static int NetObjectCount();

    Devices::EffectInstance* NewInstance() override;
    TextEffect* CloneEffect(Devices::AVirtualDevice& device) const;
    TextEffectType Type() const { return mType; }
    uint64_t StaticFlags() const { return mStaticFlags; }
    bool CalculateDDXInVS() const { return (mStaticFlags & kDDXUnavailable) != 0; }
    Devices::AVirtualDevice* Device() const { return mDevice; }
    bool HasSecondBlendSetter() const { return mBlendB != nullptr; }

    Devices::EffectInstance* Specialize(Devices::ADrawContext& context,
                                        const Devices::EffectInstance& instance) override;
    void TranslateValues(Devices::ADrawContext& context, const Devices::EffectInstance& source,
                         Devices::EffectInstance& specialized, bool force) override;
    void ActivatePass(Devices::ADrawContext& context, unsigned pass) override;
    void PassesFinished(Devices::ADrawContext& context) override;
    void Terminate() override;
    Devices::AVertexFormat* RequiredVertexFormatForKey(uint64_t bits, uint64_t word2,
                                                       const Devices::ShaderMacro* extra) override;
    std::string TechniqueForKey(uint64_t bits) const override;
    // The vertex format an instance of this effect draws from.
    Devices::AVertexFormat* RequiredVertexFormat(const Devices::EffectInstance* instance);

private:
    Devices::AVirtualDevice* mDevice;
    TextEffectType mType;
    uint64_t mStaticFlags = 0;
    std::unique_ptr<Devices::StateSetter> mBlendA;
    std::unique_ptr<Devices::StateSetter> mBlendB;
    // Replaces the device's alpha test while glyphs draw, made on the first
    // draw that finds the alpha test on; the mutex guards its making.
    std::unique_ptr<Devices::ExtendedStateSetter> mExtended;
    std::mutex mExtendedLock;
};

} // namespace Vyx::Text
