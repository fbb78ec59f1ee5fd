/*
 * Produces a hidden-line drawing by walking one world several times: a vertex fit settles the
 * camera copy's near and far planes, a face pass fills the software depth map, an optional pass
 * writes lines into it, and one or two passes test lines against it. Two agent pipelines do the
 * walking, and the stage steers them between passes through agent inputs and engine flags.
 * InterpretParameters has to come first, since the later steps use the world, settings and camera
 * it stores. A step that returns false ends the run.
 */
#include "hiddenline/hlr/HLRStage.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "core/states/TraversalState.h"
#include "hiddenline/depthmap/DepthFit.h"
#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "hiddenline/hlr/DepthMapAgent.h"
#include "hiddenline/hlr/HiddenLineAgent.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "hiddenline/hlr/VectorSerializationAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/library/ScriptFragmentHelper.h"
#include "stylization/graphs/StyleRegistration.h"
#include "utilities/ViewHelper.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
// Interning gives equal text one pointer, so names can be compared with ==, as ChooseStyleGraph
// does.
Objects::UString* Name(const wchar* text)
{
    return Objects::Intern(text);
}

Objects::UString* SettingsName()
{
    static Objects::UString* const n = Name(u"HLRParameters");
    return n;
}

Objects::UString* OutputName()
{
    static Objects::UString* const n = Name(u"VectorOutput");
    return n;
}

Objects::UString* StyleGraphInput()
{
    static Objects::UString* const n = Name(u"StyleGraph");
    return n;
}

void Warn(const wchar* cause)
{
    Devices::Sys::Warning(u"The hidden-line stage does not run", cause);
}

// Sets a boolean or float input of a graph and marks it set.
void SetGraphInput(Devices::AFragment& graph, const wchar* name, bool b)
{
    if (AParameter* p = graph.Inputs()[Name(name)])
    {
        p->AsBool(b);
        p->MarkSet();
    }
}

// The literal picks the overload: true goes to the bool version, 0.0f to this one. A plain 0 would
// be ambiguous and not compile.
void SetGraphInput(Devices::AFragment& graph, const wchar* name, float f)
{
    if (AParameter* p = graph.Inputs()[Name(name)])
    {
        p->AsFloat(f);
        p->MarkSet();
    }
}
} // namespace

HLRStage::HLRStage(Devices::AVirtualDevice* device) : BaseStage(device)
{
    mBackgroundColor = vec4<float>{0.7f, 0.7f, 0.7f, 1.0f};
}

HLRStage::~HLRStage()
{
    // The engine goes before the samples it borrows and the camera it was given, so it does not
    // outlive them.
    mEngine.reset();
    mSamples.reset();
    mCamera = nullptr;
    mStyleGraph = nullptr;
    mLinePipeline.Agents(nullptr);
    mDepthPipeline.Agents(nullptr);
}

// The agent lists are built last and decide the result: without a needed prototype this is false,
// and InterpretParameters refuses later runs.
bool HLRStage::Initialize(bool attach)
{
    InitializeParameterSets();
    InitializeDrawContext();
    InitializePipeline();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return InitializeAgentList();
}

// An argument is declared only when absent, so a parameter made by the base class or an earlier
// call keeps its value.
void HLRStage::InitializeParameterSets()
{
    BaseStage::InitializeParameterSets();
    StageNameProperty(u"Vyx.Graphics.HLRStage");
    Devices::AParameterSet& args = Arguments();
    if (!args[StageNames::World()])
        Declare(args, StageNames::World(), AParameter::eWorld);
    if (!args[StageNames::Camera()])
        Declare(args, StageNames::Camera(), AParameter::eCamera);
    // A host that supplies no settings gets the defaults, among them map size 2048, exact
    // silhouettes and a coherence of 2.
    if (!args[SettingsName()])
        if (AParameter* p = Declare(args, SettingsName(), AParameter::eCountedObject))
            p->AsCountedObject(Objects::MakeShared<HLRControlParameter>().Get());
    if (!args[OutputName()])
        Declare(args, OutputName(), AParameter::eCountedObject);
}

