/*
 * Runs a list of script commands against an interpreter and keeps what belongs to that list: the
 * handler table, the parameter connections and the standard inputs and outputs. Control enters
 * through Run or Render, which follows the command records from offset to offset and uses each
 * record's ID to pick a function from mHandlers. The commands share state through the interpreter,
 * which holds the skip flag, the If depth and the error record. Render pushes the fragment on the
 * interpreter before the first command, and EndRun pops it on the way out. Connections hold names
 * only, so adding one moves no value.
 */
#include "script/fragments/ScriptFragment.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/ScriptDebugHook.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::UString;

ScriptFragment::ScriptFragment(CreationType creation) : AScriptProcFragment(creation)
{
    // The handler array has no initializer in the class, so its entries are indeterminate until
    // this call, and Render decides by a null test whether a command has a handler.
    FillHandlers();
}

// The handler table is taken from the source instead of being filled afresh, so both fragments
// dispatch alike.
ScriptFragment::ScriptFragment(const ScriptFragment& other)
    : AScriptProcFragment(other), mCommands(other.mCommands)
{
    CopyConnections(other);
    for (int i = 0; i < kHandlerCount; ++i)
        mHandlers[i] = other.mHandlers[i];
}

ScriptFragment& ScriptFragment::operator=(const ScriptFragment& other)
{
    // This test is needed because CopyConnections clears this object's lists before it reads the
    // other's; assigning a fragment to itself would otherwise lose its connections.
    if (this == &other)
        return *this;
    AScriptProcFragment::operator=(other);
    CopyConnections(other);
    mCommands = other.mCommands;
    for (int i = 0; i < kHandlerCount; ++i)
        mHandlers[i] = other.mHandlers[i];
    mLocals = other.mLocals;
    return *this;
}

ScriptFragment::~ScriptFragment() = default;

void ScriptFragment::CopyConnections(const ScriptFragment& other)
{
    mEffectConnections.Clear();
    mRendererConnections.Clear();
    for (int i = 0; i < other.mEffectConnections.Count(); ++i)
        mEffectConnections.Add(other.mEffectConnections[i]);
    for (int i = 0; i < other.mRendererConnections.Count(); ++i)
        mRendererConnections.Add(other.mRendererConnections[i]);
}

bool ScriptFragment::RemoveCommand(const wchar* name)
{
    return name ? mCommands.RemoveCommand(Objects::Intern(name)) : false;
}

namespace
{
ScriptFragment::ParameterConnection Connection(const wchar* name, const wchar* parameter, const wchar* target)
{
    ScriptFragment::ParameterConnection c;
    c.name = Objects::Intern(name);
    c.parameter = parameter ? Objects::Intern(parameter) : c.name;
    c.target = Objects::Intern(target);
    return c;
}

// Dereferences the input without a test, so callers have to rule out null first.
ScriptFragment::ParameterConnection Connection(Devices::InParameter* input, const wchar* parameter,
                                               const wchar* target)
{
    ScriptFragment::ParameterConnection c;
    c.name = input->Name();
    c.parameter = parameter ? Objects::Intern(parameter) : input->Name();
    c.target = Objects::Intern(target);
    return c;
}
} // namespace

void ScriptFragment::AddEffectInstanceParameter(const wchar* name, const wchar* parameter,
                                                const wchar* effect)
{
    // A null name is ignored. This overload does not look at the fragment's inputs, so the named
    // input need not exist yet.
    if (name)
        mEffectConnections.Add(Connection(name, parameter, effect));
}

void ScriptFragment::AddRenderParameter(const wchar* name, const wchar* parameter, const wchar* renderer)
{
    if (name)
        mRendererConnections.Add(Connection(name, parameter, renderer));
}

void ScriptFragment::AddEffectInstanceParameter(Devices::InParameter* input, const wchar* parameter,
                                                const wchar* effect)
{
    // Joining the input set comes first and decides the rest: if the set does not take the input,
    // its parent stays as it was and no connection is recorded.
    if (!input || !Inputs().Add(input))
        return;
    input->Parent(this);
    mEffectConnections.Add(Connection(input, parameter, effect));
}

void ScriptFragment::AddRenderParameter(Devices::InParameter* input, const wchar* parameter,
                                        const wchar* renderer)
{
    if (!input || !Inputs().Add(input))
        return;
    input->Parent(this);
    mRendererConnections.Add(Connection(input, parameter, renderer));
}

