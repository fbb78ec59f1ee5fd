/*
 * Registers one string output and two string inputs by position, and each run joins the input
 * texts between braces into the output.
 */
#include "script/fragments/CombineStringsPF.h"

#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

CombineStringsPF::CombineStringsPF()
{
    Name(Objects::Intern(u"appendPF"));
    Objects::AutoPtr<Devices::OutParameter> out =
        new Devices::OutParameter(this, Objects::Intern(u"out"), AParameter::eString);
    if (out)
        Outputs().Add(out.Get());
    // Both inputs get the same name, so only the order of adding tells them apart. With the
    // defaults a run gives "{ AB }".
    for (const wchar* text : {u"A", u"B"})
    {
        Objects::AutoPtr<Devices::InParameter> in =
            new Devices::InParameter(this, Objects::Intern(u"a"), AParameter::eString);
        if (!in)
            continue;
        in->AsString(text);
        Inputs().Add(in.Get());
    }
}

bool CombineStringsPF::Run(void*)
{
    Objects::KString text(u"{ ");
    // A missing input is left out and the run still succeeds; without the first one the result is
    // "{ B }".
    for (int i = 0; i < 2; ++i)
        if (AParameter* in = EffectiveInput(i))
            text += in->AsString();
    text += u" }";
    if (AParameter* out = Output(0))
        out->AsString(text.TextData());
    return true;
}
} // namespace Graphics
} // namespace Vyx