bool HLRStage::InitializeAgentList()
{
    // These pointers are borrowed from the lists built below. Clearing them first leaves the line
    // agents null after a failed build, which InterpretParameters checks.
    mDepthMapAgent = nullptr;
    mHiddenLineAgent = nullptr;
    mVectorAgent = nullptr;
    mSwapAgent = nullptr;
    auto build = [](std::initializer_list<const wchar*> names) -> ListOfAgents*
    {
        auto* list = new (std::nothrow) ListOfAgents();
        if (list)
            for (const wchar* n : names)
                list->AddAgent(Name(n)); // a missing prototype leaves its agent out
        return list;
    };
    auto find = [](ListOfAgents* list, Objects::UString* id) -> AAgent*
    {
        for (int i = 0; list && i < list->Count(); ++i)
            if (AAgent* a = list->GetAt(i))
                if (a->GetInterface(id) || a->ClassName() == id)
                    return a;
        return nullptr;
    };
    // For a list no pipeline has received yet: it deletes the agents, then the list itself.
    auto discard = [](ListOfAgents* list)
    {
        for (int i = 0; list && i < list->Count(); ++i)
            if (AAgent* a = list->GetAt(i))
                a->Delete();
        delete list;
    };
    ListOfAgents* faces = build({u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent", u"SwapAgent",
                                 u"FacesOnlyAgent", u"DepthMapAgent"});
    auto* depthAgent = static_cast<DepthMapAgent*>(find(faces, DepthMapAgent::InterfaceID()));
    if (!depthAgent)
    {
        discard(faces);
        Warn(u"no \"DepthMapAgent\" prototype");
        return false;
    }
    mDepthPipeline.Agents(faces);
    mDepthMapAgent = depthAgent;
    ListOfAgents* lines = build({u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent", u"LODAgent",
                                 u"SwapAgent", u"LinesOnlyAgent", u"HiddenLineAgent", u"VectorSerializationAgent"});
    auto* lineAgent = static_cast<HiddenLineAgent*>(find(lines, HiddenLineAgent::InterfaceID()));
    auto* vectorAgent = static_cast<VectorSerializationAgent*>(find(lines, VectorSerializationAgent::InterfaceID()));
    if (!lineAgent || !vectorAgent)
    {
        // The face list already belongs to its pipeline, so only the line list is discarded.
        discard(lines);
        Warn(u"no \"HiddenLineAgent\" or \"VectorSerializationAgent\" prototype");
        return false;
    }
    mLinePipeline.Agents(lines);
    mHiddenLineAgent = lineAgent;
    mVectorAgent = vectorAgent;
    // The swap agent is recognized by its StyleGraph input. Only the line list is searched, so a
    // style graph set later goes to the line passes and not to the face pass.
    for (int i = 0; i < lines->Count(); ++i)
        if (AAgent* a = lines->GetAt(i))
            if (a->Inputs()[StyleGraphInput()])
            {
                mSwapAgent = a;
                break;
            }
    return true;
}

// Gives a first estimate of the planes from the world's box. It stays in force when FitDepthRange
// finds no range.
void HLRStage::TightenCamera(Devices::ARenderCamera* camera, Objects::IWorld* world)
{
    if (!camera || !world)
        return;
    const Objects::SBox3 box = world->WorldBox(0.0, 0);
    // A box stretched to infinity keeps the host's planes; the vertex fit
    // that follows sets them.
    for (double v : {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z})
        if (!std::isfinite(v))
            return;
    const vec3<float> lo{float(box.mMin.x), float(box.mMin.y), float(box.mMin.z)};
    const vec3<float> hi{float(box.mMax.x), float(box.mMax.y), float(box.mMax.z)};
    Utilities::ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera, lo, hi, 1.01f, 1000.0f);
}