void ScriptFragment::AddStdPipelineParameters()
{
    const struct
    {
        const wchar* name;
        int type;
    } inputs[] = {
        {u"world", AParameter::eWorld},
        {u"camera", AParameter::eCamera},
        {u"drawAgents", AParameter::eString},
        {u"imposterEffect", AParameter::eEffectInstance},
        {u"imposterMesh", AParameter::eSimpleMesh},
        {u"DrawImposterForCell", AParameter::eBool},
        {u"multiThreaded", AParameter::eBool},
        {u"occurrencePath", AParameter::eBool},
    };
    for (const auto& i : inputs)
    {
        Objects::AutoPtr<Devices::InParameter> p =
            new Devices::InParameter(this, Objects::Intern(i.name), i.type);
        if (p)
            Inputs().Add(p.Get());
    }
}

void ScriptFragment::AddStdTargetParameters()
{
    const struct
    {
        UString* name;
        int type;
    } inputs[] = {
        {ScriptNames::Final(), AParameter::eTarget},
        {ScriptNames::FinalDesc(), AParameter::eTarget},
        {ScriptNames::Viewport(), AParameter::eFloat4},
    };
    for (const auto& i : inputs)
    {
        Objects::AutoPtr<Devices::InParameter> p = new Devices::InParameter(this, i.name, i.type);
        if (p)
            Inputs().Add(p.Get());
    }
    Objects::AutoPtr<Devices::OutParameter> out =
        new Devices::OutParameter(this, ScriptNames::Output(), AParameter::eTarget);
    if (out)
        Outputs().Add(out.Get());
}

bool ScriptFragment::Run(void* context)
{
    // The cast checks nothing, so the pointer must come from a ScriptInterpreter; null is answered
    // with false by Render.
    return Render(static_cast<ScriptInterpreter*>(context));
}

void ScriptFragment::EndRun(ScriptInterpreter* interpreter)
{
    // An If left open would otherwise keep skipping whatever runs next on
    // the interpreter, frame end included.
    if (interpreter->mIfDepth != 0)
        interpreter->ResetIgnoreFlag();
    // Undoes the push in Render, so it may run only after that push, and once for each.
    interpreter->PopCurrentFragment();
    Devices::IScriptDebugHook::CallEndFragment(this, interpreter);
}

bool ScriptFragment::Render(ScriptInterpreter* interpreter)
{
    if (!interpreter)
        return false;
    Devices::IScriptDebugHook::CallStartProcedureForScriptFragment(this, interpreter);
    Devices::ADrawContext* context = interpreter->DrawContext();
    // The fragment is not pushed yet at this point, so only the debug hook's start call is matched
    // here; EndRun would pop an entry this run did not add.
    if (context && context->GetIsAborted())
    {
        Devices::IScriptDebugHook::CallEndFragment(this, interpreter);
        return false;
    }

    bool result = true;
    interpreter->PushCurrentFragment(this);
    // The interpreter may still carry values from an earlier run, so skipping and If nesting start
    // afresh here.
    interpreter->mSkip = false;
    interpreter->mStateSetterCommitted = false;
    interpreter->mIfDepth = 0;
    interpreter->mSkipStartDepth = -1;

    int counter = 0;
    for (int offset = mCommands.FirstCommandOffset(); offset >= 0;)
    {
        SScriptCommand* command = mCommands.GetCommandByOffset(offset);
        // The next offset is read before the command runs. The walk is strictly forward: If and
        // Else do not jump, and commands in a skipped branch still reach their handlers. A
        // negative offset ends the list, so an empty list returns true.
        offset = command->NextCommandOffset();
        const int id = command->InternalID();
        if (id < 0)
        {
            EndRun(interpreter);
            return false;
        }
        // Cleared for each command, so a flag found set after the handler belongs to this command.
        interpreter->mError.mErrorFlag = false;
        Devices::IScriptDebugHook::CallRunCommand(this, interpreter, counter, interpreter->mSkip);
        // An abort during the run does not end the loop. Abortable commands are passed over while
        // the others still run, and the result is false.
        if (context && context->GetIsAborted())
        {
            result = false;
            if (ScriptCommandTable::IsAbortable(id))
                continue;
        }
        // An ID beyond the table or without a handler counts as done, not as an error.
        if (id < kHandlerCount && mHandlers[id])
            mHandlers[id](command, interpreter);
        // The location is the zero-based counter and the command's text, so a failure in the very
        // first command starts with "0:". The remaining commands do not run.
        if (interpreter->mError.mErrorFlag)
        {
            wchar location[512];
            const Objects::KString text = command->ToString();
            OS::swprintf_s(location, u"%d:%s", counter, text.TextData());
            interpreter->mError.mLocation = location;
            interpreter->mError.mFragmentName = Name();
            EndRun(interpreter);
            return false;
        }
        ++counter;
    }
    EndRun(interpreter);
    return result;
}
} // namespace Graphics
} // namespace Vyx
