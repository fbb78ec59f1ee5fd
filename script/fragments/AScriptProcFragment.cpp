/*
 * Keeps the interpreter's counts of pending reads of local targets up to date after a fragment has
 * run. Outputs add the reads still to come, inputs take away the read just made, and only then is
 * the interpreter asked to release targets without references.
 */
#include "script/fragments/AScriptProcFragment.h"

#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

bool AScriptProcFragment::PostRun(void* context)
{
    // With the option off, the run succeeds without the context being looked at, so null is
    // accepted only in that case.
    if (!Objects::ObjModel::mAggressivelyFreeTargets)
        return true;
    if (!context)
        return false;
    auto* interpreter = static_cast<ScriptInterpreter*>(context);
    for (int i = 0; i < OutputCount(); ++i)
    {
        AParameter* output = Output(i);
        auto* out = output ? static_cast<Devices::OutParameter*>(
                                 output->GetInterface(Devices::OutParameter::InterfaceID()))
                           : nullptr;
        // A target output with three connections adds 3, and each connected input later takes 1
        // away in its own fragment's PostRun.
        if (out && out->Type() == AParameter::eTarget && out->AsTarget() && out->ConnectionCount() != 0)
            interpreter->ChangeLocalTargetCount(out->AsTarget(), out->ConnectionCount());
    }
    for (int i = 0; i < InputCount(); ++i)
    {
        AParameter* input = Input(i);
        auto* in =
            input
                ? static_cast<Devices::InParameter*>(input->GetInterface(Devices::InParameter::InterfaceID()))
                : nullptr;
        // Inputs that their owner evaluates, or that have no connection, take nothing off a count.
        if (!in || in->EvaluatedByOwner() || !in->Connection())
            continue;
        AParameter* effective = EffectiveInput(in);
        auto* out = effective ? static_cast<Devices::OutParameter*>(
                                    effective->GetInterface(Devices::OutParameter::InterfaceID()))
                              : nullptr;
        if (out && out->Type() == AParameter::eTarget && out->AsTarget())
            interpreter->ChangeLocalTargetCount(out->AsTarget(), -1);
    }
    interpreter->ReleaseUnreferencedLocalTargets();
    return true;
}
} // namespace Graphics
} // namespace Vyx