// Stores world, settings and camera copy, giving up at the first argument that is absent or of the
// wrong kind. mWorld and mSettings are plain pointers to objects the arguments supply, so those
// must stay alive during the run.
bool HLRStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    Devices::ADrawContext* context = Context();
    if (!context || !mDepthMapAgent || !mHiddenLineAgent || !mVectorAgent)
    {
        Warn(u"the stage is not initialized");
        return false;
    }
    AParameter* world = args[StageNames::World()];
    mWorld = world ? world->AsWorld() : nullptr;
    if (!mWorld)
    {
        Warn(u"no world");
        return false;
    }
    AParameter* settings = args[SettingsName()];
    Objects::ARefCounted* s = settings ? settings->AsCountedObject() : nullptr;
    mSettings = s ? static_cast<HLRControlParameter*>(s->GetInterface(HLRControlParameter::InterfaceID())) : nullptr;
    if (!mSettings)
    {
        Warn(u"no settings in \"HLRParameters\"");
        return false;
    }
    Devices::IRenderCamera* camera = StageArguments::ArgumentCamera(*this);
    if (!camera)
    {
        Warn(u"no camera");
        return false;
    }
    auto* render =
        static_cast<Devices::ARenderCamera*>(camera->GetInterface(Devices::ARenderCamera::InterfaceID()));
    if (!render)
    {
        Warn(u"the camera is not a render camera");
        return false;
    }
    Objects::IClone* made = render->Clone();
    auto* copy = made ? dynamic_cast<Devices::ARenderCamera*>(made) : nullptr;
    if (!copy)
    {
        if (made)
            delete made;
        Warn(u"the camera could not be copied");
        return false;
    }
    mCamera = copy;
    TightenCamera(copy, mWorld);
    // FitDepthRange reads the view and projection from the context, so the copy has to be active
    // before it runs.
    copy->Activate(*context);
    return true;
}

// Builds a new engine for each run but keeps the sample object between runs. mEngine is set only
// after Initialize succeeds, so a failure leaves it null.
bool HLRStage::InitializeDepthMap()
{
    mEngine.reset();
    const int size = mSettings->DepthMapsize();
    if (size < 1)
    {
        Warn(u"the depth-map size is below 1");
        return false;
    }
    const vec2<int> viewport = Context()->ViewportSize();
    if (viewport.x < 1 || viewport.y < 1)
    {
        Warn(u"the viewport is empty");
        return false;
    }
    if (!mSamples)
        mSamples.reset(new (std::nothrow) DepthSamples());
    auto* engine = mSamples ? new (std::nothrow) DepthMapHiddenLine(Context(), size) : nullptr;
    if (engine)
        engine->Samples(mSamples.get());
    if (!engine || !engine->Initialize())
    {
        // Deleting null does nothing, so this branch serves a failed allocation as well as a
        // failed Initialize.
        delete engine;
        Warn(u"the depth map is too large to allocate");
        return false;
    }
    mEngine.reset(engine);
    mEngine->Camera(mCamera.Get());
    mEngine->DepthBiasRatio(mSettings->DepthBiasRatio());
    mEngine->FragCoherence(mSettings->FragmentCoherence());
    return true;
}

bool HLRStage::RunInternal(double, void*, bool)
{
    // Reset before the checks, so a refused run reports zero passes.
    mLinePasses = 0;
    if (!InterpretParameters())
        return false;
    // Depths in the map depend on the near and far planes, so these are settled before a face or
    // line is written.
    FitDepthRange();
    if (!InitializeDepthMap())
        return false;
    return GenerateDepthMap() && GenerateLineDepthMap() && GenerateHiddenLine();
}

// Hands over a plain pointer without ownership. DepthMapAgent reads its input in BeginPass, so the
// input must be set before the pipeline runs.
void HLRStage::SetEngineInput(AAgent* agent, DepthMapHiddenLine* engine)
{
    if (!agent)
        return;
    if (AParameter* p = agent->Inputs()[DepthMapHiddenLineInput()])
    {
        p->AsPointer(engine);
        p->MarkSet();
    }
}

