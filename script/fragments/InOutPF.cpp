/*
 * Builds a fragment whose output stands for its own first input, so a run overwrites the text it
 * has just read.
 */
#include "script/fragments/InOutPF.h"

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

InOutPF::InOutPF()
{
    Name(Objects::Intern(u"inOutPF"));
    Objects::AutoPtr<Devices::InParameter> first =
        new Devices::InParameter(this, Objects::Intern(u"a"), AParameter::eString);
    // The alias below is made from this input, so nothing can be registered without it.
    if (!first)
        return;
    first->AsString(u"A");
    Inputs().Add(first.Get());
    Objects::AutoPtr<Devices::AliasParameter> alias =
        new Devices::AliasParameter(this, Objects::Intern(u"a"), first.Get());
    if (alias)
        Outputs().Add(alias.Get());
    Objects::AutoPtr<Devices::InParameter> second =
        new Devices::InParameter(this, Objects::Intern(u"a"), AParameter::eString);
    if (!second)
        return;
    second->AsString(u"B");
    Inputs().Add(second.Get());
}

bool InOutPF::Run(void*)
{
    AParameter* first = EffectiveInput(0);
    // The result is put together in a local string and written back last. Runs accumulate: with
    // unconnected default inputs the first gives "A + B" and the second "A + B + B".
    Objects::KString text(first ? first->AsString() : u"");
    text += u" + ";
    if (AParameter* second = EffectiveInput(1))
        text += second->AsString();
    if (AParameter* out = EffectiveOutput(0))
        out->AsString(text.TextData());
    return true;
}
} // namespace Graphics
} // namespace Vyx
