/*
 * Copies a script bool into the SSAO-targets switch of the active graphic scheme.
 */
#include "renderers/effects/screen/SSAOMRTCallback.h"

#include "platform/devices/schemes/GraphicScheme.h"
#include "renderers/effects/CallbackSupport.h"

namespace Vyx
{
namespace Graphics
{
SSAOMRTCallback::SSAOMRTCallback()
{
    Name(Objects::Intern(u"SSAOMRTCallback"));
}

bool SSAOMRTCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString*,
                              Objects::UString*)
{
    Devices::AParameter* on = CallbackSupport::Variable(interpreter, arg0, Devices::AParameter::eBool);
    // A missing variable switches the targets off just as a false one does. Without a scheme
    // nothing is set, and the call still succeeds.
    if (Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter))
        scheme->SSAOTargets(on && on->AsBool());
    return true;
}
} // namespace Graphics
} // namespace Vyx