// Walks the faces and then the lines with a temporary engine that feeds their vertices to the fit,
// and sets the planes from the range found. Without a solution it returns early and the planes
// stay as they were.
void HLRStage::FitDepthRange()
{
    Devices::ADrawContext* context = Context();
    DepthMapHiddenLine walker(context, 1);
    DepthFit fit(context->ViewLocaleProjMatrix(), mCamera->IsPerspective(), double(mCamera->NearClip()),
                 double(mCamera->FarClip()));
    walker.Fit(&fit);
    SetEngineInput(mDepthMapAgent, &walker);
    RunPipeline(mDepthPipeline, false);
    SetEngineInput(mHiddenLineAgent, &walker);
    walker.setDrawingActive(true);
    // Drops a graph left by an earlier run, so the fit sees the items' own lines.
    SetSwapGraph(nullptr);
    RunPipeline(mLinePipeline, false);
    // The walker lives in this stack frame. Both inputs are cleared before it goes out of scope,
    // or the agents would keep a dangling pointer.
    SetEngineInput(mDepthMapAgent, nullptr);
    SetEngineInput(mHiddenLineAgent, nullptr);
    double nearest = 0.0, farthest = 0.0;
    if (!fit.Solve() || !fit.Range(nearest, farthest))
        return;
    for (void* object : fit.OutlierObjects())
    {
        // Undoes the cast made in DepthMapAgent::Visit to get the number back.
        const std::string id = "object id " + std::to_string(reinterpret_cast<intptr_t>(object));
        Devices::Sys::Warning("A vertex that is not finite or lies far from the rest of the world is left out of the "
                              "hidden-line near and far planes",
                              id.c_str());
    }
    // The planes around the kept vertices, widened as the world box is.
    const double margin = 0.005 * (farthest - nearest);
    // Nearest 10 and farthest 110 give a margin of 0.5, so the planes become 9.5 and 110.5.
    double n = nearest - margin, f = farthest + margin;
    // When all vertices share one depth the margin is zero and the planes would coincide. The far
    // plane then moves back by a thousandth of the distance, at least 0.001: n = 50 gives f =
    // 50.05.
    if (f <= n)
        f = n + 1e-3 * std::max(1.0, std::fabs(n));
    // A perspective near plane must lie in front of the eye, and a very small one costs depth
    // precision, so far is at most 1000 times near. Nearest 2 and farthest 1002 first give n = -3
    // and f = 1007, then n is raised to 1.007.
    if (mCamera->IsPerspective() && n < f / 1000.0)
        n = f / 1000.0;
    Utilities::ViewHelper::SetRange(*mCamera.Get(), {float(n), float(f)});
    // Activated again so that the following passes project with the new planes.
    mCamera->Activate(*context);
}

void HLRStage::RunPipeline(APipeline& pipeline, bool counted)
{
    Objects::ListOfPUStrings clientStates;
    TraversalState* root = TraversalState::NewTraversalState(&clientStates);
    if (!root)
    {
        Devices::Sys::Error(u"No root traversal state for a hidden-line pass.");
        return;
    }
    // The fit passes false and is not counted. With the default settings a full run counts 2, and
    // 3 with RasterSilToDepthMap on.
    if (counted && &pipeline == &mLinePipeline)
        ++mLinePasses;
    pipeline.Run(*Context(), root, mWorld);
}

bool HLRStage::GenerateDepthMap()
{
    // FitDepthRange left this input null, so the run's engine has to be set before the face pass.
    SetEngineInput(mDepthMapAgent, mEngine.get());
    RunPipeline(mDepthPipeline);
    return true;
}

// A null graph returns the line pipeline to the items' own lines.
void HLRStage::SetSwapGraph(Objects::ARefCounted* graph)
{
    if (!mSwapAgent)
        return;
    if (AParameter* p = mSwapAgent->Inputs()[StyleGraphInput()])
    {
        p->AsCountedObject(graph);
        p->MarkSet();
    }
}

