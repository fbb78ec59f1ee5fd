/*
 * Registers the standard scene effects at start-up: ten script fragments, two graphs wired from
 * copies of them, and the callback that computes filter weights. CreateStdScriptFragments runs the
 * steps in a fixed order, because the graphs copy registered prototypes by name and must find them
 * complete with their default values. Each step returns false at its first failure, which skips
 * the steps after it, while whatever was registered before stays in the class factory. The shared
 * state is that factory, and names are the only link between the steps.
 */
#include "script/standard/StdScriptFragments.h"

#include <initializer_list>
#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/standard/ComputeFilterCoeffs.h"
#include "script/standard/ScriptFragmentBuilder.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

namespace
{
using ScriptFragmentBuilder::Copy;
using ScriptFragmentBuilder::In;
using ScriptFragmentBuilder::Out;

constexpr int kTarget = AParameter::eTarget;
constexpr int kWorld = AParameter::eWorld;
constexpr int kCamera = AParameter::eCamera;
constexpr int kString = AParameter::eString;
constexpr int kFloat = AParameter::eFloat;

// Every standard fragment has a single output, so index 0 is the one to wire from.
OutParameter* Out0(AFragment* f)
{
    return Out(f, 0);
}

bool Build(const wchar* name, const wchar* description, int type,
           std::initializer_list<ScriptFragmentBuilder::Port> inputs,
           std::initializer_list<ScriptFragmentBuilder::Command> commands)
{
    // The pointer is only tested: later steps find the fragment again by its name in the factory.
    return ScriptFragmentBuilder::Script(name, description, type, inputs, commands) != nullptr;
}

bool RegisterGraph(const wchar* name, AFragment* last)
{
    // Both graphs carry the same keyword and differ in name.
    return ScriptFragmentBuilder::Graph(name, last, u"SceneDraw");
}

// Registers the fragments one after another, joined by && so that the first failure stops the
// rest. The full-screen effects follow one pattern: choose the effect, bind the inputs as
// textures, acquire and set a target, render "Quad", unbind the textures, publish the target as
// "@output" and restore the override effect. The passes over the world set the script pipe
// renderer and a camera before "Render". Port names here are also used by SetTwoPassFilterDefaults
// and BuildGraphs, so renaming one means changing it there as well.
bool BuildScripts()
{
    // An unbinding SetTexture gives its value and texture as empty texts.
    const wchar* const none = u"";
    // Some orders matter below. BloomBright blurs in two passes, from bloomBright to localBloom
    // with passScale "1,0" and back with "0,1", so no pass reads the target it writes.
    // TwoPassFilter must call ComputeFilterCoeffs before it reads "@filterCoeffs", because the
    // call creates that variable. DebugComposite draws "main" over the full viewport first, then
    // lays buf0 to buf4 on top as tiles of size 0.2 at offsets 0.0, 0.2, 0.4, 0.6 and 0.8, each
    // inside an "If" on its input; it ends by setting the full viewport again, so later drawing is
    // not confined to the last tile.
    return Build(u"DownSample", u"down sample scene effect", ScriptFragment::kProceduralFragmentType,
                 {{u"input", kTarget}},
                 {
                     {u"SetEffect", u"downsample.fx"},
                     {u"SetTexture", u"downsample.fx", u"input", u"PointClamp", u"@input"},
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"AcquireTarget", u"localDS", u"@input", u"@input", u"0.5, 0.5"},
                     {u"SetTarget", u"0", u"localDS"},
                     {u"Clear", u"0,0,0,0", u"1.0", u"0"},
                     {u"Render", u"Quad"},
                     {u"SetTexture", u"downsample.fx", u"input", none, none},
                     {u"SetParameter", u"@output", u"localDS"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"BloomBright", u"compute bloom for the bright areas, a scene effect",
                 ScriptFragment::kScriptFragmentType, {{u"input", kTarget}},
                 {
                     {u"SetEffect", u"brightPass.fx"},
                     {u"SetTexture", u"brightPass.fx", u"input", u"PointClamp", u"@input"},
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"AcquireTarget", u"bloomBright", u"@input", u"@input", u"1,1"},
                     {u"SetTarget", u"0", u"bloomBright"},
                     {u"Clear", u"0,0,0,0"},
                     {u"Render", u"Quad"},
                     {u"AcquireTarget", u"localBloom", u"@input", u"@input", u"1,1"},
                     {u"SetTarget", u"0", u"localBloom"},
                     {u"SetEffect", u"gaussianBlur.fx"},
                     {u"SetTexture", u"gaussianBlur.fx", u"input", u"PointClamp", u"bloomBright"},
                     {u"SetEffectParameter", u"passScale", u"1,0"},
                     {u"SetEffectParameter", u"width", u"25.0"},
                     {u"Render", u"Quad"},
                     {u"SetTarget", u"0", u"bloomBright"},
                     {u"SetTexture", u"gaussianBlur.fx", u"input", u"PointClamp", u"localBloom"},
                     {u"SetEffectParameter", u"passScale", u"0,1"},
                     {u"Render", u"Quad"},
                     {u"SetTexture", u"gaussianBlur.fx", u"input", none, none},
                     {u"SetParameter", u"@output", u"bloomBright"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"TwoPassFilter", u"compute a two pass filter of the scene, a scene effect",
                 ScriptFragment::kProceduralFragmentType,
                 {{u"input", kTarget}, {u"filter", kString}, {u"width", kFloat}},
                 {
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"AcquireTarget", u"localH", u"@input", u"@input", u"1,1"},
                     {u"SetTarget", u"0", u"localH"},
                     {u"SetEffect", u"filter.fx"},
                     {u"SetTexture", u"filter.fx", u"input", u"PointClamp", u"@input"},
                     {u"Call", u"ComputeFilterCoeffs", u"@filter", u"@width", u"filterCoeffs"},
                     {u"SetEffectParameter", u"filterCoeffs", u"@filterCoeffs"},
                     {u"SetEffectParameter", u"passScale", u"1,0"},
                     {u"Render", u"Quad"},
                     {u"AcquireTarget", u"filtered", u"@input", u"@input", u"1,1"},
                     {u"SetTarget", u"0", u"filtered"},
                     {u"SetTexture", u"filter.fx", u"input", u"PointClamp", u"localH"},
                     {u"SetEffectParameter", u"passScale", u"0,1"},
                     {u"Render", u"Quad"},
                     {u"SetTexture", u"filter.fx", u"input", none, none},
                     {u"SetParameter", u"@output", u"filtered"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"ZPass", u"do a z only render pass of all world objects",
                 ScriptFragment::kScriptFragmentType,
                 {{u"world", kWorld}, {u"camera", kCamera}, {u"refTarget", kTarget}},
                 {
                     {u"Nop"},
                     {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                     {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                     {u"AcquireTarget", u"zPass", u"EFORMAT_R32_FLOAT", u"@refTarget", u"1,1"},
                     {u"SetTarget", u"0", u"zPass"},
                     {u"SetCamera", u"@camera"},
                     {u"Clear", u"0,0,0,0", u"1.0", u"0"},
                     {u"SetEffect", u"zPass.fx"},
                     {u"Render", u"@world"},
                     {u"SetParameter", u"@output", u"zPass"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"BeautyToMainPass", u"do a full render pass of all world objects to given target",
                 ScriptFragment::kScriptFragmentType,
                 {{u"world", kWorld}, {u"skybox", kWorld}, {u"camera", kCamera}, {u"final", kTarget}},
                 {
                     {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                     {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                     {u"SetTarget", u"0", u"@final"},
                     {u"SetCamera", u"@camera"},
                     {u"Clear", u"1.0,0.9,0.8,0.0", u"1.0", u"0"},
                     {u"RestoreOverrideEffect"},
                     {u"If", u"@skybox"},
                     {u"Render", u"@skybox"},
                     {u"EndIf"},
                     {u"Render", u"@world"},
                     {u"SetParameter", u"@output", u"@final"},
                 }) &&
           Build(u"GoochToMainPass", u"do a gooch render pass of all world objects to given target",
                 ScriptFragment::kScriptFragmentType,
                 {{u"world", kWorld}, {u"skybox", kWorld}, {u"camera", kCamera}, {u"final", kTarget}},
                 {
                     {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                     {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                     {u"SetTarget", u"0", u"@final"},
                     {u"SetCamera", u"@camera"},
                     {u"Clear", u"1.0,0.9,0.8,0.0", u"1.0", u"0"},
                     {u"SetEffect", u"..\\..\\..\\shaders\\direct3d9\\gooch.fx"},
                     {u"If", u"@skybox"},
                     {u"Render", u"@skybox"},
                     {u"EndIf"},
                     {u"Render", u"@world"},
                     {u"SetParameter", u"@output", u"@final"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"BeautyPass", u"do a full render pass of all world objects",
                 ScriptFragment::kScriptFragmentType,
                 {{u"world", kWorld}, {u"skybox", kWorld}, {u"camera", kCamera}, {u"final", kTarget}},
                 {
                     {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                     {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                     {u"AcquireTarget", u"beauty", u"@final", u"@final", u"1,1"},
                     {u"SetTarget", u"0", u"beauty"},
                     {u"SetCamera", u"@camera"},
                     {u"Clear", u"1.0,0.9,0.8,0.0", u"1.0", u"0"},
                     {u"If", u"@skybox"},
                     {u"Render", u"@skybox"},
                     {u"EndIf"},
                     {u"Render", u"@world"},
                     {u"SetParameter", u"@output", u"beauty"},
                 }) &&
           Build(u"ApplyDOF", u"dof scene effect", ScriptFragment::kScriptFragmentType,
                 {{u"sharpScene", kTarget},
                  {u"blurredScene", kTarget},
                  {u"sceneZ", kTarget},
                  {u"centerOfFocus", kFloat},
                  {u"depthOfFocus", kFloat}},
                 {
                     {u"SetEffect", u"applyDof.fx"},
                     {u"SetTexture", u"applyDof.fx", u"sceneZ", u"PointClamp", u"@sceneZ"},
                     {u"SetTexture", u"applyDof.fx", u"sharpScene", u"PointClamp", u"@sharpScene"},
                     {u"SetTexture", u"applyDof.fx", u"blurredScene", u"PointClamp", u"@blurredScene"},
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"AcquireTarget", u"dofScene", u"@sharpScene", u"@sharpScene", u"1,1"},
                     {u"SetTarget", u"0", u"dofScene"},
                     {u"Render", u"Quad"},
                     {u"SetTexture", u"applyDof.fx", u"sceneZ", none, none},
                     {u"SetTexture", u"applyDof.fx", u"sharpScene", none, none},
                     {u"SetTexture", u"applyDof.fx", u"blurredScene", none, none},
                     {u"SetParameter", u"@output", u"dofScene"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"CompositeOver", u"composite A Over B", ScriptFragment::kScriptFragmentType,
                 {{u"A", kTarget}, {u"B", kTarget}},
                 {
                     {u"SetEffect", u"over.fx"},
                     {u"SetTexture", u"over.fx", u"A", u"PointClamp", u"@A"},
                     {u"SetTexture", u"over.fx", u"B", u"PointClamp", u"@B"},
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"AcquireTarget", u"scene", u"@A", u"@A", u"1,1"},
                     {u"SetTarget", u"0", u"scene"},
                     {u"Render", u"Quad"},
                     {u"SetTexture", u"over.fx", u"A", none, none},
                     {u"SetTexture", u"over.fx", u"B", none, none},
                     {u"SetParameter", u"@output", u"scene"},
                     {u"RestoreOverrideEffect"},
                 }) &&
           Build(u"DebugComposite", u"multi-buffer composite", ScriptFragment::kScriptFragmentType,
                 {{u"main", kTarget},
                  {u"buf0", kTarget},
                  {u"buf1", kTarget},
                  {u"buf2", kTarget},
                  {u"buf3", kTarget},
                  {u"buf4", kTarget},
                  {u"final", kTarget}},
                 {
                     {u"SetViewport", u"0.0,0.0,1.0,1.0"},
                     {u"SetEffect", u"copy.fx"},
                     {u"SetState", u"RenderState", u"FillNoZNoBlendNoCull"},
                     {u"SetTarget", u"0", u"@final"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@main"},
                     {u"Render", u"Quad"},
                     {u"If", u"@buf0"},
                     {u"SetViewport", u"0.0,0.0,0.2,0.2"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@buf0"},
                     {u"Render", u"Quad"},
                     {u"EndIf"},
                     {u"If", u"@buf1"},
                     {u"SetViewport", u"0.0,0.2,0.2,0.2"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@buf1"},
                     {u"Render", u"Quad"},
                     {u"EndIf"},
                     {u"If", u"@buf2"},
                     {u"SetViewport", u"0.0,0.4,0.2,0.2"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@buf2"},
                     {u"Render", u"Quad"},
                     {u"EndIf"},
                     {u"If", u"@buf3"},
                     {u"SetViewport", u"0.0,0.6,0.2,0.2"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@buf3"},
                     {u"Render", u"Quad"},
                     {u"EndIf"},
                     {u"If", u"@buf4"},
                     {u"SetViewport", u"0.0,0.8,0.2,0.2"},
                     {u"SetTexture", u"copy.fx", u"input", u"PointClamp", u"@buf4"},
                     {u"Render", u"Quad"},
                     {u"EndIf"},
                     {u"SetTexture", u"copy.fx", u"input", none, none},
                     {u"SetParameter", u"@output", u"@final"},
                     {u"SetViewport", u"0.0,0.0,1.0,1.0"},
                     {u"RestoreOverrideEffect"},
                 });
}

// Gives the filter and width inputs of TwoPassFilter values to work with, since BuildGraphs wires
// only its "input" port. Must run after BuildScripts, which registers the prototype, and returns
// false when the prototype or either port is not found.
bool SetTwoPassFilterDefaults()
{
    // Find gives access to the registered prototype itself. Copy would return a separate object,
    // and values set on that would not reach the copies made later for the graphs.
    const Objects::ClassFactoryEntry* entry =
        Objects::ObjModel::Factory()->Find(Objects::Intern(u"TwoPassFilter"));
    auto* filter = entry ? dynamic_cast<AFragment*>(entry->prototype) : nullptr;
    if (!filter)
        return false;
    AParameter* name = filter->Input(Objects::Intern(u"filter"));
    AParameter* width = filter->Input(Objects::Intern(u"width"));
    if (!name || !width)
        return false;
    name->AsString(u"gaussianFilter");
    // With width 8 the callback uses radius 4 and a sigma of about 1.33, so each of the two passes
    // weighs nine texels.
    width->AsFloat(8.0f);
    // ComputeFilterCoeffs rejects a number variable that is not set, so the width is explicitly
    // marked as set.
    width->MarkSet();
    return true;
}

// Builds "BloomOverDOF", the whole effect chain, and "BeautyOnly", a plain render shown through
// the same final composite. Each graph gets its own fragment copies, so wiring one leaves the
// prototypes and the other graph alone. The world, camera, skybox, refTarget, final and focus
// inputs are left unconnected here.
bool BuildGraphs()
{
    // These values index both the names and the copies, so their order must match the names array
    // entry by entry. A new fragment goes before eCount and at the same position in names; without
    // its name there, the array would hold a null pointer that is passed to Copy.
    enum
    {
        eZ,
        eBeauty,
        eDown,
        eFilter,
        eBloom,
        eDof,
        eOver,
        eDebug,
        eCount
    };
    const wchar* const names[eCount] = {u"ZPass",       u"BeautyPass", u"DownSample",    u"TwoPassFilter",
                                        u"BloomBright", u"ApplyDOF",   u"CompositeOver", u"DebugComposite"};
    // The holders keep the copies alive during the wiring and release them on every early return.
    Objects::AutoPtr<AFragment> n[eCount];
    for (int i = 0; i < eCount; ++i)
        if (!(n[i] = Copy(names[i])))
            return false;
    // A wire runs from output 0 of one fragment to a named input of another; the input text must
    // equal the port name given in BuildScripts, or In finds no port.
    struct Wire
    {
        int from;
        int to;
        const wchar* input;
    };
    // One output may feed several inputs: the beauty image goes to the filter, the depth of field,
    // the down sampling and the debug view. DownSample asks for a target at scale "0.5, 0.5" and
    // BloomBright follows it at "1,1", so bloom works on the reduced image. CompositeOver takes
    // bloom as A and the depth of field result as B. The debug view then shows the composite as
    // "main" with beauty, filter, bloom and depth of field in tiles 0 to 3; buf4 stays
    // unconnected.
    const Wire wires[] = {
        {eBeauty, eFilter, u"input"},   {eZ, eDof, u"sceneZ"},
        {eBeauty, eDof, u"sharpScene"}, {eFilter, eDof, u"blurredScene"},
        {eBeauty, eDown, u"input"},     {eDown, eBloom, u"input"},
        {eBloom, eOver, u"A"},          {eDof, eOver, u"B"},
        {eOver, eDebug, u"main"},       {eBeauty, eDebug, u"buf0"},
        {eFilter, eDebug, u"buf1"},     {eBloom, eDebug, u"buf2"},
        {eDof, eDebug, u"buf3"},
    };
    for (const Wire& w : wires)
        if (!FragmentGraph::Connect(Out0(n[w.from].Get()), In(n[w.to].Get(), w.input)))
            return false;
    // The last fragment is enough to register everything: the other seven lead into
    // DebugComposite, ZPass by way of ApplyDOF and DownSample by way of BloomBright.
    if (!RegisterGraph(u"BloomOverDOF", n[eDebug].Get()))
        return false;

    // Fresh copies are needed, as those above are already wired into the first graph.
    Objects::AutoPtr<AFragment> beauty = Copy(u"BeautyPass");
    Objects::AutoPtr<AFragment> debug = Copy(u"DebugComposite");
    // Both copies are tested before they are wired. Only "main" is connected, so none of the five
    // tile inputs has a source in this graph.
    return beauty && debug && FragmentGraph::Connect(Out0(beauty.Get()), In(debug.Get(), u"main")) &&
           RegisterGraph(u"BeautyOnly", debug.Get());
}
// The callback TwoPassFilter calls for its weights; a host's own callback of
// that name is kept.
bool RegisterFilterCallback()
{
    static Objects::UString* const name = Objects::Intern(u"ComputeFilterCoeffs");
    if (Objects::ObjModel::Factory()->Contains(name))
        return true;
    // The callback is registered under the plain name that TwoPassFilter writes in its "Call"
    // command, which differs from the class identity "Vyx.Gfx.ComputeFilterCoeffs". Changing
    // either text alone would break the lookup by name.
    Objects::AutoPtr<ComputeFilterCoeffs> callback = new (std::nothrow) ComputeFilterCoeffs();
    return callback && Objects::ObjModel::Factory()->AddObject(name, callback.Get());
}
} // namespace

// Safe to call repeatedly in the sense that a second call finds the first script and returns.
// Nothing is returned to the caller: a failed step shows only as an error report.
void CreateStdScriptFragments()
{
    // DownSample is the first fragment BuildScripts registers, so its presence tells that a build
    // has begun. It must stay first in that chain, or be replaced here by whichever name takes its
    // place.
    static Objects::UString* const sentinel = Objects::Intern(u"DownSample");
    if (Objects::ObjModel::Factory()->Contains(sentinel))
        return;
    // The filter defaults go on the prototype before the graphs copy it.
    if (!BuildScripts() || !SetTwoPassFilterDefaults() || !BuildGraphs() || !RegisterFilterCallback())
        Devices::Sys::Error(u"The standard script fragments could not all be built.",
                            u"CreateStdScriptFragments");
}
} // namespace Graphics
} // namespace Vyx
