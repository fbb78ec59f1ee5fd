/*
 * Keeps one process-wide hook in an atomic pointer and forwards script events to it, doing nothing
 * while it is null.
 */
#include "platform/devices/effects/ScriptDebugHook.h"

namespace Vyx::Devices
{

std::atomic<IScriptDebugHook*> IScriptDebugHook::msHook{nullptr};

IScriptDebugHook* IScriptDebugHook::Install(IScriptDebugHook* hook)
{
    // Swapping and reading the old hook are one step, so two installers cannot both receive the
    // same previous hook.
    return msHook.exchange(hook);
}

IScriptDebugHook* IScriptDebugHook::Installed()
{
    return msHook.load(std::memory_order_acquire);
}

void IScriptDebugHook::CallStartProcedureForScriptFragment(AFragment* fragment, void* interpreter)
{
    // Loaded once, so the test and the call use the same pointer.
    if (IScriptDebugHook* hook = Installed())
        hook->StartProcedure(fragment, interpreter);
}

void IScriptDebugHook::CallRunCommand(AFragment* fragment, void* interpreter, int index, bool skipping)
{
    if (IScriptDebugHook* hook = Installed())
        hook->RunCommand(fragment, interpreter, index, skipping);
}

void IScriptDebugHook::CallEndFragment(AFragment* fragment, void* interpreter)
{
    if (IScriptDebugHook* hook = Installed())
        hook->EndFragment(fragment, interpreter);
}

} // namespace Vyx::Devices
