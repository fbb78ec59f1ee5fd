#pragma once

#include "foundation/Export.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Graphics
{
// The commands of the script language, in identifier order. The bracket
// entries mark the unabortable commands (2 to 37) and the abortable ones (40
// to 46), which a run skips once the draw context is aborted.
enum EScriptCommand : int
{
    eCommandNop = 0,
    eCommandUnabortableBegin = 1,
    eCommandBeginFrame = 2,
    eCommandEndFrame = 3,
    eCommandAcquireBuffer = 4,
    eCommandAcquireTarget = 5,
    eCommandAssignTarget = 6,
    eCommandReleaseGlobalTargets = 7,
    eCommandReleaseLocalTarget = 8,
    eCommandReleaseAll = 9,
    eCommandRestoreOverrideEffect = 10,
    eCommandIf = 11,
    eCommandIfNot = 12,
    eCommandElse = 13,
    eCommandEndIf = 14,
    eCommandSetState = 15,
    eCommandSetStateCommand = 16,
    eCommandDeclare = 17,
    eCommandSetTarget = 18,
    eCommandSetDepthStencil = 19,
    eCommandSetUnorderedAccessView = 20,
    eCommandSetCamera = 21,
    eCommandSetViewport = 22,
    eCommandSetScissorRect = 23,
    eCommandSetDrawMethod = 24,
    eCommandSetEffect = 25,
    eCommandSetFragmentEffect = 26,
    eCommandSetEffectParameter = 27,
    eCommandSetParameter = 28,
    eCommandSetTexture = 29,
    eCommandSetRenderer = 30,
    eCommandSetRenderParameter = 31,
    eCommandGetRenderParameter = 32,
    eCommandCall = 33,
    eCommandEvaluateParameter = 34,
    eCommandAddClippingPlane = 35,
    eCommandRestoreClippingPlane = 36,
    eCommandEnableSRGBWrite = 37,
    eCommandUnabortableEnd = 38,
    eCommandAbortableBegin = 39,
    eCommandClear = 40,
    eCommandClearRegion = 41,
    eCommandCopyDepthStencil = 42,
    eCommandCopyTarget = 43,
    eCommandRender = 44,
    eCommandGetCapability = 45,
    eCommandClearUnorderedAccessView = 46,
    eCommandAbortableEnd = 47,
};

// The command names and the argument names of each command (the XML
// attribute names), interned once on first use, thread-safely.
class VYX_GRAPHICS_API ScriptCommandTable
{
public:
    static constexpr int kCommandCount = 48;
    static constexpr int kMaxArguments = 6;

    // Interns the names (done by every other member on first use).
    static void InternNames();
    // The interned name of a command, or null for an identifier out of range.
    static Objects::UString* Name(int id);
    // The identifier of an interned name (case-sensitive), -1 for any other.
    static int IdOf(const Objects::UString* name);
    // The interned name of argument position `position` of a command, null
    // for a position the command does not have (or SetDrawMethod's one
    // argument, which has no attribute).
    static Objects::UString* ArgumentName(int id, int position);
    // The position of an argument name in a command, -1 when not one of its names.
    static int ArgumentPosition(int id, const Objects::UString* argumentName);
    // True for the commands the abort flag skips (40 to 46).
    static bool IsAbortable(int id) { return id > eCommandAbortableBegin && id < eCommandAbortableEnd; }
};
} // namespace Graphics
} // namespace Vyx
