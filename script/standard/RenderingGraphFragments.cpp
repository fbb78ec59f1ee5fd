/*
 * Describes two script fragments as data, ports plus a command list, and leaves the building to
 * ScriptFragmentBuilder::MakeScript. Both work on a target given to them and pass that same target
 * on, so one can follow the other. Neither function registers its fragment: the caller gets a new
 * object that holds no reference yet, or null when building failed.
 */
#include "script/standard/RenderingGraphFragments.h"

#include "platform/devices/Parameter.h"
#include "script/fragments/ScriptFragment.h"
#include "script/standard/ScriptFragmentBuilder.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

Objects::IClone* MakeClearFragment()
{
    // Commands refer to ports by "@" and the port name, so the two lists must change together.
    // "output" is absent from the ports because MakeScript adds it.
    return ScriptFragmentBuilder::MakeScript(u"VE_ClearFragment", u"clear the final target",
                                             ScriptFragment::kScriptFragmentType,
                                             {{u"final", AParameter::eTarget},
                                              {u"clearColor", AParameter::eFloat4},
                                              {u"clearFlag", AParameter::eInt}},
                                             {
                                                 {u"SetTarget", u"0", u"@final"},
                                                 {u"Clear", u"@clearColor", u"1.0", u"0", u"@clearFlag"},
                                                 {u"SetParameter", u"@output", u"@final"},
                                             });
}

Objects::IClone* MakeDraw3DFragment()
{
    // There is no Clear among the commands, so the world is drawn over what the target already
    // holds.
    return ScriptFragmentBuilder::MakeScript(u"VE_Draw3DFragment", u"draw the world into the final target",
                                             ScriptFragment::kScriptFragmentType,
                                             {{u"final", AParameter::eTarget},
                                              {u"world", AParameter::eWorld},
                                              {u"camera", AParameter::eCamera}},
                                             {
                                                 {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                                                 {u"SetTarget", u"0", u"@final"},
                                                 {u"SetCamera", u"@camera"},
                                                 {u"Render", u"@world"},
                                                 {u"SetParameter", u"@output", u"@final"},
                                             });
}
} // namespace Graphics
} // namespace Vyx
