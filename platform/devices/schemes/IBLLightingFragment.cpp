/*
 * Builds the fragments that describe image-based lighting terms, each with a name and typed inputs
 * chosen by its kind. The constructor takes the name from NameOf and adds the inputs through the
 * local AddInput; Texture later finds an input by its interned name and returns the texture it
 * holds. Clone goes through the copy constructor, and GetInterface matches interned ids by
 * pointer.
 */
#include "platform/devices/schemes/IBLLightingFragment.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// A failed allocation adds nothing and is not reported, so code that looks an input up must be
// ready for null, as Texture is.
void AddInput(AFragment& f, const char16_t* name, int type)
{
    Vyx::Objects::AutoPtr<InParameter> p = new (std::nothrow) InParameter(&f, Vyx::Objects::Intern(name), type);
    if (p)
        f.Inputs().Add(p.Get());
}
} // namespace

IBLLightingFragment::IBLLightingFragment(EKind kind) : mKind(kind)
{
    Name(NameOf(kind));
    switch (kind)
    {
    case eSpecular:
    case eSpecularLatLong:
        AddInput(*this, u"glossy_tex", AParameter::eTextureVolume);
        AddInput(*this, u"glossy_samp", AParameter::eSampler);
        // The two specular kinds share their input names; just this type differs, a cube for
        // eSpecular and a plain texture for the other.
        AddInput(*this, u"radiance_tex", kind == eSpecular ? AParameter::eTextureCube : AParameter::eTexture);
        AddInput(*this, u"radiance_samp", AParameter::eSampler);
        AddInput(*this, u"minExponent", AParameter::eInt);
        AddInput(*this, u"maxExponent", AParameter::eInt);
        AddInput(*this, u"exponentCount", AParameter::eInt);
        break;
    case eIrradianceLatLong:
    case eTransIrradianceLatLong:
        AddInput(*this, u"tex", AParameter::eTexture);
        AddInput(*this, u"samp", AParameter::eSampler);
        break;
    case eSpecularImportanceSampling:
        AddInput(*this, u"importanceSamplingTex", AParameter::eTexture);
        AddInput(*this, u"importanceSamplingSampler", AParameter::eSampler);
        AddInput(*this, u"importanceSamplingTexInvTextureSize", AParameter::eFloat2);
        break;
    }
}

Vyx::Objects::UString* IBLLightingFragment::NameOf(EKind kind)
{
    // The kind is the index, so the order must follow EKind: 2 gives environmentIrradianceLatLong.
    // A new kind needs an entry here, a higher kKindCount and a case in the constructor.
    static Vyx::Objects::UString* const names[kKindCount] = {
        Vyx::Objects::Intern(u"environmentSpecular"),
        Vyx::Objects::Intern(u"environmentSpecularLatLong"),
        Vyx::Objects::Intern(u"environmentIrradianceLatLong"),
        Vyx::Objects::Intern(u"environmentTransIrradianceLatLong"),
        Vyx::Objects::Intern(u"environmentSpecularImportanceSampling"),
    };
    return kind >= 0 && kind < kKindCount ? names[kind] : nullptr;
}

Vyx::Objects::UString* IBLLightingFragment::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"IBLLightingFragment");
    return id;
}

void* IBLLightingFragment::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragment::GetInterface(id);
}

Vyx::Objects::UString* IBLLightingFragment::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* IBLLightingFragment::Clone()
{
    return new (std::nothrow) IBLLightingFragment(*this);
}

TextureInstance* IBLLightingFragment::Texture(const char16_t* input) const
{
    AParameter* p = Input(Vyx::Objects::Intern(input));
    return p ? p->AsTexture() : nullptr;
}

} // namespace Vyx::Devices
