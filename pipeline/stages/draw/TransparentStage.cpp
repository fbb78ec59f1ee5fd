/*
 * Draws a list of collected transparent states, blended over what the targets already hold. A run
 * fetches the list and the camera from the arguments, sorts the list by depth, commits the blend
 * states and then makes one or two culled passes. Each pass binds the targets, reads the remaining
 * arguments into members and the draw context, and has the list draw itself. Initialize must come
 * first, since it declares the parameters and creates the draw context. The three state setters
 * are kept between runs so that their states can be reused.
 */
#include "pipeline/stages/draw/TransparentStage.h"

#include <new>

#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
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
// The sort type that orders far to near along the sort vector.
constexpr unsigned kSortDepth = 3;
// "Transparency Method" that draws far faces before near ones.
constexpr int kTwoPassMethod = 1;

// Gives null when the parameter is missing, holds nothing, or holds an object that does not answer
// to the list's interface; callers treat these cases alike.
TraversalStateList* ListOf(IStage& stage)
{
    AParameter* p = stage.Arguments()[Names::TransparencyList()];
    Objects::ARefCounted* object = p ? p->AsCountedObject() : nullptr;
    return object ? static_cast<TraversalStateList*>(object->GetInterface(TraversalStateList::InterfaceID()))
                  : nullptr;
}
} // namespace

TransparentStage::TransparentStage(Devices::AVirtualDevice* device) : IStage(device)
{
    mFrontCull.Initialization(Device());
    mBackCull.Initialization(Device());
    mBlend.Initialization(Device());
}

TransparentStage::~TransparentStage() = default;

bool TransparentStage::Initialize(bool attach)
{
    InitializeParameterSets();
    InitializeDrawContext();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void TransparentStage::InitializeParameterSets()
{
    Devices::AParameterSet& args = Arguments();
    Devices::AParameterSet& props = Properties();
    if (AParameter* p = Declare(args, Names::TransparencyMethod(), AParameter::eInt))
        p->AsInt(0);
    Declare(args, Names::TransparencyList(), AParameter::eCountedObject);
    Declare(args, Names::Viewport(), AParameter::eBox2);
    Declare(args, Names::OverrideEffectInstance(), AParameter::eEffectInstance);
    Declare(args, Names::Camera(), AParameter::eCamera);
    Declare(args, Names::Lighting(), AParameter::eLighting);
    Declare(args, Names::Target(), AParameter::eTarget);
    Declare(args, Names::DepthStencil(), AParameter::eTarget);
    if (AParameter* p = Declare(args, Names::ExtraColorAndAlpha(), AParameter::eColor))
        p->AsFloat4(0.0f, 0.0f, 0.0f, 1.0f);
    Declare(props, Names::Target(), AParameter::eTarget);
    Declare(props, Names::DepthStencil(), AParameter::eTarget);
    if (AParameter* p = Declare(props, Names::StageName(), AParameter::eString))
        p->AsString(u"TransparentStage");
}

void TransparentStage::InitializeDrawContext()
{
    auto* context = new (std::nothrow) Devices::ADrawContext(Device());
    if (!context)
    {
        Devices::Sys::Error(u"Out of memory while creating a stage's draw context.");
        return;
    }
    mContext = context;
}

void TransparentStage::SetTargets()
{
    StageArguments::BindAndPublishTargets(*this, Context());
}

bool TransparentStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    Devices::ADrawContext* context = Context();
    const bool cameraPresent = StageArguments::ApplyViewportAndCamera(*this, context);
    AParameter* effect = args[Names::OverrideEffectInstance()];
    mOverrideEffect = effect ? effect->AsEffectInstance() : nullptr;
    if (AParameter* p = args[Names::ExtraColorAndAlpha()])
        mExtraColor = p->AsFloat4();
    if (AParameter* p = args[Names::Lighting()])
        if (context)
            context->GlobalGraphicScheme(p->AsLighting());
    // Checked last, so the viewport, camera, effect, colour and lighting have been taken over even
    // when there is no list.
    if (!ListOf(*this))
        return false;
    return cameraPresent;
}

