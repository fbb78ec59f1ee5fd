// The test fragments of the fragment harness, built in code.

#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/CombineStringsPF.h"
#include "script/fragments/InOutPF.h"
#include "script/fragments/ScriptFragment.h"
#include "script/harness/FragTest.h"
#include "script/standard/ScriptFragmentBuilder.h"
#include "script/standard/StdScriptFragments.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;
using ScriptFragmentBuilder::Copy;
using ScriptFragmentBuilder::In;
using ScriptFragmentBuilder::Out;
using ScriptFragmentBuilder::Script;

namespace
{
constexpr int kTarget = AParameter::eTarget;
constexpr int kWorld = AParameter::eWorld;
constexpr int kCamera = AParameter::eCamera;
constexpr int kString = AParameter::eString;
constexpr int kScript = ScriptFragment::kScriptFragmentType;

// The factory is dereferenced without a check, so the object model must have one before any
// builder here runs.
Objects::ClassFactory& Factory()
{
    return *Objects::ObjModel::Factory();
}

bool BuildPaper()
{
    // Each row is a command name followed by its arguments. The target arrives through the port
    // final, is bound as target 0, cleared and drawn on with a quad, and is handed on as the
    // output by the last row.
    if (!Script(u"PaperPass", u"Composite Image with paperBackground", kScript, {{u"final", kTarget}},
                {
                    {u"Nop"},
                    {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                    {u"SetTarget", u"0", u"@final"},
                    {u"SetViewport", u"0.0,0.0,1.0,1.0"},
                    {u"Clear", u"0,1,0,0", u"1.0", u"0"},
                    {u"Render", u"Quad"},
                    {u"SetParameter", u"@output", u"@final"},
                }))
        return false;
    // The graph is built on a copy of the fragment just made, so this step has to follow Script. A
    // null copy ends the build with false.
    Objects::AutoPtr<AFragment> paper = Copy(u"PaperPass");
    return paper && ScriptFragmentBuilder::Graph(u"PaperGraph", paper.Get(), u"SceneDraw");
}

// Builds two variants of one drawing: the opaque pass also collects transparent items in a list,
// which is then sorted by Z and drawn with blending. Draw3D_2 is not attempted when Draw3D_1
// fails.
bool BuildDraw3D()
{
    // Shared by both scripts. The array behind the list lives as long as this variable, so it is
    // still valid for the second call.
    const std::initializer_list<ScriptFragmentBuilder::Port> ports = {
        {u"world", kWorld}, {u"camera", kCamera}, {u"final", kTarget}};
    const wchar* const description = u"an opaque stage feeding a transparent stage";
    // The order of the rows matters: the list is declared and given to the renderer before the
    // world is rendered, because that render fills it, and it is sorted before it is drawn.
    // Draw3D_1 draws the list once; Draw3D_2 names its renderer in a declaration and draws the
    // list twice, under CullCW and then CullCCW.
    return Script(
               u"Draw3D_1", description, kScript, ports,
               {
                   {u"Declare", u"transparencyList", u"TraversalStateList"},
                   {u"SetRenderer", u"ScriptPipeRenderer", u"::StdOpaqueAgents"},
                   {u"SetRenderParameter", u"ScriptPipeRenderer", u"TransparencyList", u"transparencyList"},
                   {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                   {u"SetCamera", u"@camera"},
                   {u"SetTarget", u"0", u"@final"},
                   {u"Clear", u"1.0,1.0,1.0,0.0", u"1.0", u"0"},
                   {u"Render", u"@world"},
                   {u"Call", u"SortRenderListByZ", u"transparencyList"},
                   {u"SetState", u"RenderState", u"FillZBlendOverCullCCW"},
                   {u"Render", u"transparencyList"},
                   {u"SetParameter", u"@output", u"@final"},
               }) &&
           Script(u"Draw3D_2", description, kScript, ports,
                  {
                      {u"Declare", u"transparencyList", u"TraversalStateList"},
                      {u"Declare", u"opaqueRenderer", u"ScriptPipeRenderer", u"::StdOpaqueAgents"},
                      {u"SetRenderer", u"opaqueRenderer"},
                      {u"SetRenderParameter", u"opaqueRenderer", u"TransparencyList", u"transparencyList"},
                      {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                      {u"SetCamera", u"@camera"},
                      {u"SetTarget", u"0", u"@final"},
                      {u"Clear", u"1.0,1.0,1.0,0.0", u"1.0", u"0"},
                      {u"Render", u"@world"},
                      {u"Call", u"SortRenderListByZ", u"transparencyList"},
                      {u"SetState", u"RenderState", u"FillZBlendOverCullCW"},
                      {u"Render", u"transparencyList"},
                      {u"SetState", u"RenderState", u"FillZBlendOverCullCCW"},
                      {u"Render", u"transparencyList"},
                      {u"SetParameter", u"@output", u"@final"},
                  });
}

// The effect is not fixed in the script: it is named by the string input shaderName, so one
// fragment can draw the world with different shaders.
bool BuildCompileTest()
{
    return Script(u"compileTest", u"fragment compiler test", kScript,
                  {{u"world", kWorld}, {u"camera", kCamera}, {u"final", kTarget}, {u"shaderName", kString}},
                  {
                      {u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents"},
                      {u"SetState", u"RenderState", u"FillZNoBlendCullCCW"},
                      {u"SetCamera", u"@camera"},
                      {u"SetTarget", u"0", u"@final"},
                      {u"Clear", u"0.4,0.4,0.5,0.0", u"1.0", u"0"},
                      {u"SetEffect", u"@shaderName"},
                      {u"Render", u"@world"},
                      {u"SetParameter", u"@output", u"@final"},
                  },
                  true) != nullptr;
}

// "SimplestGraph" over the device's base shader fragments "irradiance" and
// "shaderGeom"; false (reported) when it cannot be built or copied.
bool BuildSimplestGraph()
{
    Objects::AutoPtr<AFragment> irradiance = Copy(u"irradiance");
    Objects::AutoPtr<AFragment> geometry = Copy(u"shaderGeom");
    // Looked up by name, and null when the copy or the output is missing. The null passes on
    // through out to the test below, so each step needs no report of its own.
    AParameter* light = irradiance ? irradiance->Output(Objects::Intern(u"L")) : nullptr;
    auto* out =
        light ? static_cast<Devices::OutParameter*>(light->GetInterface(Devices::OutParameter::InterfaceID()))
              : nullptr;
    Objects::AutoPtr<AFragment> copy;
    // The terms run left to right: geometry is tested before its input is used, and the connection
    // is made before the graph is registered from geometry, which stands at its end. Copying the
    // result confirms that the graph can be created from the factory.
    if (out && geometry && FragmentGraph::Connect(out, In(geometry.Get(), u"Lw")) &&
        ScriptFragmentBuilder::Graph(u"SimplestGraph", geometry.Get(), nullptr))
        copy = Copy(u"SimplestGraph");
    // The copy is set only when each step above succeeded, so this one test covers them all.
    if (!copy)
    {
        Devices::Sys::Error(u"SimplestGraph could not be created", nullptr);
        return false;
    }
    return true;
}

template <class T> bool RegisterPrototype()
{
    Objects::AutoPtr<T> prototype = new (std::nothrow) T();
    // The object is registered under the name it gives itself, which is the name Copies must ask
    // for. A failed allocation gives null and so false.
    return prototype && Factory().AddObject(prototype->Name(), prototype.Get());
}

// Copies of a procedural fragment, each renamed.
bool Copies(const wchar* name, std::initializer_list<const wchar*> names, Objects::AutoPtr<AFragment>* out)
{
    // The array at out must have room for as many entries as there are names; this is not checked.
    // The first copy that fails ends the work, and the entries filled before it keep their copies.
    for (const wchar* n : names)
    {
        *out = Copy(name);
        if (!*out)
            return false;
        (*out)->Name(Objects::Intern(n));
        ++out;
    }
    return true;
}

bool BuildProcTest()
{
    // Owns the four copies until the graph has been built; the plain pointers below only borrow
    // them.
    Objects::AutoPtr<AFragment> f[4];
    if (!Copies(u"appendPF", {u"one", u"two", u"three", u"four"}, f))
        return false;
    AFragment *one = f[0].Get(), *two = f[1].Get(), *three = f[2].Get(), *four = f[3].Get();
    // The wiring is a diamond: one feeds input 0 of two and both inputs of three, then two and
    // three feed inputs 0 and 1 of four. The graph is made from four, the last fragment in the
    // chain. The first connection that fails stops the rest.
    return FragmentGraph::Connect(Out(one, 0), In(two, 0)) &&
           FragmentGraph::Connect(Out(one, 0), In(three, 0)) &&
           FragmentGraph::Connect(Out(one, 0), In(three, 1)) &&
           FragmentGraph::Connect(Out(two, 0), In(four, 0)) &&
           FragmentGraph::Connect(Out(three, 0), In(four, 1)) &&
           ScriptFragmentBuilder::Graph(u"procTest", four, nullptr);
}

// "inOutTest" wires the alias outputs of "inOutPF" into other inputs.
bool BuildInOutTest()
{
    Objects::AutoPtr<AFragment> io[2], append[3];
    if (!Copies(u"inOutPF", {u"IOOne", u"IOTwo"}, io) ||
        !Copies(u"appendPF", {u"AppendOne", u"AppendTwo", u"AppendThree"}, append))
        return false;
    AFragment *ioOne = io[0].Get(), *ioTwo = io[1].Get();
    AFragment *appendOne = append[0].Get(), *appendTwo = append[1].Get(), *appendThree = append[2].Get();
    // Tested here because it is dereferenced right below. This input gets no connection in the
    // wiring that follows, so it is given a text of its own, and a new name.
    Devices::InParameter* named = In(ioTwo, 0);
    if (!named)
        return false;
    named->AsString(u"In");
    named->Name(Objects::Intern(u"In"));
    // Two paths meet in ioOne: appendTwo runs through appendOne into its input 1, while
    // appendThree goes into input 1 of ioTwo, whose output 0 reaches input 0 of ioOne. The graph
    // is therefore made from ioOne.
    return FragmentGraph::Connect(Out(appendTwo, 0), In(appendOne, 1)) &&
           FragmentGraph::Connect(Out(appendOne, 0), In(ioOne, 1)) &&
           FragmentGraph::Connect(Out(appendThree, 0), In(ioTwo, 1)) &&
           FragmentGraph::Connect(Out(ioTwo, 0), In(ioOne, 0)) &&
           ScriptFragmentBuilder::Graph(u"inOutTest", ioOne, nullptr);
}
} // namespace

void CreateFragTestFragments()
{
    // The first test object marks the work as done: a host that registered
    // the device's base shader fragments before still gets the test objects.
    static Objects::UString* const paper = Objects::Intern(u"PaperPass");
    // PaperPass is also the first test object to be built, so once it is registered later calls
    // return here, whatever became of the objects after it.
    if (Factory().Contains(paper))
        return;
    // Both base sets come before the test objects, which are built on them: BuildSimplestGraph,
    // for one, copies irradiance and shaderGeom by name.
    CreateStdScriptFragments();
    Devices::CreateBaseShaderFragments();
    const bool built = BuildPaper() && BuildDraw3D() && BuildCompileTest() && BuildFragTestPasses();
    // BuildSimplestGraph reports its own failure, so the message below is only for the builders
    // before it. Either failure ends the work before the procedural fragments are registered.
    if (!built || !BuildSimplestGraph())
    {
        if (!built)
            Devices::Sys::Error(u"The fragment test objects could not all be built.",
                                u"CreateFragTestFragments");
        return;
    }
    // The two prototypes must be registered first, because the graph builders copy them by name.
    // The chain stops at the first failure, and one message covers all four steps.
    if (!RegisterPrototype<CombineStringsPF>() || !RegisterPrototype<InOutPF>() || !BuildProcTest() ||
        !BuildInOutTest())
        Devices::Sys::Error(u"The fragment test objects could not all be built.", u"CreateFragTestFragments");
}
} // namespace Graphics
} // namespace Vyx
