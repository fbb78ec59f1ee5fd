// The command handlers of script fragments: each reads its command's
// arguments, resolves those that name variables, and calls one operation of
// the interpreter.

#include <cstring>

#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::UString;

namespace
{
// Gives the argument as written, without looking up a variable. Handlers use it where the
// interpreter operation takes a name.
UString* Text(const SScriptCommand* c, int i)
{
    return c->Arg(i).Text;
}

// Tells an argument that was written from one left out or empty, which lets a handler pass a
// default or null instead of a zero value.
bool HasText(const SScriptCommand* c, int i)
{
    const UString* t = c->Arg(i).Text;
    return t && t->Length() > 0;
}

// The value of argument i: the pre-converted one, or, for an argument that
// names a variable, `bytes` bytes of the variable's value (zeros when no
// variable has that name), cached in the argument.
const Argument::ArgumentValue& Resolved(SScriptCommand* c, int i, ScriptInterpreter* interpreter,
                                        size_t bytes)
{
    // Without such an argument the shared empty one is returned. It is common to all commands,
    // hence the const result.
    Argument* a = c->MutableArg(i);
    if (!a)
        return SScriptCommand::mEmptyArgument.Value;
    // NeedsLookup stays set after the lookup, so the next run reads the variable again and sees a
    // changed value; the cached copy only has to last for the current command.
    if (a->NeedsLookup)
    {
        // Clearing first matters because the copy may be shorter than the value. An 8-byte
        // variable read as four floats fills the first two and leaves the other two zero, not what
        // the previous run stored.
        a->Value = Argument::ArgumentValue{};
        // The bytes are copied without converting the type. A float variable holding 2.0 read as
        // an int gives 1073741824, its bit pattern, so the variable's type has to match what the
        // handler reads.
        if (AParameter* p = interpreter->FindParam(a->Text))
            if (p->Value())
                std::memcpy(&a->Value, p->Value(), bytes < p->ValueSize() ? bytes : p->ValueSize());
    }
    return a->Value;
}

// Returns a copy, so the result does not depend on the argument afterwards.
int ResolvedInt(SScriptCommand* c, int i, ScriptInterpreter* in)
{
    return Resolved(c, i, in, sizeof(int)).ints[0];
}

// Copies a single byte of the variable, so only its first byte decides the flag.
bool ResolvedBool(SScriptCommand* c, int i, ScriptInterpreter* in)
{
    return Resolved(c, i, in, 1).flag;
}

// The pointer leads into the argument's own cached value. It stays valid while the command does,
// but its contents change when the same argument is resolved again.
const float* ResolvedFloat4(SScriptCommand* c, int i, ScriptInterpreter* in)
{
    return Resolved(c, i, in, 4 * sizeof(float)).floats;
}

// Maps the eye name to 0 for mono, 1 for left and 2 for right; an absent, empty or unknown name
// gives 3. Names are compared by pointer, which works only because interning gives equal texts the
// same object, so the argument's text has to be interned as well.
int StereoEye(const UString* text)
{
    if (!text || text->Length() == 0)
        return 3;
    static UString* const mono = Objects::Intern(u"EStereoMonoEye");
    static UString* const left = Objects::Intern(u"EStereoLeftEye");
    static UString* const right = Objects::Intern(u"EStereoRightEye");
    if (text == mono)
        return 0;
    if (text == left)
        return 1;
    if (text == right)
        return 2;
    return 3;
}
} // namespace

