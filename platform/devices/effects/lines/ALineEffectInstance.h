#pragma once

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{

// The base of the line effects' instances: lines drawn as screen-aligned
// quads of "LineWidth" pixels in the colour "Color". Each line segment is
// four vertices (two triangles) whose corner code (0 to 3: bit 0 the end of
// the segment, bit 1 its side) tells the effect where the vertex goes.
class VYX_DEVICES_API ALineEffectInstance : public EffectInstance
{
public:
    explicit ALineEffectInstance(ARenderEffect* effect);
    ALineEffectInstance(const ALineEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    static Vyx::Objects::UString* InterfaceID();

    vec3<float> Color() const;
    void Color(const vec3<float>& rgb);
    float Opacity() const;
    void Opacity(float opacity);
    // The width of the lines on the screen, in pixels (1 unless set).
    float LineWidth() const;
    void LineWidth(float pixels);
    // The dash and gap of a patterned effect, in world units along the line
    // (dash 1 and gap 0, a solid line, unless set); solid effects ignore them.
    float DashLength() const;
    void DashLength(float length);
    float GapLength() const;
    void GapLength(float length);

protected:
    // A new instance of the device's effect of that name (no reference taken
    // yet, as NewInstance gives it), or null when the device has no such effect.
    static EffectInstance* AcquireEffect(AVirtualDevice& device, const char16_t* name);
};

} // namespace Vyx::Devices
