/*
 * Provides fixed names as interned strings, one accessor per name, all generated by a single
 * macro. An accessor interns its text on the first call and hands back that same pointer on later
 * calls.
 */
#include "script/interpreter/ScriptNames.h"

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// The static lives inside the function, so a text is interned when its accessor is first called,
// not when the module loads.
#define VYX_SCRIPT_NAME(function, text)                                                                      \
    Objects::UString* ScriptNames::function()                                                                \
    {                                                                                                        \
        static Objects::UString* const name = Objects::Intern(text);                                         \
        return name;                                                                                         \
    }

// Function name and text are independent: LODStrategyGlobal gives "::gLODStrategy", while
// LODStrategy gives "LOD Strategy" with a space. Each function must also be declared in
// ScriptNames.
VYX_SCRIPT_NAME(Final, u"final")
VYX_SCRIPT_NAME(FinalDesc, u"finalDesc")
VYX_SCRIPT_NAME(World, u"world")
VYX_SCRIPT_NAME(Camera, u"camera")
VYX_SCRIPT_NAME(Viewport, u"viewport")
VYX_SCRIPT_NAME(Output, u"output")
VYX_SCRIPT_NAME(StdDrawAgents, u"::StdDrawAgents")
VYX_SCRIPT_NAME(CurrentDepthStencil, u"::currentDepthStencil")
VYX_SCRIPT_NAME(LODStrategyGlobal, u"::gLODStrategy")
VYX_SCRIPT_NAME(LODStrategy, u"LOD Strategy")
VYX_SCRIPT_NAME(MultiThreaded, u"MultiThreaded")
VYX_SCRIPT_NAME(True, u"true")
VYX_SCRIPT_NAME(StringType, u"string")
VYX_SCRIPT_NAME(Null, u"NULL")

#undef VYX_SCRIPT_NAME
} // namespace Graphics
} // namespace Vyx
