/*
 * Runs one drawing pass: binds targets, reads arguments, clears, and sends a world through a
 * pipeline of agents. Initialize declares the parameters, creates the draw context and composes
 * the pipeline. On a run, SetTargets and InterpretParameters turn the arguments into device,
 * context and member state, which Draw then uses to run the pipeline. Dirty flags on the arguments
 * decide whether the pipeline is composed again and whether its agents get new inputs. The draw
 * context can be null, so the steps that fetch it check it first.
 */
#include "pipeline/stages/draw/BaseStage.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/ILODStrategy.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
// Clear flags of the device.
constexpr unsigned kClearColor = 1;
constexpr unsigned kClearDepthStencil = 6;

Objects::UString* Name(const wchar* text)
{
    return Objects::Intern(text);
}
} // namespace

BaseStage::BaseStage(Devices::AVirtualDevice* device) : APipelineStage(device) {}

BaseStage::~BaseStage() = default;

// The names reach ComposeAgentPipeline in this order. Draw2dStage copies the list and inserts an
// agent in front of the last entry, so DrawAgent has to stay last for that agent to come before
// it.
const std::vector<Objects::UString*>& BaseStage::DefaultAgentNames()
{
    static const std::vector<Objects::UString*> names = {
        Name(u"DrawFilterAgent"), Name(u"RealizeBoxAgent"), Name(u"FrustumAgent"), Name(u"LODAgent"),
        Name(u"ImposterAgent"),   Name(u"SwapAgent"),       Name(u"TextureAgent"), Name(u"DrawAgent")};
    return names;
}