// Keeps the acquired graph across runs and replaces it only when the control asks for the other
// one. The graph's inputs are set on acquisition alone, so a held graph is not configured again.
bool HLRStage::ChooseStyleGraph(int control)
{
    const wchar* wantedText = control == eSilhouetteEdges ? u"GetEdgeGraph" : u"ExactSilhouetteGraph";
    Objects::UString* wanted = Name(wantedText);
    Devices::AFragment* held = mStyleGraph.Get();
    if (!held || (held->ClassName() != wanted && held->Name() != wanted))
    {
        // The predefined graphs are registered on first need, so that the
        // default settings work after library start-up alone.
        if (!Objects::ObjModel::Factory()->Contains(wanted))
            InitStyleGraphs();
        Devices::AFragment* graph = Utilities::ScriptFragmentHelper::AcquireFragment(wanted);
        if (!graph)
        {
            Warn(control == eSilhouetteEdges
                     ? u"the style graph \"GetEdgeGraph\" cannot be acquired (InitStyleGraphs() registers it)"
                     : u"the style graph \"ExactSilhouetteGraph\" cannot be acquired (InitStyleGraphs() registers "
                       u"it)");
            return false;
        }
        mStyleGraph = graph;
        // An unnamed graph gets the wanted name, by which the test above recognizes it next time
        // instead of acquiring another.
        if (!graph->Name())
            graph->Name(wanted);
        if (control == eSilhouetteEdges)
        {
            SetGraphInput(*graph, u"GetEdgeFragment_getContours", true);
            SetGraphInput(*graph, u"GetEdgeFragment_getFeatureEdges", true);
            SetGraphInput(*graph, u"GetEdgeFragment_includeHangingEdges", true);
            SetGraphInput(*graph, u"GetEdgeFragment_contourDepthBias", 0.0f);
        }
        else
        {
            SetGraphInput(*graph, u"SilhouetteFilterFragment_silhouetteOnly", true);
            // The sharp edges come from the items' own lines: the outline
            // pass adds the outlines of smooth surfaces only.
            SetGraphInput(*graph, u"SilhouetteFilterFragment_skipCreases", true);
            // The test judges lines at the fold itself, and the host gets
            // points on the surface: no pull towards the viewer.
            SetGraphInput(*graph, u"SilhouetteFilterFragment_depthBias", 0.0f);
        }
    }
    // Needed for a graph already held too, since SetSwapGraph(nullptr) empties the agent's input
    // between passes.
    SetSwapGraph(mStyleGraph.Get());
    mEngine->setDrawingSilhouettes(true);
    mEngine->setSilhouetteOriented(control == eSilhouetteExact);
    return true;
}

bool HLRStage::GenerateLineDepthMap()
{
    SetEngineInput(mHiddenLineAgent, mEngine.get());
    // While this flag is on, the line pipeline writes lines into the map instead of testing them.
    // GenerateHiddenLine turns it off, whether or not a pass ran here.
    mEngine->setDrawingActive(true);
    if (!mSettings->RasterSilToDepthMap())
        return true;
    const int control = mSettings->SilhouetteControl();
    if (control == eSilhouetteNone)
    {
        SetSwapGraph(nullptr);
        mEngine->setDrawingSilhouettes(false);
    }
    else if ((control == eSilhouetteEdges || control == eSilhouetteExact) && !ChooseStyleGraph(control))
    {
        return false;
    }
    RunPipeline(mLinePipeline);
    return true;
}

bool HLRStage::GenerateHiddenLine()
{
    // Must change before the first test pass, or the lines would be written into the map rather
    // than tested against it.
    mEngine->setDrawingActive(false);
    SetEngineInput(mHiddenLineAgent, mEngine.get());
    mEngine->SetHiddenLineAgent(mHiddenLineAgent);
    Devices::AParameterSet& args = Arguments();
    // The vector agent's inputs bear the same names as the stage's arguments, so one loop copies
    // both objects. An absent argument passes null.
    for (Objects::UString* name : {OutputName(), SettingsName()})
        if (AParameter* in = mVectorAgent->Inputs()[name])
        {
            AParameter* arg = args[name];
            in->AsCountedObject(arg ? arg->AsCountedObject() : nullptr);
            in->MarkSet();
        }
    // The line-depth pass may have left a style graph in place, while the first test pass takes
    // only the items' own lines.
    SetSwapGraph(nullptr);
    mEngine->setDrawingSilhouettes(false);
    RunPipeline(mLinePipeline);
    const int control = mSettings->SilhouetteControl();
    // The second pass adds the style graph's edges. With eSilhouetteNone the drawing is complete
    // after the first.
    if (control == eSilhouetteEdges || control == eSilhouetteExact)
    {
        if (!ChooseStyleGraph(control))
            return false;
        RunPipeline(mLinePipeline);
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx
