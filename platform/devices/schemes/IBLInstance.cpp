/*
 * Finds the image-based lighting that applies to a scheme and reads its maps and exponent range
 * out of the fragments it holds. Nothing is cached: each getter looks up a named input of the
 * specular or irradiance fragment when called, so it reflects the fragment set at that moment.
 */
#include "platform/devices/schemes/IBLInstance.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// Null passes through at each step: no fragment, or no input of that name, gives a null texture.
TextureInstance* TextureOf(const AFragment* fragment, const char16_t* input)
{
    AParameter* p = fragment ? fragment->Input(Vyx::Objects::Intern(input)) : nullptr;
    return p ? p->AsTexture() : nullptr;
}
} // namespace

Vyx::Objects::UString* IBLInstance::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.IBLInstance");
    return id;
}

void* IBLInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EnvironmentInstance::GetInterface(id);
}

Vyx::Objects::UString* IBLInstance::ClassName()
{
    return InterfaceID();
}

TextureInstance* IBLInstance::DiffuseMap() const
{
    return TextureOf(mIrradiance.Get(), u"tex");
}

TextureInstance* IBLInstance::GlossyMap() const
{
    return TextureOf(mSpecular.Get(), u"glossy_tex");
}

TextureInstance* IBLInstance::RadianceMap() const
{
    return TextureOf(mSpecular.Get(), u"radiance_tex");
}

bool IBLInstance::ExponentRange(float& min, float& max, int& count) const
{
    const AFragment* s = mSpecular.Get();
    AParameter* lo = s ? s->Input(Vyx::Objects::Intern(u"minExponent")) : nullptr;
    AParameter* hi = s ? s->Input(Vyx::Objects::Intern(u"maxExponent")) : nullptr;
    AParameter* n = s ? s->Input(Vyx::Objects::Intern(u"exponentCount")) : nullptr;
    // All three inputs must exist before anything is written, so on false the caller's variables
    // keep their values.
    if (!lo || !hi || !n)
        return false;
    min = float(lo->AsInt());
    max = float(hi->AsInt());
    count = n->AsInt();
    return true;
}

IBLInstance* IBLInstance::Of(const GraphicScheme* scheme)
{
    if (!scheme)
        return nullptr;
    // Goes by the order in which instances were added; a disabled one is passed over, so a later
    // enabled one can be chosen.
    for (int i = 0; i < scheme->InstanceCount(); ++i)
    {
        AFragmentInstance* instance = scheme->Instance(i);
        auto* ibl = instance ? static_cast<IBLInstance*>(instance->GetInterface(InterfaceID())) : nullptr;
        if (ibl && ibl->Enabled())
            return ibl;
    }
    return nullptr;
}

} // namespace Vyx::Devices
