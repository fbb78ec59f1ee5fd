// Commands whose operations come in a later step: each reports an
// unsupported request so that a script using them stops with a clear error.

#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

namespace
{
// Shared by every handler that reports a pending command, so they all fail with the same wording.
const wchar* const kPending = u"This command is not available yet.";
}

// The one working method here: it keeps the effect that RenderQuad and RenderBox later draw with.
// A null effect leaves those two with nothing to draw.
void ScriptInterpreter::Effect(Devices::EffectInstance* effect)
{
    mEffect = effect;
}
void ScriptInterpreter::SetEffect(UString*, UString*, UString*, UString*)
{
    // While mSkip is set the command stays silent, so skipped script text may contain it without
    // raising an error. The handlers below follow the same rule.
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetFragmentEffect(UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::RestoreOverrideEffect()
{
    // Takes no arguments, so the skip flag alone decides whether the error is raised.
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetEffectParameter(UString*, UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetTexture(UString*, UString*, UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetState(UString*, UString*)
{
    // The arguments are left unnamed because none is looked at: even a null or malformed one gives
    // the unsupported error, not an argument error.
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetStateCommand(UString*, UString*, UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::Render(UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetRenderer(UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetRenderParameter(UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::GetRenderParameter(UString*, UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::GetCapability(UString*, UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::Call(UString*, UString*, UString*, UString*)
{
    // Nothing is looked up or run before the report, so the call leaves no variable behind.
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
void ScriptInterpreter::SetDrawMethod(UString*)
{
    if (!mSkip)
        ReportError(eScriptErrorUnsupported, kPending);
}
} // namespace Graphics
} // namespace Vyx
