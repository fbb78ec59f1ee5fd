/*
 * Supplies the parameter names of the stages as functions that return interned strings. The macro
 * writes one inline function per name, each with a static pointer that is filled on the first call
 * and returned from then on. The functions are inline, so the header can be included in several
 * source files without clashing definitions.
 */
#pragma once

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// The interned parameter names of the stage tree, each interned once.
namespace StageNames
{
// The static is initialized when its function is first called, not at program start, so no order
// of start-up between source files has to be kept. From C++11 on, that first call is also
// thread-safe.
#define VYX_STAGE_NAME(Function, text)                                                                       \
    inline Objects::UString* Function()                                                                      \
    {                                                                                                        \
        static Objects::UString* const name = Objects::Intern(text);                                         \
        return name;                                                                                         \
    }
// The text is the key under which a parameter is declared and found; the function name is only its
// handle in C++. The two can differ: LODStrategy() gives "LOD Strategy" with a space, while
// LODAgent() gives "LODAgent" without one.
VYX_STAGE_NAME(StageName, u"Stage Name")
VYX_STAGE_NAME(ListOfStages, u"List of Stages")
VYX_STAGE_NAME(ListOfAgentStrings, u"List of Agent Strings")
VYX_STAGE_NAME(ListOfAgents, u"List of Agents")
VYX_STAGE_NAME(LODStrategy, u"LOD Strategy")
VYX_STAGE_NAME(Viewport, u"Viewport")
VYX_STAGE_NAME(OverrideEffectInstance, u"Override Effect Instance")
VYX_STAGE_NAME(Camera, u"Camera")
VYX_STAGE_NAME(Lighting, u"Lighting")
VYX_STAGE_NAME(World, u"World")
VYX_STAGE_NAME(BackgroundColor, u"BackgroundColor")
VYX_STAGE_NAME(ClearColorBuffer, u"Clear Color Buffer")
VYX_STAGE_NAME(ClearDepthBuffer, u"Clear Depth Buffer")
VYX_STAGE_NAME(Target, u"Target")
VYX_STAGE_NAME(DepthStencil, u"DepthStencil")
VYX_STAGE_NAME(StateList, u"StateList")
VYX_STAGE_NAME(ImposterEffect, u"ImposterEffect")
VYX_STAGE_NAME(ImposterMesh, u"ImposterMesh")
VYX_STAGE_NAME(DrawImposterForCell, u"DrawImposterForCell")
VYX_STAGE_NAME(ExtraColorAndAlpha, u"Extra Color And Alpha")
VYX_STAGE_NAME(TransparencyList, u"Transparency List")
VYX_STAGE_NAME(TransparencyMethod, u"Transparency Method")
VYX_STAGE_NAME(LODAgent, u"LODAgent")
VYX_STAGE_NAME(ImposterAgent, u"ImposterAgent")
VYX_STAGE_NAME(TransparencyAgent, u"TransparencyAgent")
VYX_STAGE_NAME(Texture, u"Texture")
VYX_STAGE_NAME(ImageEffectInstance, u"Image Effect Instance")
VYX_STAGE_NAME(InputTexture, u"InputTexture")
#undef VYX_STAGE_NAME
} // namespace StageNames
} // namespace Graphics
} // namespace Vyx
