/*
 * Builds the shader fragments that declare how a cube shadow map is read. MakeShadowerFragment
 * takes the name from ShadowerFragmentName, makes the fragment and gives it four inputs, through
 * AddInput, and one output. The kinds differ here in name alone.
 */
#include "platform/devices/schemes/ShadowerFragments.h"

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// False means that the input could not be allocated or the list refused it.
bool AddInput(ShadeFragment& fragment, const char16_t* name, int type)
{
    Vyx::Objects::AutoPtr<InParameter> in =
        new (std::nothrow) InParameter(&fragment, Vyx::Objects::Intern(name), type, 0, 0);
    return in && fragment.Inputs().Add(in.Get());
}
} // namespace

Vyx::Objects::UString* ShadowerFragmentName(int kind)
{
    // Indexed by EShadowerKind, so the order must match it: 1 gives shadowerVar4Cube, while 3 is
    // out of range and gives null.
    static Vyx::Objects::UString* const names[3] = {Vyx::Objects::Intern(u"shadowerOmni"),
                                                    Vyx::Objects::Intern(u"shadowerVar4Cube"),
                                                    Vyx::Objects::Intern(u"shadowerExpVar4Cube")};
    return kind >= eShadowerOmni && kind <= eShadowerExponentialVariance ? names[kind] : nullptr;
}

Vyx::Objects::ReturnPtr<ShadeFragment> MakeShadowerFragment(int kind)
{
    Vyx::Objects::UString* name = ShadowerFragmentName(kind);
    if (!name)
        return Vyx::Objects::ReturnPtr<ShadeFragment>();
    Vyx::Objects::ReturnPtr<ShadeFragment> fragment(new (std::nothrow) ShadeFragment());
    if (fragment.IsNull())
        return fragment;
    fragment->Name(name);
    fragment->InternalName(name);
    Vyx::Objects::AutoPtr<OutParameter> shadow =
        new (std::nothrow) OutParameter(fragment.Get(), Vyx::Objects::Intern(u"shadow"), AParameter::eFloat);
    // All four inputs and the output must be in place: one failure gives the caller null, not a
    // fragment with part of its parameters.
    if (!AddInput(*fragment.Get(), u"shadowSamp", AParameter::eSampler) ||
        !AddInput(*fragment.Get(), u"shadowMapSize", AParameter::eInt) ||
        !AddInput(*fragment.Get(), u"lightPosition", AParameter::eFloat3) ||
        !AddInput(*fragment.Get(), u"range", AParameter::eFloat2) || !shadow || !fragment->Outputs().Add(shadow.Get()))
        return Vyx::Objects::ReturnPtr<ShadeFragment>();
    return fragment;
}

} // namespace Vyx::Devices
