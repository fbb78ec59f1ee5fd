// The harness's post-process objects, built in code: "NormalPassFinal" (the
// world's normals as colours), "EdgePostPassTest" (the edges of what the
// target shows) and the graph "Pastel1" (the world drawn, then turned to
// pastel colours).

#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/objects/model/AutoPtr.h"
#include "script/fragments/ScriptFragment.h"
#include "script/harness/FragTest.h"
#include "script/standard/ScriptFragmentBuilder.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using ScriptFragmentBuilder::Copy;
using ScriptFragmentBuilder::Script;

namespace
{
// Builds scripts from lists of commands and joins two of them into a graph. The two post passes
// share one builder and differ in their input, local target and effect. Scripts have to be built
// before the graph, because the graph is made from copies looked up by name. Success travels up as
// a bool, and the first failure stops the building that would follow.
constexpr int kTarget = AParameter::eTarget;
constexpr int kWorld = AParameter::eWorld;
constexpr int kCamera = AParameter::eCamera;
// This kind makes the interpreter's RenderFragment run the object through ScriptFragment::Render.
constexpr int kScript = ScriptFragment::kScriptFragmentType;

bool BuildNormalPass()
{
    // The commands run in list order, so the target is bound before Clear and the effect is set
    // before the world is rendered. An input is reached inside the script as its name behind an
    // "@".
    return Script(u"NormalPassFinal", u"the world's normals as colours, drawn into final", kScript,
                  {{u"world", kWorld}, {u"camera", kCamera}, {u"final", kTarget}},
                  {
                      {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                      {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                      {u"SetCamera", u"@camera"},
                      {u"SetTarget", u"0", u"@final"},
                      {u"Clear", u"0,0,0,0", u"1.0", u"0"},
                      {u"SetEffect", u"normalPass.fx"},
                      {u"Render", u"@world"},
                      {u"SetParameter", u"@output", u"@final"},
                      {u"RestoreOverrideEffect"},
                  }) != nullptr;
}

// A post pass over the target of input `input`: its picture copied into a
// local target of its size, then drawn back into it through `effect`.
bool BuildPostPass(const wchar* name, const wchar* description, const wchar* input, const wchar* at,
                   const wchar* effect)
{
    // For input "scene" this gives "@scene". The string has to stay alive until Script returns,
    // because the command list holds bare pointers into it.
    const std::u16string self = std::u16string(u"@") + input;
    // The picture is copied first because a target can't be read as a texture while it is being
    // drawn into. The first Quad fills the local target from the input, and the second reads that
    // copy and writes back over the input.
    return Script(name, description, kScript, {{input, kTarget}},
                  {
                      {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                      {u"AcquireTarget", at, self.c_str(), self.c_str(), u"1,1"},
                      {u"SetTarget", u"0", at},
                      {u"SetEffect", u"copy.fx"},
                      {u"SetTexture", u"copy.fx", u"input", u"PointClamp", self.c_str()},
                      {u"Render", u"Quad"},
                      {u"SetTexture", u"copy.fx", u"input", u"", u""},
                      {u"SetTarget", u"0", self.c_str()},
                      {u"SetEffect", effect},
                      {u"SetTexture", effect, u"input", u"PointClamp", at},
                      {u"Render", u"Quad"},
                      {u"SetTexture", effect, u"input", u"", u""},
                      {u"SetParameter", u"@output", self.c_str()},
                      {u"RestoreOverrideEffect"},
                  }) != nullptr;
}

bool BuildPastel()
{
    // The second script is built only when the first one succeeded. Unlike the normal pass, this
    // scene sets no effect of its own before it renders the world.
    if (!Script(u"PastelScene", u"the world drawn into final over a sky blue", kScript,
                {{u"world", kWorld}, {u"camera", kCamera}, {u"final", kTarget}},
                {
                    {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                    {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                    {u"SetCamera", u"@camera"},
                    {u"SetTarget", u"0", u"@final"},
                    {u"Clear", u"0.2,0.4,0.8,0", u"1.0", u"0"},
                    {u"Render", u"@world"},
                    {u"SetParameter", u"@output", u"@final"},
                }) ||
        !BuildPostPass(u"PastelPostPass", u"the scene in pastel colours", u"scene", u"pastelSource",
                       u"pastel.fx"))
        return false;
    Objects::AutoPtr<AFragment> scene = Copy(u"PastelScene");
    Objects::AutoPtr<AFragment> pastel = Copy(u"PastelPostPass");
    // Output 0 of the scene script feeds the "scene" input of the post pass, so the pastel effect
    // works on the target the world was just drawn into. The graph is built from the last node,
    // and a missing copy or a failed connection ends the chain before that.
    return scene && pastel &&
           Devices::FragmentGraph::Connect(ScriptFragmentBuilder::Out(scene.Get(), 0),
                                           ScriptFragmentBuilder::In(pastel.Get(), u"scene")) &&
           ScriptFragmentBuilder::Graph(u"Pastel1", pastel.Get(), u"SceneDraw");
}
} // namespace

bool BuildFragTestPasses()
{
    // A failure leaves what was built before it in place: if the edge pass fails, the normal pass
    // stays and the pastel graph is not tried.
    return BuildNormalPass() &&
           BuildPostPass(u"EdgePostPassTest", u"the edges of what final shows, dark on white", u"final",
                         u"edgeSource", u"edgeDetect.fx") &&
           BuildPastel();
}
} // namespace Graphics
} // namespace Vyx