// Builds the table that Render indexes by command ID. A new command needs an entry here, and if
// its ID lies above eCommandClearUnorderedAccessView, kHandlerCount has to grow with it, because
// Render ignores IDs outside the table.
void ScriptFragment::FillHandlers()
{
    // Commands that get no entry below must read as null, since Render calls whatever is not null.
    for (CommandHandler& h : mHandlers)
        h = nullptr;
    mHandlers[eCommandNop] = &OnNop;
    mHandlers[eCommandBeginFrame] = &OnBeginFrame;
    mHandlers[eCommandEndFrame] = &OnEndFrame;
    mHandlers[eCommandAcquireBuffer] = &OnAcquireBuffer;
    mHandlers[eCommandAcquireTarget] = &OnAcquireTarget;
    mHandlers[eCommandAssignTarget] = &OnAssignTarget;
    mHandlers[eCommandReleaseGlobalTargets] = &OnReleaseGlobalTargets;
    mHandlers[eCommandReleaseLocalTarget] = &OnReleaseLocalTarget;
    mHandlers[eCommandReleaseAll] = &OnReleaseAll;
    mHandlers[eCommandRestoreOverrideEffect] = &OnRestoreOverrideEffect;
    mHandlers[eCommandIf] = &OnIf;
    mHandlers[eCommandIfNot] = &OnIfNot;
    mHandlers[eCommandElse] = &OnElse;
    mHandlers[eCommandEndIf] = &OnEndIf;
    mHandlers[eCommandSetState] = &OnSetState;
    mHandlers[eCommandSetStateCommand] = &OnSetStateCommand;
    mHandlers[eCommandDeclare] = &OnDeclare;
    mHandlers[eCommandSetTarget] = &OnSetTarget;
    mHandlers[eCommandSetDepthStencil] = &OnSetDepthStencil;
    mHandlers[eCommandSetUnorderedAccessView] = &OnSetUnorderedAccessView;
    mHandlers[eCommandSetCamera] = &OnSetCamera;
    mHandlers[eCommandSetViewport] = &OnSetViewport;
    mHandlers[eCommandSetScissorRect] = &OnSetScissorRect;
    mHandlers[eCommandSetDrawMethod] = &OnSetDrawMethod;
    mHandlers[eCommandSetEffect] = &OnSetEffect;
    mHandlers[eCommandSetFragmentEffect] = &OnSetFragmentEffect;
    mHandlers[eCommandSetEffectParameter] = &OnSetEffectParameter;
    mHandlers[eCommandSetParameter] = &OnSetParameter;
    mHandlers[eCommandSetTexture] = &OnSetTexture;
    mHandlers[eCommandSetRenderer] = &OnSetRenderer;
    mHandlers[eCommandSetRenderParameter] = &OnSetRenderParameter;
    mHandlers[eCommandGetRenderParameter] = &OnGetRenderParameter;
    mHandlers[eCommandCall] = &OnCall;
    mHandlers[eCommandEvaluateParameter] = &OnEvaluateParameter;
    mHandlers[eCommandAddClippingPlane] = &OnAddClippingPlane;
    mHandlers[eCommandRestoreClippingPlane] = &OnRestoreClippingPlane;
    mHandlers[eCommandEnableSRGBWrite] = &OnEnableSRGBWrite;
    mHandlers[eCommandClear] = &OnClear;
    mHandlers[eCommandClearRegion] = &OnClearRegion;
    mHandlers[eCommandCopyDepthStencil] = &OnCopyDepthStencil;
    mHandlers[eCommandCopyTarget] = &OnCopyTarget;
    mHandlers[eCommandRender] = &OnRender;
    mHandlers[eCommandGetCapability] = &OnGetCapability;
    mHandlers[eCommandClearUnorderedAccessView] = &OnClearUnorderedAccessView;
}

void ScriptFragment::OnNop(SScriptCommand*, ScriptInterpreter*) {}

// Render dispatches commands in skipped branches too, so this handler asks the interpreter itself
// before it starts a frame.
void ScriptFragment::OnBeginFrame(SScriptCommand*, ScriptInterpreter* in)
{
    if (!in->IgnoreCommands())
        in->BeginFrame();
}

void ScriptFragment::OnEndFrame(SScriptCommand*, ScriptInterpreter* in)
{
    if (!in->IgnoreCommands())
        in->EndFrame();
}

void ScriptFragment::OnAcquireBuffer(SScriptCommand* c, ScriptInterpreter* in)
{
    // The size and value may come from variables and are resolved to ints here; the other
    // arguments go on as names.
    const int size = ResolvedInt(c, 2, in);
    const int value = ResolvedInt(c, 3, in);
    in->AcquireBuffer(Text(c, 0), Text(c, 1), size, value, Text(c, 4));
}

