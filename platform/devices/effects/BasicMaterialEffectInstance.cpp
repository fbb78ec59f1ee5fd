/*
 * Keeps a basic material's colours, opacity and instancing switches as named parameters in
 * mParameters, with no fields of its own. The constructor fills in those the effect did not
 * declare, and from then on every getter and setter finds its parameter by interned name at the
 * time of the call. If a parameter is missing, getters answer a fixed fallback and setters change
 * nothing. Transparency is worked out from the stored opacity in the same way, so there is no
 * cached state to refresh after a change.
 */
#include "platform/devices/effects/BasicMaterialEffectInstance.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* MaterialName(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}

// Makes sure a material parameter exists, whatever the effect declares.
void Ensure(AParameterSet& set, Vyx::Objects::UString* name, int type, float x, float y, float z)
{
    // A parameter that is already in the set keeps its type and value, so defaults declared by the
    // effect win over the numbers passed here.
    if (set[name])
        return;
    AParameter* p = new AParameter(name, type);
    if (!p)
        return;
    // A float parameter takes x alone, which is why Opacity is passed as 1, 0, 0 and ends up as 1.
    if (type == AParameter::eFloat)
        p->AsFloat(x);
    else
        p->AsFloat3(x, y, z);
    // Storing the default went through the same setter a caller uses; clearing the flags
    // afterwards keeps it from counting as a value a caller set.
    p->Flags(0);
    set.Add(p);
}
} // namespace

BasicMaterialEffectInstance::BasicMaterialEffectInstance(ARenderEffect* effect) : EffectInstance(effect)
{
    Ensure(mParameters, MaterialName(u"AmbientColor"), AParameter::eFloat3, 0.2f, 0.2f, 0.2f);
    Ensure(mParameters, MaterialName(u"DiffuseColor"), AParameter::eFloat3, 0.8f, 0.8f, 0.8f);
    Ensure(mParameters, MaterialName(u"SpecularColor"), AParameter::eFloat3, 0.0f, 0.0f, 0.0f);
    Ensure(mParameters, MaterialName(u"Opacity"), AParameter::eFloat, 1.0f, 0.0f, 0.0f);
    // The two switches are added without a value, unlike the colours above, and an existing one is
    // left as it is.
    if (!mParameters[MaterialName(u"SimpleInstanced")])
        mParameters.Add(new AParameter(MaterialName(u"SimpleInstanced"), AParameter::eBool));
    if (!mParameters[MaterialName(u"Instanced")])
        mParameters.Add(new AParameter(MaterialName(u"Instanced"), AParameter::eBool));
}

bool BasicMaterialEffectInstance::InstancedFlag() const
{
    const AParameter* p = mParameters[MaterialName(u"Instanced")];
    return p && p->AsBool();
}

bool BasicMaterialEffectInstance::InstancedFlag(bool instanced)
{
    AParameter* p = mParameters[MaterialName(u"Instanced")];
    // The answer tells whether there was a switch to set, not what its value is: false here means
    // the parameter is missing, and turning instancing off still gives true.
    if (!p)
        return false;
    p->AsBool(instanced);
    return true;
}

bool BasicMaterialEffectInstance::UseSimpleInstancedDraw() const
{
    const AParameter* p = mParameters[MaterialName(u"SimpleInstanced")];
    return p && p->AsBool();
}

void BasicMaterialEffectInstance::UseSimpleInstancedDraw(bool b)
{
    if (AParameter* p = mParameters[MaterialName(u"SimpleInstanced")])
        p->AsBool(b);
}

Vyx::Objects::UString* BasicMaterialEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.BasicMaterialEffectInstance");
    return id;
}

void* BasicMaterialEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    // Ids are interned strings, so comparing the pointers is enough; an id with equal text that
    // was not interned would not match.
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* BasicMaterialEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* BasicMaterialEffectInstance::Clone()
{
    return Completed(new BasicMaterialEffectInstance(*this));
}

EffectInstance* BasicMaterialEffectInstance::Create(ARenderEffect* effect)
{
    return new BasicMaterialEffectInstance(effect);
}

vec3<float> BasicMaterialEffectInstance::Get(Vyx::Objects::UString* name, const vec3<float>& fallback) const
{
    const AParameter* p = mParameters[name];
    // The fallback stands in for a missing parameter alone. A colour stored as black is returned
    // as black.
    return p ? p->AsFloat3() : fallback;
}

void BasicMaterialEffectInstance::Set(Vyx::Objects::UString* name, const vec3<float>& rgb)
{
    if (AParameter* p = mParameters[name])
        p->AsFloat3(rgb.x, rgb.y, rgb.z);
}

vec3<float> BasicMaterialEffectInstance::AmbientColor() const
{
    // The fallback repeats the constructor's default for this colour, as in the other getters;
    // change both together, or a missing parameter will read differently from a fresh one.
    return Get(MaterialName(u"AmbientColor"), {0.2f, 0.2f, 0.2f});
}

void BasicMaterialEffectInstance::AmbientColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"AmbientColor"), rgb);
}

vec3<float> BasicMaterialEffectInstance::DiffuseColor() const
{
    return Get(MaterialName(u"DiffuseColor"), {0.8f, 0.8f, 0.8f});
}

void BasicMaterialEffectInstance::DiffuseColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"DiffuseColor"), rgb);
}

vec3<float> BasicMaterialEffectInstance::SpecularColor() const
{
    return Get(MaterialName(u"SpecularColor"), {0.0f, 0.0f, 0.0f});
}

void BasicMaterialEffectInstance::SpecularColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"SpecularColor"), rgb);
}

float BasicMaterialEffectInstance::Opacity() const
{
    const AParameter* p = mParameters[MaterialName(u"Opacity")];
    return p ? p->AsFloat() : 1.0f;
}

void BasicMaterialEffectInstance::Opacity(float opacity)
{
    if (AParameter* p = mParameters[MaterialName(u"Opacity")])
        p->AsFloat(opacity);
}

bool BasicMaterialEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* extra) const
{
    // Either reason is enough: an opacity of 0.5 makes the material transparent whatever the base
    // class says, while 1.0 leaves the decision to the base class, which also sees the extra
    // colour.
    return EffectInstance::IsTransparent(context, extra) || Opacity() < 1.0f;
}

AVertexFormat* BasicMaterialEffectInstance::RequiredVertexFormat(const void*) const
{
    return FormatCache::Acquire(eVFPosition | eVFNormal);
}

} // namespace Vyx::Devices
