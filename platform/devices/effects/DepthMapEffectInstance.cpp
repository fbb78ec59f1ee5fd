/*
 * Gives typed access to the parameters of a depth-map effect: depth type, bias, distance range,
 * instancing and the values of the four cascades. Nothing is cached in the object; setters write
 * to named parameters and getters read them back, with a fixed answer when the parameter is
 * missing. Cascade matrices use one parameter per cascade, while the (near, far) ranges are packed
 * two to a float4, so the writing and reading methods have to agree on names and packing.
 * CSM4MVViewport stands apart, as pure arithmetic on its arguments.
 */
#include "platform/devices/effects/DepthMapEffectInstance.h"

#include <algorithm>
#include <string>

#include "platform/devices/Parameter.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* Named(const wchar* name)
{
    return Vyx::Objects::Intern(name);
}

// The parameter of one cascade: the prefix and the cascade's digit.
Vyx::Objects::UString* CascadeNamed(const wchar* prefix, int cascade)
{
    std::u16string name(prefix);
    // One character is appended, so this works for 0 to 9: prefix CSM4MVView and cascade 2 give
    // CSM4MVView2. The effect has to declare its parameters under exactly these names.
    name += char16_t(u'0' + cascade);
    return Named(name.c_str());
}
} // namespace

DepthMapEffectInstance::DepthMapEffectInstance(ARenderEffect* effect, int type) : EffectInstance(effect)
{
    // The type is written even when the caller leaves it at 0, so an instance from Create starts
    // with type 0 whatever default the effect gave DepthType.
    Type(type);
}

Vyx::Objects::UString* DepthMapEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"DepthMapEffectInstance");
    return id;
}

void* DepthMapEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* DepthMapEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* DepthMapEffectInstance::Clone()
{
    return Completed(new DepthMapEffectInstance(*this));
}

EffectInstance* DepthMapEffectInstance::Create(ARenderEffect* effect)
{
    return new DepthMapEffectInstance(effect);
}

int DepthMapEffectInstance::Type() const
{
    const AParameter* p = Parameter(Named(u"DepthType"));
    return p ? p->AsInt() : 0;
}

void DepthMapEffectInstance::Type(int type)
{
    SetInt(Named(u"DepthType"), type);
}

bool DepthMapEffectInstance::SlopeBiasFlag() const
{
    const AParameter* p = Parameter(Named(u"SlopeBias"));
    return p && p->AsBool();
}

void DepthMapEffectInstance::SlopeBiasFlag(bool on)
{
    SetBool(Named(u"SlopeBias"), on);
}

float DepthMapEffectInstance::ConstantBias() const
{
    const AParameter* p = Parameter(Named(u"ConstantBias"));
    return p ? p->AsFloat() : 0.0f;
}

void DepthMapEffectInstance::ConstantBias(float bias)
{
    SetFloat(Named(u"ConstantBias"), bias);
}

vec2<float> DepthMapEffectInstance::Range() const
{
    const AParameter* p = Parameter(Named(u"DepthRange"));
    // Without the parameter the range is 0 to 1. This is the single range of type 2; the overload
    // that takes a cascade reads other parameters.
    return p ? p->AsFloat2() : vec2<float>{0.0f, 1.0f};
}

void DepthMapEffectInstance::Range(vec2<float> range)
{
    if (AParameter* p = Parameter(Named(u"DepthRange")))
        p->AsFloat2(range.x, range.y);
}

bool DepthMapEffectInstance::InstancedFlag() const
{
    const AParameter* p = Parameter(Named(u"Instanced"));
    return p && p->AsBool();
}

bool DepthMapEffectInstance::InstancedFlag(bool instanced)
{
    // Passes on SetBool's answer, which is how the caller learns whether the effect took the
    // switch.
    return SetBool(Named(u"Instanced"), instanced);
}

void DepthMapEffectInstance::SetCascadeMatrix(const wchar* prefix, int cascade, const Vyx::Objects::ADevMatrix& m)
{
    // The index is used as it comes, without the clamping done on reading; the two callers below
    // loop over 0 to 3.
    SetMatrix(CascadeNamed(prefix, cascade), m.Data());
}

Vyx::Objects::ADevMatrix DepthMapEffectInstance::CascadeMatrix(const wchar* prefix, int cascade) const
{
    // An index out of range reads the nearest cascade: -1 gives cascade 0 and 7 gives cascade 3.
    // This also keeps the name to a single valid digit.
    const AParameter* p = Parameter(CascadeNamed(prefix, std::clamp(cascade, 0, kCascadeCount - 1)));
    const float* m = p ? p->AsMatrix() : nullptr;
    // A missing parameter and one without matrix data both give a default-constructed matrix.
    return m ? Vyx::Objects::ADevMatrix(m) : Vyx::Objects::ADevMatrix();
}

void DepthMapEffectInstance::CSM4MVViewMatrices(const Vyx::Objects::ADevMatrix matrices[kCascadeCount])
{
    for (int i = 0; i < kCascadeCount; ++i)
        SetCascadeMatrix(u"CSM4MVView", i, matrices[i]);
}

void DepthMapEffectInstance::CSM4MVViewProjMatrices(const Vyx::Objects::ADevMatrix matrices[kCascadeCount])
{
    for (int i = 0; i < kCascadeCount; ++i)
        SetCascadeMatrix(u"CSM4MVViewProj", i, matrices[i]);
}

void DepthMapEffectInstance::Ranges(const vec2<float> ranges[kCascadeCount])
{
    // Reads exactly four ranges, so the caller's array must hold that many. Ranges (1, 10) and
    // (10, 50) for cascades 0 and 1 are stored as (1, 10, 10, 50).
    SetFloat4(Named(u"CSM4MVRanges01"), ranges[0].x, ranges[0].y, ranges[1].x, ranges[1].y);
    SetFloat4(Named(u"CSM4MVRanges23"), ranges[2].x, ranges[2].y, ranges[3].x, ranges[3].y);
}

Vyx::Objects::ADevMatrix DepthMapEffectInstance::CSM4MVViewMatrix(int cascade) const
{
    return CascadeMatrix(u"CSM4MVView", cascade);
}

Vyx::Objects::ADevMatrix DepthMapEffectInstance::CSM4MVViewProjMatrix(int cascade) const
{
    return CascadeMatrix(u"CSM4MVViewProj", cascade);
}

vec2<float> DepthMapEffectInstance::Range(int cascade) const
{
    // Cascades 0 and 1 are the two halves of CSM4MVRanges01, 2 and 3 of
    // CSM4MVRanges23.
    const int c = std::clamp(cascade, 0, kCascadeCount - 1);
    const AParameter* p = Parameter(Named(c < 2 ? u"CSM4MVRanges01" : u"CSM4MVRanges23"));
    if (!p)
        return {0.0f, 1.0f};
    const vec4<float> v = p->AsFloat4();
    // Odd cascades sit in the second half: cascade 3 reads z and w of CSM4MVRanges23, where Ranges
    // put ranges[3].
    return (c & 1) ? vec2<float>{v.z, v.w} : vec2<float>{v.x, v.y};
}

bool DepthMapEffectInstance::IsCSM4MVEnabled() const
{
    const AParameter* p = Parameter(Named(u"CSM4MV"));
    // The switch is an int parameter, not a bool; any value other than 0 counts as on.
    return p && p->AsInt() != 0;
}

void DepthMapEffectInstance::EnableCSM4MV(bool on)
{
    SetInt(Named(u"CSM4MV"), on ? 1 : 0);
}

void DepthMapEffectInstance::CSM4MVCascade(int cascade)
{
    // Stored without a range check, so keeping it within 0 to 3 is up to the caller.
    SetInt(Named(u"CSM4MVCascade"), cascade);
}

void DepthMapEffectInstance::CSM4MVViewport(int cascade, int width, int height, float ltrb[4])
{
    const float halfW = float(width) * 0.5f, halfH = float(height) * 0.5f;
    // Bit 0 of the cascade picks the column and bit 1 the row. For cascade 2 of a 1024 x 512
    // target, left is 0 and top is 256, giving (0, 256, 512, 512). An odd size gives edges on half
    // pixels, and the quadrants still meet without a gap.
    const float left = (cascade & 1) ? halfW : 0.0f;
    const float top = (cascade & 2) ? halfH : 0.0f;
    ltrb[0] = left;
    ltrb[1] = top;
    ltrb[2] = left + halfW;
    ltrb[3] = top + halfH;
}

} // namespace Vyx::Devices
