// The fragment harness's run: the procedural graphs, then the rendering
// tests into the device's render target 0.

#include <memory>
#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/harness/FragTest.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/standard/ScriptFragmentBuilder.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;

namespace
{
// The interpreters of the harness are made with depth-stencil format value 1.
constexpr Objects::EFormat kInterpreterFormat = static_cast<Objects::EFormat>(1);

// A copy of a registered graph or script; null (the test is skipped) when the
// class factory holds none of that name or kind.
template <class T> Objects::AutoPtr<T> CopyOf(const wchar* name)
{
    Objects::AutoPtr<AFragment> copy = ScriptFragmentBuilder::Copy(name);
    return Objects::AutoPtr<T>(copy ? dynamic_cast<T*>(copy.Get()) : nullptr);
}

// The scene inputs of a fragment, each when it has it.
void SetInputs(AFragment& f, Devices::ATarget* final, Objects::IWorld* world, Devices::IRenderCamera* camera)
{
    if (AParameter* p = f.Input(Objects::Intern(u"final")))
        p->AsTarget(final);
    if (AParameter* p = f.Input(Objects::Intern(u"world")))
        p->AsWorld(world);
    if (AParameter* p = f.Input(Objects::Intern(u"camera")))
        p->AsCamera(camera);
}

class Run
{
public:
    // Presents target 0 when the device has a presentable one.
    void Present()
    {
        Devices::ATarget* target = mDevice ? mDevice->RenderTarget(0) : nullptr;
        if (target && target->Kind() == Devices::eTargetPresentable)
            target->Present();
    }

    Run(Devices::AVirtualDevice* device, Objects::IWorld* world, Devices::IRenderCamera* camera)
        : mDevice(device), mWorld(world), mCamera(camera), mXML(256)
    {
    }

    void Procedural(const wchar* name)
    {
        if (Objects::AutoPtr<FragmentGraph> graph = CopyOf<FragmentGraph>(name))
            graph->Interpret(nullptr);
    }

    // A draw context and a script interpreter on it, for the tests that follow.
    bool NewInterpreter()
    {
        mInterpreter.reset();
        mContext = new (std::nothrow) Devices::ADrawContext(mDevice);
        if (mContext)
            mInterpreter.reset(new (std::nothrow) ScriptInterpreter(mContext.Get(), kInterpreterFormat));
        if (!mInterpreter)
            Devices::Sys::Error(u"RunFragTest: no interpreter could be made.", u"RunFragTest");
        return mInterpreter != nullptr;
    }
    void EndInterpreter()
    {
        mInterpreter.reset();
        mContext = nullptr;
    }

    // A graph with its scene inputs, interpreted inside a device frame.
    void Graph(const wchar* name, bool sceneInputs)
    {
        Objects::AutoPtr<FragmentGraph> graph = CopyOf<FragmentGraph>(name);
        if (!graph)
            return;
        if (sceneInputs)
            SetInputs(*graph, mDevice->RenderTarget(0), mWorld, mCamera);
        else
        {
            const int final = graph->Inputs().IndexOfName(Objects::Intern(u"final"));
            if (final >= 0)
                if (AParameter* p = graph->EffectiveInput(final))
                    p->AsTarget(mDevice->RenderTarget(0));
        }
        mDevice->BeginFrame();
        mDevice->BeginDraw();
        graph->Interpret(mInterpreter.get());
        mDevice->EndDraw(false);
        mDevice->EndFrame();
        WriteXML(*graph);
        Present();
    }

    // A fragment set up on target 0 and rendered as a frame of its own.
    void Frame(const wchar* name, bool sceneInputs, bool xml)
    {
        Objects::AutoPtr<AFragment> f = CopyOf<AFragment>(name);
        if (!f)
            return;
        mInterpreter->SetupRender(f.Get(), sceneInputs ? mCamera : nullptr, sceneInputs ? mWorld : nullptr,
                                  mDevice->RenderTarget(0));
        mInterpreter->RenderFrame(f.Get());
        if (xml)
            WriteXML(*f);
        Present();
    }

    // A script with its scene inputs, rendered between the interpreter's
    // frame begin and end (which releases the frame's local targets).
    // (The Draw3D tests present before writing their XML, the others after.)
    void Script(const wchar* name, bool presentFirst)
    {
        Objects::AutoPtr<ScriptFragment> f = CopyOf<ScriptFragment>(name);
        if (!f)
            return;
        SetInputs(*f, mDevice->RenderTarget(0), mWorld, mCamera);
        mInterpreter->BeginFrame();
        f->Render(mInterpreter.get());
        mInterpreter->EndFrame();
        if (presentFirst)
            Present();
        WriteXML(*f);
        if (!presentFirst)
            Present();
    }

