#pragma once

#include <atomic>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class AFragment;

// Told by the script run loop what it runs, for debuggers (events around
// script execution). One hook may be installed for the process; the calls
// come from the thread that runs the script.
class VYX_DEVICES_API IScriptDebugHook
{
public:
    virtual ~IScriptDebugHook() = default;
    virtual void StartFragment(AFragment* fragment, void* interpreter) = 0;
    virtual void StartProcedure(AFragment* fragment, void* interpreter) = 0;
    // Before command `index` of a script fragment; `skipping` while an If
    // branch is skipped.
    virtual void RunCommand(AFragment* fragment, void* interpreter, int index, bool skipping) = 0;
    virtual void EndFragment(AFragment* fragment, void* interpreter) = 0;

    // Installs a hook (null removes it) and answers the previous one. The
    // hook stays the installer's; it must outlive its installation.
    static IScriptDebugHook* Install(IScriptDebugHook* hook);
    static IScriptDebugHook* Installed();

    // Forward to the installed hook, if any.
    static void CallStartProcedureForScriptFragment(AFragment* fragment, void* interpreter);
    static void CallRunCommand(AFragment* fragment, void* interpreter, int index, bool skipping);
    // After a fragment whose procedure was started, however its run ended.
    static void CallEndFragment(AFragment* fragment, void* interpreter);

private:
    static std::atomic<IScriptDebugHook*> msHook;
};

} // namespace Vyx::Devices