bool TransparentStage::Draw(double, void*, bool run)
{
    // Targets and arguments are handled before `run` is tested, so a pass with `run` false still
    // binds, publishes and reads but draws nothing.
    SetTargets();
    const bool draw = InterpretParameters();
    if (!run)
        return true;
    Devices::ADrawContext* context = Context();
    if (!context || !context->VirtualDevice())
        return true;
    Devices::AVirtualDevice* device = context->VirtualDevice();
    device->BeginDraw();
    context->OverrideEffectInstance(mOverrideEffect.Get());
    context->ExtraColorAndAlpha(mExtraColor);
    // When the parameters are not usable, the list is skipped but BeginDraw and EndDraw still form
    // a pair.
    if (draw)
        if (TraversalStateList* list = ListOf(*this))
            list->Draw(*context);
    device->EndDraw(false);
    return true;
}

void TransparentStage::DrawCulled(Devices::StateSetter& states, Devices::ECull cull, int currentCull, double time,
                                  void* data, bool run)
{
    // The wanted mode is already in force, so there is nothing to commit and nothing to restore
    // afterwards.
    if (currentCull == cull)
    {
        Draw(time, data, run);
        return;
    }
    // The cull mode is recorded into the setter only when it has no valid states to commit; later
    // passes reuse what was recorded.
    if (!states.CommitIfValid(false))
    {
        states.CullMode(cull);
        states.CommitNewStates();
    }
    Draw(time, data, run);
    states.RestorePreviousState();
}

bool TransparentStage::RunInternal(double time, void* data, bool run)
{
    TraversalStateList* list = ListOf(*this);
    if (!list)
        return false;
    Devices::IRenderCamera* camera = StageArguments::ArgumentCamera(*this);
    // Leaves before any target is bound or published. An empty list or a missing camera counts as
    // success, unlike a missing list.
    if (!camera || list->Count() == 0)
        return true;

    // Far to near along the viewing direction. A camera without a view matrix
    // leaves the order as it is.
    auto* renderCamera = dynamic_cast<Devices::ARenderCamera*>(camera);
    Objects::SharedMatrix* view = renderCamera ? renderCamera->ViewMatrix() : nullptr;
    if (view)
    {
        // The third column holds the factors that turn a world position into view depth: x*m(0,2)
        // + y*m(1,2) + z*m(2,2). The translation m(3,2) is left out because it shifts every depth
        // equally and cannot change the order. With an identity view the vector is (0, 0, 1), so a
        // state at z = 9 is drawn before one at z = 5.
        const Objects::ADevMatrix& m = view->Matrix();
        list->SortType(kSortDepth);
        list->SortVector(vec3<float>{m(0, 2), m(1, 2), m(2, 2)});
        list->Sort();
    }

    // Source alpha weighs the new colour against the old: at alpha 0.25 the result is 0.25 of the
    // source plus 0.75 of the target. Depth is still tested, so opaque geometry hides what lies
    // behind it, but not written, so transparent surfaces do not block one another.
    if (!mBlend.CommitIfValid(false))
    {
        mBlend.SourceBlend(0, Devices::eBlendSrcAlpha);
        mBlend.DestinationBlend(0, Devices::eBlendInvSrcAlpha);
        mBlend.AlphaDestinationBlend(0, Devices::eBlendInvSrcAlpha);
        mBlend.SetBlendEnable(0, true);
        mBlend.DepthWriteEnable(false);
        mBlend.DepthFunction(Devices::eCompareLess);
        mBlend.CommitNewStates();
    }

    AParameter* method = Arguments()[Names::TransparencyMethod()];
    const int transparencyMethod = method ? method->AsInt() : 0;
    // Read once for both passes; this holds because DrawCulled restores the previous states before
    // it returns.
    const int currentCull = Device() ? Device()->RasterizerState().cullMode : 0;

    // Culling front faces first draws the far sides of objects, and the pass below then blends
    // their near sides over them. Any other method value makes only the second pass.
    if (transparencyMethod == kTwoPassMethod)
        DrawCulled(mFrontCull, Devices::eCullFront, currentCull, time, data, run);
    DrawCulled(mBackCull, Devices::eCullBack, currentCull, time, data, run);

    mBlend.RestorePreviousState();
    return true;
}

bool TransparentStage::GetIsAborted() const
{
    return mContext ? mContext->GetIsAborted() : false;
}

void TransparentStage::SetIsAborted(bool b)
{
    // The flag lives in the draw context, so a request made before Initialize has created one is
    // dropped.
    if (mContext)
        mContext->SetIsAborted(b);
}
} // namespace Graphics
} // namespace Vyx