    // Compiles the pixel shader of a copy of a shader graph under the name
    // "testShader"; skipped when the class factory holds no such graph.
    void Compile(const wchar* name)
    {
        if (Objects::AutoPtr<AFragment> shader = CopyOf<AFragment>(name))
            Compile(*shader);
    }
    void Compile(AFragment& shader)
    {
        if (mCompiler && shader.OutputCount() > 0)
            mCompiler->CompileShader(Devices::FragmentCompiler::ePixelShader, true, Objects::InternA("testShader"),
                                     shader.Output(0));
    }
    // "cookDistantLight": the registered graph, or "distantLight" lighting
    // "cook" built and registered as it (keyword "fullShader"), compiled.
    void CompileCookDistantLight()
    {
        static Objects::UString* const name = Objects::Intern(u"cookDistantLight");
        if (Objects::ObjModel::Factory()->Contains(name))
        {
            Compile(u"cookDistantLight");
            return;
        }
        Objects::AutoPtr<AFragment> light = CopyOf<AFragment>(u"distantLight");
        Objects::AutoPtr<AFragment> cook = CopyOf<AFragment>(u"cook");
        if (!light || !cook ||
            !FragmentGraph::Connect(ScriptFragmentBuilder::Out(light.Get(), 0),
                                    ScriptFragmentBuilder::In(cook.Get(), u"light0")))
            return;
        Objects::AutoPtr<FragmentGraph> graph = new (std::nothrow) FragmentGraph();
        if (!graph || !graph->AddGraph(ScriptFragmentBuilder::Out(cook.Get(), 0), false))
            return;
        graph->Name(name);
        graph->AddKeyword(Objects::Intern(u"fullShader"));
        if (Objects::ObjModel::Factory()->AddObject(name, graph.Get()))
            Compile(*graph);
    }
    void NewCompiler()
    {
        mCompiler.reset(new (std::nothrow) Devices::FragmentCompiler(mDevice));
    }
    void EndCompiler() { mCompiler.reset(); }

    // "compileTest" drawing the world with the effect of a shader graph
    // (compiled by the first SetEffect that names it, unless compiled
    // before): skipped unless the class factory holds that graph.
    void CompileTest(const wchar* shader)
    {
        if (!Objects::ObjModel::Factory()->Contains(Objects::Intern(shader)))
            return;
        Objects::AutoPtr<ScriptFragment> f = CopyOf<ScriptFragment>(u"compileTest");
        AParameter* name = f ? f->Input(Objects::Intern(u"shaderName")) : nullptr;
        if (!name)
            return;
        name->AsString(shader);
        mInterpreter->SetupRender(f.Get(), mCamera, mWorld, mDevice->RenderTarget(0));
        mInterpreter->RenderFrame(f.Get());
        Present();
    }

private:
    void WriteXML(const AFragment& f)
    {
        mXML.Clear();
        f.ToXML(mXML);
    }

    Devices::AVirtualDevice* mDevice;
    Objects::IWorld* mWorld;
    Devices::IRenderCamera* mCamera;
    Objects::StringBuilderA mXML;
    Objects::AutoPtr<Devices::ADrawContext> mContext;
    std::unique_ptr<ScriptInterpreter> mInterpreter;
    std::unique_ptr<Devices::FragmentCompiler> mCompiler;
};
} // namespace

void RunFragTest(Devices::AVirtualDevice* device, void*, Objects::IWorld* world,
                 Devices::IRenderCamera* camera)
{
    CreateFragTestFragments();
    Run run(device, world, camera);
    run.Procedural(u"procTest");
    run.Procedural(u"inOutTest");
    if (!device)
    {
        Devices::Sys::Error(u"RunFragTest needs a device for its rendering tests.", u"RunFragTest");
        return;
    }
    if (!run.NewInterpreter())
        return;
    run.Graph(u"PaperGraph", false);
    run.Frame(u"NormalPassFinal", true, false);
    run.Frame(u"EdgePostPassTest", false, true);
    run.Graph(u"Pastel1", true);
    run.Script(u"BeautyToMainPass", false);
    if (!run.NewInterpreter())
        return;
    run.Script(u"Draw3D_1", true);
    run.Script(u"Draw3D_2", true);
    run.NewCompiler();
    run.Compile(u"blinnDistantLight");
    run.CompileTest(u"blinnDistantLight");
    run.CompileCookDistantLight();
    run.CompileTest(u"cookDistantLight");
    run.Compile(u"ashikhminIsoDistantLight");
    run.CompileTest(u"ashikhminIsoSpecOnlyDistantLight");
    run.CompileTest(u"ashikhminIsoDistantLight");
    run.CompileTest(u"cook2LightTest");
    run.EndCompiler();
    run.EndInterpreter();
}
} // namespace Graphics
} // namespace Vyx
