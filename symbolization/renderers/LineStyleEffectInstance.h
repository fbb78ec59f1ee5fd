#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{
class ARenderEffect;
class AVirtualDevice;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// The line-style effect (its GLSL program compiled by the device's effect
// cache under "Vyx.Graphics.LineStyleEffect") cuts round outlines out of
// the shader renderer's triangles: a fragment of a triangle flagged in
// TriInfo whose UV lies outside the unit circle gets alpha 0. This is its
// instance, with "Color" (three floats) and "Opacity".
class VYX_GRAPHICS_API LineStyleEffectInstance : public Devices::EffectInstance
{
public:
    explicit LineStyleEffectInstance(Devices::ARenderEffect* effect);
    LineStyleEffectInstance(const LineStyleEffectInstance& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(LineStyleEffectInstance); }

    vec3<float> Color() const;
    void Color(const vec3<float>& rgb);
    float Opacity() const;
    void Opacity(float opacity);
    // Transparent while the opacity is below 1.
    bool IsTransparent(const Devices::ADrawContext& context,
                       const vec4<float>* extraColorAndAlpha = nullptr) const override;

    static Devices::EffectInstance* Create(Devices::ARenderEffect* effect);
    // The device's line-style effect, compiled on first use; null for a
    // device of another family or when the program does not compile.
    static Devices::ARenderEffect* AcquireEffect(Devices::AVirtualDevice& device);
    // A new instance (one reference, the caller's) of the ARGB colour.
    static LineStyleEffectInstance* Acquire(Devices::AVirtualDevice& device, uint32_t argb);
    // The name an instance of that colour carries: the class id, "#" and the
    // colour as a signed 32-bit value A*2^24 + R*2^16 + G*2^8 + B.
    static Objects::UString* NameFor(uint32_t argb);
};
} // namespace Vyx::Graphics