// The parameter sets come before the pipeline, because InitializePipeline stores the agent names
// in a declared argument and would skip them if it were missing. The three steps are virtual, so a
// derived stage can replace one and keep the order. Attach comes last, when the parameters are
// declared.
bool BaseStage::Initialize(bool attach)
{
    InitializeParameterSets();
    InitializeDrawContext();
    InitializePipeline();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void BaseStage::StageNameProperty(const wchar* name)
{
    AParameter* p = Properties()[Names::StageName()];
    if (!p)
        p = Declare(Properties(), Names::StageName(), AParameter::eString);
    if (p)
        p->AsString(name);
}

void BaseStage::InitializeParameterSets()
{
    Devices::AParameterSet& args = Arguments();
    Devices::AParameterSet& props = Properties();
    // A derived stage that calls this method first and then StageNameProperty replaces this name
    // with its own, as Draw2dStage does.
    StageNameProperty(u"BaseStage");
    Declare(args, Names::ListOfAgentStrings(), AParameter::eStringArray);
    Declare(props, Names::ListOfAgents(), AParameter::ePointer);
    Declare(args, Names::LODStrategy(), AParameter::ePointer);
    Declare(args, Names::Viewport(), AParameter::eBox2);
    Declare(args, Names::OverrideEffectInstance(), AParameter::eEffectInstance);
    Declare(args, Names::Camera(), AParameter::eCamera);
    Declare(args, Names::Lighting(), AParameter::eLighting);
    Declare(args, Names::World(), AParameter::eWorld);
    // The defaults for the background and the extra colour equal the initial values of
    // mBackgroundColor and mExtraColor. InterpretParameters copies the arguments over those
    // members, so as long as the arguments exist, their values are the ones that count.
    if (AParameter* p = Declare(args, Names::BackgroundColor(), AParameter::eFloat4))
        p->AsFloat4(0.55f, 0.88f, 1.0f, 1.0f);
    if (AParameter* p = Declare(args, Names::ClearColorBuffer(), AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = Declare(args, Names::ClearDepthBuffer(), AParameter::eBool))
        p->AsBool(true);
    Declare(args, Names::Target(), AParameter::eTarget);
    Declare(args, Names::DepthStencil(), AParameter::eTarget);
    Declare(args, Names::StateList(), AParameter::eStringArray);
    Declare(args, Names::ImposterEffect(), AParameter::eEffectInstance);
    Declare(args, Names::ImposterMesh(), AParameter::eSimpleMesh);
    if (AParameter* p = Declare(args, Names::DrawImposterForCell(), AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = Declare(args, Names::ExtraColorAndAlpha(), AParameter::eColor))
        p->AsFloat4(0.0f, 0.0f, 0.0f, 1.0f);
    Declare(props, Names::Target(), AParameter::eTarget);
    Declare(props, Names::DepthStencil(), AParameter::eTarget);
}

void BaseStage::InitializeDrawContext()
{
    auto* context = new (std::nothrow) Devices::ADrawContext(Device());
    // A failed allocation is reported and leaves mContext null; RunInternal then returns before it
    // draws.
    if (!context)
    {
        Devices::Sys::Error(u"Out of memory while creating a stage's draw context.");
        return;
    }
    mContext = context;
}

void BaseStage::SetAgentNames(const std::vector<Objects::UString*>& names)
{
    if (AParameter* p = Arguments()[Names::ListOfAgentStrings()])
        p->AsUStringArray(names);
}

void BaseStage::InitializePipeline()
{
    SetAgentNames(DefaultAgentNames());
    UpdatePipelineAndClear();
}

void BaseStage::UpdatePipeline()
{
    AParameter* list = Arguments()[Names::ListOfAgentStrings()];
    // Read once and handed on as the force flag below: the agents of a newly composed pipeline
    // need their inputs even when the strategy and imposter arguments themselves are clean.
    const bool changed = list && list->IsDirty();
    if (changed)
    {
        ComposeAgentPipeline(list->AsUStringArray());
        if (AParameter* agents = Properties()[Names::ListOfAgents()])
            agents->AsPointer(Agents());
    }
    UpdateLODStrategy(changed);
    UpdateImposterAgent(changed);
}

// UpdatePipeline reads the dirty flag of the agent list but leaves it set. Clearing it here keeps
// the next UpdatePipeline from composing the same pipeline again when the list has not changed
// since.
void BaseStage::UpdatePipelineAndClear()
{
    UpdatePipeline();
    if (AParameter* list = Arguments()[Names::ListOfAgentStrings()])
        list->IsDirty(false);
}

// Hands the LOD agent a clone of the strategy, not the host's object. The host replaces it by
// making the argument dirty, which leads to a new clone. Without a strategy, a pipeline or the
// agent, the method returns early and the agent's input stays as it was.
void BaseStage::UpdateLODStrategy(bool force)
{
    AParameter* p = Arguments()[Names::LODStrategy()];
    if (!p || (!force && !p->IsDirty()))
        return;
    // The strategy may be given as a counted object or as a plain pointer.
    ILODStrategy* strategy = nullptr;
    if (Objects::ARefCounted* object = p->AsCountedObject())
        strategy = static_cast<ILODStrategy*>(object->GetInterface(ILODStrategy::InterfaceID()));
    else
        strategy = static_cast<ILODStrategy*>(p->AsPointer());
    if (!strategy || !Pipeline())
        return;
    AAgent* agent = FindAgent(Names::LODAgent());
    if (!agent)
        return;
    AParameter* input = agent->Inputs()[Names::LODStrategy()];
    if (!input)
        return;
    // IClone is a separate interface, reached by casting across from the strategy; a strategy that
    // does not implement it ends in the error below. The clone is cast back in the same way, and
    // is deleted here if it proves to be no strategy, since nothing has taken it over yet.
    auto* clone = dynamic_cast<Objects::IClone*>(strategy);
    Objects::IClone* copy = clone ? clone->Clone() : nullptr;
    auto* copied = copy ? dynamic_cast<ILODStrategy*>(copy) : nullptr;
    if (!copied)
    {
        if (copy)
            delete copy;
        Devices::Sys::Error(u"The LOD strategy could not be copied for the LOD agent.");
        return;
    }
    input->AsCountedObject(copied);
}

// Acts when forced or when the effect or the mesh is dirty, and then copies both: a clean mesh
// goes along with a dirty effect. A null effect or mesh is not passed on, so the agent keeps the
// one it had.
void BaseStage::UpdateImposterAgent(bool force)
{
    Devices::AParameterSet& args = Arguments();
    AParameter* effect = args[Names::ImposterEffect()];
    AParameter* mesh = args[Names::ImposterMesh()];
    if (!force && !(effect && effect->IsDirty()) && !(mesh && mesh->IsDirty()))
        return;
    if (!Pipeline())
        return;
    AAgent* agent = FindAgent(Names::ImposterAgent());
    if (!agent)
        return;
    Devices::AParameterSet& inputs = agent->Inputs();
    if (effect && effect->AsEffectInstance())
        if (AParameter* in = inputs[Names::ImposterEffect()])
            in->AsEffectInstance(effect->AsEffectInstance());
    if (mesh && mesh->AsSimpleMesh())
        if (AParameter* in = inputs[Names::ImposterMesh()])
            in->AsSimpleMesh(mesh->AsSimpleMesh());
    if (AParameter* cell = args[Names::DrawImposterForCell()])
        if (AParameter* in = inputs[Names::DrawImposterForCell()])
            in->AsBool(cell->AsBool());
}

void BaseStage::SetTargets()
{
    StageArguments::BindAndPublishTargets(*this, Context());
}

void BaseStage::ClearTargets()
{
    Devices::ADrawContext* context = Context();
    if (!context || !context->VirtualDevice())
        return;
    Devices::AParameterSet& args = Arguments();
    AParameter* colour = args[Names::ClearColorBuffer()];
    AParameter* depth = args[Names::ClearDepthBuffer()];
    AParameter* depthTarget = args[Names::DepthStencil()];
    const bool clearColour = colour && colour->AsBool();
    // Depth is cleared only if a depth target is given, whatever the switch says; colour depends
    // on its switch alone. With both the flags are 1 | 6 = 7, with colour only they are 1, and
    // with neither the device is not called.
    const bool clearDepth = depth && depth->AsBool() && depthTarget && depthTarget->AsTarget();
    const unsigned flags = (clearColour ? kClearColor : 0u) | (clearDepth ? kClearDepthStencil : 0u);
    if (flags == 0)
        return;
    const float rgba[4] = {mBackgroundColor.x, mBackgroundColor.y, mBackgroundColor.z, mBackgroundColor.w};
    context->VirtualDevice()->Clear(flags, rgba, 1.0f, 0);
}

bool BaseStage::InterpretParameters()
{
    // Comes first, so that a changed agent list is in effect before the pass draws.
    UpdatePipeline();
    Devices::AParameterSet& args = Arguments();
    Devices::ADrawContext* context = Context();
    const bool cameraPresent = StageArguments::ApplyViewportAndCamera(*this, context);
    if (AParameter* p = args[Names::BackgroundColor()])
        mBackgroundColor = p->AsFloat4();
    AParameter* effect = args[Names::OverrideEffectInstance()];
    // A missing argument resets the override, so that an effect from an earlier run does not
    // linger.
    mOverrideEffect = effect ? effect->AsEffectInstance() : nullptr;
    if (AParameter* p = args[Names::ExtraColorAndAlpha()])
        mExtraColor = p->AsFloat4();
    if (AParameter* p = args[Names::Lighting()])
        if (context)
            context->GlobalGraphicScheme(p->AsLighting());
    AParameter* world = args[Names::World()];
    // Tested after the other arguments have been read, so the members and the context are up to
    // date even when the result is false.
    if (!world || !world->AsWorld())
        return false;
    return cameraPresent;
}

// The targets are bound before the arguments are read, because a null viewport stands for the
// whole target. With run false the method stops after these two steps: targets and pipeline are
// current, but nothing is cleared or drawn. If InterpretParameters returns false, only Draw is
// left out; the targets are still cleared, and BeginDraw keeps its matching EndDraw.
bool BaseStage::RunInternal(double time, void*, bool run)
{
    SetTargets();
    const bool draw = InterpretParameters();
    if (!run)
        return true;
    ClearTargets();
    Devices::ADrawContext* context = Context();
    if (!context || !context->VirtualDevice())
        return true;
    context->FrameTime(time);
    Devices::AVirtualDevice* device = context->VirtualDevice();
    device->BeginDraw();
    context->OverrideEffectInstance(mOverrideEffect.Get());
    if (AParameter* p = Arguments()[Names::ExtraColorAndAlpha()])
        mExtraColor = p->AsFloat4();
    if (draw)
        Draw(*context, false, true, nullptr);
    device->EndDraw(false);
    return true;
}

// Asks for a new root state on each pass, built from the names in the state list argument, or from
// an empty list if that argument is missing. The unnamed parameters are not used.
void BaseStage::Draw(Devices::ADrawContext& context, bool, bool, const Devices::EffectInstance*)
{
    APipeline* pipeline = Pipeline();
    if (!pipeline)
        return;
    Objects::ListOfPUStrings clientStates;
    if (AParameter* p = Arguments()[Names::StateList()])
        for (Objects::UString* name : p->AsUStringArray())
            clientStates.Add(name);
    // The list is a local passed by address; it stays alive until Draw returns, and so for the
    // whole of Run.
    TraversalState* root = TraversalState::NewTraversalState(&clientStates);
    if (!root)
    {
        Devices::Sys::Error(u"No root traversal state for a stage's pass.");
        return;
    }
    AParameter* world = Arguments()[Names::World()];
    context.ExtraColorAndAlpha(mExtraColor);
    // Copied just before Run, so a switch changed on the stage takes effect at the next pass.
    pipeline->MultiThreaded(MultiThreaded());
    pipeline->EnableOccurrencePath(EnableOccurrencePath());
    pipeline->Run(context, root, world ? world->AsWorld() : nullptr);
}

bool BaseStage::GetIsAborted() const
{
    return mContext ? mContext->GetIsAborted() : false;
}

// Without a context there is nowhere to keep the flag: the call has no effect and GetIsAborted
// goes on returning false.
void BaseStage::SetIsAborted(bool b)
{
    if (mContext)
        mContext->SetIsAborted(b);
}
} // namespace Graphics
} // namespace Vyx