void ScriptFragment::OnAcquireTarget(SScriptCommand* c, ScriptInterpreter* in)
{
    in->AcquireTarget(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4), Text(c, 5));
}

void ScriptFragment::OnAssignTarget(SScriptCommand* c, ScriptInterpreter* in)
{
    in->AssignTarget(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4), Text(c, 5));
}

void ScriptFragment::OnReleaseGlobalTargets(SScriptCommand* c, ScriptInterpreter* in)
{
    in->ReleaseGlobalTargets(Text(c, 0));
}

void ScriptFragment::OnReleaseLocalTarget(SScriptCommand* c, ScriptInterpreter* in)
{
    in->ReleaseLocalTarget(Text(c, 0));
}

void ScriptFragment::OnReleaseAll(SScriptCommand*, ScriptInterpreter* in)
{
    in->ReleaseAll();
}

void ScriptFragment::OnRestoreOverrideEffect(SScriptCommand*, ScriptInterpreter* in)
{
    in->RestoreOverrideEffect();
}

// Passes the condition's name unresolved. The outcome reaches later commands through the
// interpreter's state, not through a return value or a jump.
void ScriptFragment::OnIf(SScriptCommand* c, ScriptInterpreter* in)
{
    in->If(Text(c, 0));
}

void ScriptFragment::OnIfNot(SScriptCommand* c, ScriptInterpreter* in)
{
    in->IfNot(Text(c, 0));
}

// Has to be called even while commands are being skipped, since the end of a skipped branch could
// not be noticed otherwise. The same holds for OnEndIf, which is why neither tests IgnoreCommands.
void ScriptFragment::OnElse(SScriptCommand*, ScriptInterpreter* in)
{
    in->Else();
}

void ScriptFragment::OnEndIf(SScriptCommand*, ScriptInterpreter* in)
{
    in->EndIf();
}

void ScriptFragment::OnSetState(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetState(Text(c, 0), Text(c, 1));
}

void ScriptFragment::OnSetStateCommand(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetStateCommand(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4));
}

void ScriptFragment::OnDeclare(SScriptCommand* c, ScriptInterpreter* in)
{
    in->Declare(Text(c, 0), Text(c, 1), Text(c, 2));
}

void ScriptFragment::OnSetTarget(SScriptCommand* c, ScriptInterpreter* in)
{
    // The target index can be a number or a variable. A variable that does not exist resolves to
    // 0, so the command then addresses index 0.
    const int index = ResolvedInt(c, 0, in);
    in->SetTarget(index, Text(c, 1), StereoEye(Text(c, 2)));
}

void ScriptFragment::OnSetDepthStencil(SScriptCommand* c, ScriptInterpreter* in)
{
    // Leaving the second argument out means true. The text has to be tested first, because
    // resolving a missing argument would not give that default.
    const bool useDefault = HasText(c, 1) ? ResolvedBool(c, 1, in) : true;
    in->SetDepthStencil(Text(c, 0), useDefault);
}

void ScriptFragment::OnSetUnorderedAccessView(SScriptCommand* c, ScriptInterpreter* in)
{
    const int index = ResolvedInt(c, 0, in);
    in->SetUnorderedAccessView(index, Text(c, 1));
}

void ScriptFragment::OnSetCamera(SScriptCommand* c, ScriptInterpreter* in)
{
    const int index = ResolvedInt(c, 1, in);
    in->SetCamera(Text(c, 0), index);
}

void ScriptFragment::OnSetViewport(SScriptCommand* c, ScriptInterpreter* in)
{
    // A variable with fewer than four floats leaves the rest zero: one holding 640 and 480 arrives
    // as 640, 480, 0, 0.
    in->SetViewport(ResolvedFloat4(c, 0, in));
}

void ScriptFragment::OnSetScissorRect(SScriptCommand* c, ScriptInterpreter* in)
{
    // The pointer into argument 0 survives the next line, because resolving argument 1 writes to a
    // different argument.
    const float* rectangle = ResolvedFloat4(c, 0, in);
    const int type = ResolvedInt(c, 1, in);
    in->SetScissorRect(rectangle, type);
}

void ScriptFragment::OnSetDrawMethod(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetDrawMethod(Text(c, 0));
}

void ScriptFragment::OnSetEffect(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetEffect(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3));
}

void ScriptFragment::OnSetFragmentEffect(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetFragmentEffect(Text(c, 0), Text(c, 1), Text(c, 2));
}

void ScriptFragment::OnSetEffectParameter(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetEffectParameter(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3));
}

void ScriptFragment::OnSetParameter(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetParameter(Text(c, 0), Text(c, 1));
}

void ScriptFragment::OnSetTexture(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetTexture(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4));
}

void ScriptFragment::OnSetRenderer(SScriptCommand* c, ScriptInterpreter* in)
{
    in->SetRenderer(Text(c, 0), Text(c, 1));
}

void ScriptFragment::OnSetRenderParameter(SScriptCommand* c, ScriptInterpreter* in)
{
    // Tested here so that a skipped branch does not set anything on the renderer.
    // OnGetRenderParameter does the same for its read.
    if (!in->IgnoreCommands())
        in->SetRenderParameter(Text(c, 0), Text(c, 1), Text(c, 2));
}

void ScriptFragment::OnGetRenderParameter(SScriptCommand* c, ScriptInterpreter* in)
{
    if (!in->IgnoreCommands())
        in->GetRenderParameter(Text(c, 0), Text(c, 1), Text(c, 2));
}

void ScriptFragment::OnCall(SScriptCommand* c, ScriptInterpreter* in)
{
    in->Call(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3));
}

void ScriptFragment::OnEvaluateParameter(SScriptCommand* c, ScriptInterpreter* in)
{
    in->EvaluateParameter(Text(c, 0), Text(c, 1));
}

void ScriptFragment::OnAddClippingPlane(SScriptCommand* c, ScriptInterpreter* in)
{
    // The plane always comes from a variable of four doubles.
    Argument* a = c->MutableArg(0);
    // Has its own lookup instead of using Resolved, since the components are doubles. An unknown
    // variable leaves all four at zero, and a shorter one leaves its missing components at zero.
    double plane[4] = {0, 0, 0, 0};
    if (AParameter* p = in->FindParam(c->Arg0().Text))
        if (p->Value())
            std::memcpy(plane, p->Value(), p->ValueSize() < sizeof(plane) ? p->ValueSize() : sizeof(plane));
    // Stores the plane in the command's argument as well; the interpreter is given the local copy,
    // so the call also works when there is no argument to write to.
    if (a)
        std::memcpy(a->Value.doubles, plane, sizeof(plane));
    in->AddClippingPlane(vec4<double>{plane[0], plane[1], plane[2], plane[3]});
}

void ScriptFragment::OnRestoreClippingPlane(SScriptCommand*, ScriptInterpreter* in)
{
    in->RestoreClippingPlane();
}

void ScriptFragment::OnEnableSRGBWrite(SScriptCommand* c, ScriptInterpreter* in)
{
    // Resolved before the skip test, so the variable is looked up and cached even in a skipped
    // branch; only the interpreter call is held back.
    const bool value = ResolvedBool(c, 0, in);
    if (!in->IgnoreCommands())
        in->EnableSRGBWrite(value);
}

void ScriptFragment::OnClear(SScriptCommand* c, ScriptInterpreter* in)
{
    // Null stands for an argument that was not written, which differs from a written zero. With
    // only a depth of 1.0 given, depth points to 1.0 while color, stencil and flags are null. The
    // pointers lead into separate arguments of the command, so resolving one does not disturb the
    // others.
    const float* color = HasText(c, 0) ? ResolvedFloat4(c, 0, in) : nullptr;
    const float* depth = HasText(c, 1) ? &Resolved(c, 1, in, sizeof(float)).floats[0] : nullptr;
    const int* stencil = HasText(c, 2) ? &Resolved(c, 2, in, sizeof(int)).ints[0] : nullptr;
    const int* flags = HasText(c, 3) ? &Resolved(c, 3, in, sizeof(int)).ints[0] : nullptr;
    if (!in->IgnoreCommands())
        in->Clear(color, depth, stencil, flags);
}

void ScriptFragment::OnClearRegion(SScriptCommand* c, ScriptInterpreter* in)
{
    // Follows the same null rule as OnClear, but the region sits at position 3 and moves the flags
    // to position 4.
    const float* color = HasText(c, 0) ? ResolvedFloat4(c, 0, in) : nullptr;
    const float* depth = HasText(c, 1) ? &Resolved(c, 1, in, sizeof(float)).floats[0] : nullptr;
    const int* stencil = HasText(c, 2) ? &Resolved(c, 2, in, sizeof(int)).ints[0] : nullptr;
    const float* region = HasText(c, 3) ? ResolvedFloat4(c, 3, in) : nullptr;
    const int* flags = HasText(c, 4) ? &Resolved(c, 4, in, sizeof(int)).ints[0] : nullptr;
    if (!in->IgnoreCommands())
        in->ClearRegion(color, depth, stencil, region, flags);
}

// The two names change places on the way to the interpreter: arguments A, B are passed as B, A.
// OnCopyTarget keeps the script's order.
void ScriptFragment::OnCopyDepthStencil(SScriptCommand* c, ScriptInterpreter* in)
{
    // Position 0 is the destination, position 1 the source.
    in->CopyDepthStencil(Text(c, 1), Text(c, 0));
}

void ScriptFragment::OnCopyTarget(SScriptCommand* c, ScriptInterpreter* in)
{
    // With exactly two arguments the three optional ones are passed as null explicitly, so nothing
    // is read beyond the arguments written.
    if (c->ArgCount() == 2)
        in->CopyTarget(Text(c, 0), Text(c, 1), nullptr, nullptr, nullptr);
    else
        in->CopyTarget(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4));
}

void ScriptFragment::OnRender(SScriptCommand* c, ScriptInterpreter* in)
{
    // The argument count selects the defaults. No arguments gives three nulls, while one or two
    // arguments have the missing trailing ones filled with the name for true; Render with A alone
    // becomes A, true, true. From three on, the first three are passed as written.
    switch (c->ArgCount())
    {
    case 0:
        in->Render(nullptr, nullptr, nullptr);
        break;
    case 1:
        in->Render(Text(c, 0), ScriptNames::True(), ScriptNames::True());
        break;
    case 2:
        in->Render(Text(c, 0), Text(c, 1), ScriptNames::True());
        break;
    default:
        in->Render(Text(c, 0), Text(c, 1), Text(c, 2));
        break;
    }
}

void ScriptFragment::OnGetCapability(SScriptCommand* c, ScriptInterpreter* in)
{
    in->GetCapability(Text(c, 0), Text(c, 1));
}

void ScriptFragment::OnClearUnorderedAccessView(SScriptCommand* c, ScriptInterpreter* in)
{
    Argument* a = c->MutableArg(1);
    // A literal argument skips this block and uses the ints already converted in the argument.
    if (a && a->NeedsLookup)
    {
        // The variable is read as four floats, each truncated to an int.
        float f[4] = {0, 0, 0, 0};
        if (AParameter* p = in->FindParam(a->Text))
            if (p->Value())
                std::memcpy(f, p->Value(), p->ValueSize() < sizeof(f) ? p->ValueSize() : sizeof(f));
        // Converts number by number, unlike Resolved, which copies bits. A variable holding 3.7
        // and 2.0 gives 3, 2, 0, 0, as the components it lacks start at zero.
        for (int i = 0; i < 4; ++i)
            a->Value.ints[i] = int(f[i]);
    }
    // The ints are passed as null when the command has no second argument.
    in->ClearUnorderedAccessView(Text(c, 0), a ? a->Value.ints : nullptr);
}
} // namespace Graphics
} // namespace Vyx
