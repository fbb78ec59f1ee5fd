/*
 * Limits a child stage's drawing to a region by marking that region in the stencil buffer with a
 * second, private renderer. Initialize builds that renderer, its camera, the two state blocks and
 * the effect for the copy, and RunInternal refuses to work until they all exist. Each run reads
 * the arguments into members and then takes one of two paths: RunDirect makes the mask first and
 * draws the child through it, while RunDeferred draws the child offscreen, makes the mask and
 * copies the image through it. Both share RunMaskPass and the clipping state, and each PushAndSet
 * must be matched by a PopStates.
 */
#include "pipeline/stages/wrappers/RegionDrawStage.h"

#include <cmath>
#include <new>

#include "pipeline/stages/base/StageNames.h"
#include "pipeline/stages/draw/BaseStage.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
// Interned once, on the first call; the static keeps the string object for later lookups.
Objects::UString* MaskWorldName()
{
    static Objects::UString* const name = Objects::Intern(u"Mask World");
    return name;
}
Objects::UString* DirectStencilingName()
{
    static Objects::UString* const name = Objects::Intern(u"Direct Stenciling");
    return name;
}
Objects::UString* InverseRegionName()
{
    static Objects::UString* const name = Objects::Intern(u"Inverse Region");
    return name;
}

void RemoveByName(Devices::AParameterSet& set, Objects::UString* name)
{
    const int index = set.IndexOfName(name);
    if (index >= 0)
        set.RemoveAt(index);
}

// The fallback is used only when the stage has no such argument; an argument that is present wins
// even when it is false.
bool BoolArgument(IStage& stage, Objects::UString* name, bool fallback)
{
    AParameter* p = stage.Arguments()[name];
    return p ? p->AsBool() : fallback;
}

void SetBool(IStage& stage, Objects::UString* name, bool value)
{
    if (AParameter* p = stage.Arguments()[name])
        p->AsBool(value);
}

void SetTarget(IStage& stage, Objects::UString* name, Devices::ATarget* target)
{
    if (AParameter* p = stage.Arguments()[name])
        p->AsTarget(target);
}

// A stencil test against the reference 1 on both faces.
Devices::_SStencilOperation StencilOp(Devices::EStencilOperation pass, Devices::ECompare function)
{
    // Failing either the stencil or the depth test keeps the stored value, so the stencil can
    // change only through the pass operation. The mask uses Replace with Always and writes 1
    // wherever it draws; the clipping test uses Keep, so drawing through the mask does not alter
    // it.
    Devices::_SStencilOperation op;
    op.fail = Devices::eStencilKeep;
    op.depthFail = Devices::eStencilKeep;
    op.pass = pass;
    op.func = function;
    return op;
}
} // namespace

RegionDrawStage::RegionDrawStage(IStage* child, Devices::AVirtualDevice* device)
    : AParentStage(device), mChild(child)
{
    // A failed allocation is not reported here; Initialize checks the context and returns false.
    mContext = new (std::nothrow) Devices::ADrawContext(Device());
}

RegionDrawStage::~RegionDrawStage()
{
    // The offscreen target came from the device's target cache and goes back there; it is not
    // deleted here.
    if (mOffscreen && Device())
        Device()->Caches().Targets().Release(mOffscreen);
    // After a deferred run the composite texture still refers to the offscreen target, and the
    // solid effect to the composite texture. Both links are cut while the members are still alive.
    if (mComposite)
        mComposite->TheTexture(nullptr);
    if (mSolidTexture)
        mSolidTexture->Texture(nullptr);
}

bool RegionDrawStage::Initialize(bool attach)
{
    Devices::AVirtualDevice* device = Device();
    mMask = new (std::nothrow) BaseStage(device);
    if (!mMask || !mContext || !device)
    {
        Devices::Sys::Error(u"RegionDrawStage: out of memory, or no device, while initializing.");
        return false;
    }
    // Not attached here: some arguments are removed first, and the mask renderer is linked in as a
    // child of this stage by the Attach below.
    mMask->Initialize(false);
    // Taken out before Attach, so that this stage's own "Clear Color Buffer", meant for the drawn
    // child, has no counterpart in the mask renderer to be shared with.
    for (Objects::UString* gone : {Names::BackgroundColor(), Names::ClearColorBuffer(), Names::Lighting()})
        RemoveByName(mMask->Arguments(), gone);
    // The mask renderer must exist by now, because this call adds it to the list of children.
    InitializeParameterSets();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);

    // Both matrices leave coordinates as they are, so a mask rectangle with x from -1 to 0 and y
    // from -1 to 1 covers the left half of the target: on one 800 pixels wide, columns 0 to 399.
    if (!mMaskCamera)
        mMaskCamera = Objects::MakeShared<Devices::ARenderCamera>(new Objects::SharedMatrix(),
                                                                  new Objects::SharedMatrix());
    if (!mSolid)
    {
        Devices::ARenderEffect* solid = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        if (solid)
            mSolid = solid->NewInstance();
        // This is another interface of the instance that mSolid owns, held as a plain pointer, so
        // it is valid only as long as mSolid keeps that instance.
        mSolidTexture = mSolid ? static_cast<Devices::SolidEffectInstance*>(
                                     mSolid->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                               : nullptr;
        if (mSolidTexture)
        {
            // White at full opacity, so that the effect's colour does not tint or fade the copied
            // image.
            mSolidTexture->Color(vec3<float>{1.0f, 1.0f, 1.0f});
            mSolidTexture->Opacity(1.0f);
        }
    }
    // Starts without a target; RunDeferred gives it the offscreen image of the current run.
    if (!mComposite)
        mComposite = new (std::nothrow)
            Devices::TextureInstance(static_cast<Devices::ATarget*>(nullptr), device->StockSamplerState());

    Devices::RenderStateCache& cache = device->Caches().RenderStates();
    Devices::ABaseRenderState* cullCCW = cache.Acquire(Objects::Intern(u"FillCullCCW"));
    if (!mMaskState)
    {
        mMaskState = new (std::nothrow) Devices::ABaseRenderState(nullptr, Devices::eStateAll);
        if (mMaskState)
        {
            if (cullCCW)
                mMaskState->RasterizerState() = cullCCW->RasterizerState();
            Devices::ADepthStencilState& ds = mMaskState->DepthStencilState();
            // Drawn whatever the scene's depth, leaving the depth alone.
            ds.depthEnable = false;
            ds.depthWrite = false;
            ds.stencilEnable = true;
            // Every pixel the mask world covers gets the reference value 1, whichever face is
            // drawn. Overlapping geometry just writes the same 1 again.
            ds.front = ds.back = StencilOp(Devices::eStencilReplace, Devices::eCompareAlways);
            ds.reference = 1;
            // The mask pass has the real target bound, so without this its geometry would show up
            // in the image.
            if (Devices::ABaseRenderState* colorOff = cache.Acquire(Objects::Intern(u"ColorOff")))
                mMaskState->BlendState() = colorOff->BlendState();
        }
    }
    if (!mClippingState)
    {
        mClippingState = new (std::nothrow) Devices::ABaseRenderState(nullptr, Devices::eStateAll);
        if (mClippingState)
        {
            if (cullCCW)
                mClippingState->RasterizerState() = cullCCW->RasterizerState();
            if (Devices::ABaseRenderState* blendOff = cache.Acquire(Objects::Intern(u"BlendOff")))
                mClippingState->BlendState() = blendOff->BlendState();
            BuildClippingDepthStencil();
        }
    }
    // The stage may already be attached at this point. RunInternal tests most of these objects
    // again, so a run after a failure here returns false.
    if (!mMaskCamera || !mSolidTexture || !mComposite || !mMaskState || !mClippingState)
    {
        Devices::Sys::Error(
            u"RegionDrawStage: the mask camera, composite effect or states could not be made.");
        return false;
    }
    return true;
}

// Builds the state afresh and replaces the whole depth-stencil part, leaving rasterizer and blend
// alone. A covered pixel holds 1 and an uncovered one 0: Equal lets the covered pixel through,
// while NotEqual, for the inverse region, lets the uncovered one through.
void RegionDrawStage::BuildClippingDepthStencil()
{
    if (!mClippingState)
        return;
    Devices::ADepthStencilState ds;
    ds.stencilEnable = true;
    ds.front = ds.back =
        StencilOp(Devices::eStencilKeep, mInverseRegion ? Devices::eCompareNotEqual : Devices::eCompareEqual);
    ds.reference = 1;
    mClippingState->DepthStencilState() = ds;
}

void RegionDrawStage::InitializeParameterSets()
{
    AParentStage::InitializeParameterSets();
    if (StageList* children = Children())
    {
        // The drawn child may be null; the stage then has the mask renderer as its only child
        // here.
        if (mChild)
            children->Add(mChild);
        children->Add(mMask.Get());
    }
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"RegionDrawStage");
    Devices::AParameterSet& args = Arguments();
    Declare(args, MaskWorldName(), AParameter::eWorld);
    if (AParameter* p = Declare(args, DirectStencilingName(), AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = Declare(args, InverseRegionName(), AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = Declare(args, Names::ClearColorBuffer(), AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = Declare(args, Names::ClearDepthBuffer(), AParameter::eBool))
        p->AsBool(true);
}

// Lists the names that the given child must not share with this stage, because this stage sets
// them itself or because they concern the other child only.
void RegionDrawStage::ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names)
{
    // The null check keeps a null child from matching a mask renderer that does not exist.
    if (child && child == static_cast<IStage*>(mMask.Get()))
    {
        if (arguments)
            for (Objects::UString* name :
                 {Names::ListOfAgentStrings(), Names::Camera(), Names::World(), Names::LODStrategy(),
                  Names::OverrideEffectInstance(), Names::ClearDepthBuffer()})
                names.Add(name);
        else
            names.Add(Names::ListOfAgents());
    }
    else if (child && child == mChild)
    {
        // The run methods write the child's "Target", in deferred mode with the offscreen target.
        // Were the entry shared, that would overwrite this stage's own "Target", and the next run
        // would read the offscreen target as its destination.
        names.Add(Names::Target());
        if (arguments)
        {
            // These are kept apart for the same reason: direct mode switches the child's depth
            // clear off, which must not change the setting the user gave this stage.
            names.Add(Names::ClearColorBuffer());
            names.Add(Names::ClearDepthBuffer());
        }
    }
}

void RegionDrawStage::MultiThreaded(bool on)
{
    if (mChild)
        mChild->MultiThreaded(on);
}

bool RegionDrawStage::MultiThreaded()
{
    return mChild ? mChild->MultiThreaded() : false;
}

void RegionDrawStage::EnableOccurrencePath(bool on)
{
    if (mChild)
        mChild->EnableOccurrencePath(on);
}

bool RegionDrawStage::EnableOccurrencePath()
{
    return mChild ? mChild->EnableOccurrencePath() : false;
}

// Copies the arguments into members at the start of a run. The targets and the world are plain
// pointers read anew, not owned by this stage.
bool RegionDrawStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    if (AParameter* p = args[Names::Target()])
        mTarget = p->AsTarget();
    if (AParameter* p = args[Names::DepthStencil()])
        mDepthStencil = p->AsTarget();
    AParameter* world = args[MaskWorldName()];
    mMaskWorld = world ? world->AsWorld() : nullptr;
    mDirectStenciling = BoolArgument(*this, DirectStencilingName(), false);
    const bool inverse = BoolArgument(*this, InverseRegionName(), false);
    // The comparison function depends on this flag alone, so the clipping state is rebuilt only
    // when the flag changes.
    if (inverse != mInverseRegion)
    {
        mInverseRegion = inverse;
        BuildClippingDepthStencil();
    }
    mClearColor = BoolArgument(*this, Names::ClearColorBuffer(), true);
    mClearDepth = BoolArgument(*this, Names::ClearDepthBuffer(), true);
    // The box is left, top, right, bottom. Without the argument the members keep their initial
    // inverted values, which RunDeferred takes as no box.
    if (AParameter* p = args[Names::Viewport()])
    {
        const vec4<float> box = p->AsFloat4();
        mViewport[0] = box.x;
        mViewport[1] = box.y;
        mViewport[2] = box.z;
        mViewport[3] = box.w;
    }
    return true;
}

// Saves all three states before setting any, so one PopStates restores exactly what was there.
// Anything the caller sets on the device in between is undone as well.
void RegionDrawStage::PushAndSet(Devices::ABaseRenderState& block)
{
    Devices::AVirtualDevice* device = Device();
    device->PushRasterizerState();
    device->PushDepthStencilState();
    device->PushBlendState();
    device->SetRasterizerState(block.RasterizerState());
    device->SetDepthStencilState(block.DepthStencilState());
    device->SetBlendState(block.BlendState());
}

void RegionDrawStage::PopStates()
{
    Devices::AVirtualDevice* device = Device();
    device->PopRasterizerState();
    device->PopDepthStencilState();
    device->PopBlendState();
}

// Fills the stencil buffer for the clipping test. It must run after whatever could clear the
// depth-stencil target and before the first drawing that uses mClippingState.
void RegionDrawStage::RunMaskPass(double time, void* data, bool run, bool limitToViewport)
{
    Devices::AParameterSet& mask = mMask->Arguments();
    if (AParameter* p = mask[Names::Camera()])
        p->AsCamera(mMaskCamera.Get());
    if (AParameter* p = mask[Names::World()])
        p->AsWorld(mMaskWorld);
    // With a viewport box the stage resets the stencil itself, inside the box
    // only; otherwise the mask renderer's clear does (the device clears whole
    // targets).
    SetBool(*mMask, Names::ClearDepthBuffer(), !limitToViewport);
    PushAndSet(*mMaskState);
    if (limitToViewport)
    {
        Devices::AVirtualDevice* device = Device();
        // The clears below act on the bound targets, and the mask renderer has not bound any yet
        // at this point.
        device->BindTargets(1, &mTarget, mDepthStencil, false, true);
        device->Viewport(nullptr);
        // The normal test wants 1, so 0 fails outside the box; the inverse test wants anything but
        // 1, so 1 fails there.
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Outside the box the stencil fails the clipping test.
        device->Clear(Devices::eClearStencil, none, 0.0f, mInverseRegion ? 1 : 0);
        // Inside the box the stencil starts at 0 and the mask then writes 1 where it covers. For a
        // box of 100, 50, 300, 250 and the inverse region, a pixel at 10, 10 keeps 1 and is
        // blocked, an uncovered one at 200, 100 has 0 and passes, and a covered one has 1 and is
        // blocked. Edges are rounded to the nearest pixel, so 10.6 becomes 11.
        device->ClearRegion(int(std::lround(mViewport[0])), int(std::lround(mViewport[1])),
                            int(std::lround(mViewport[2])), int(std::lround(mViewport[3])),
                            Devices::eClearDepth | Devices::eClearStencil, none, 1.0f, 0);
    }
    RunChildStage(mMask.Get(), time, data, run);
    PopStates();
}

// The mask comes first here, since the child is tested against it while drawing. The viewport box
// is not used for the stencil in this mode.
bool RegionDrawStage::RunDirect(double time, void* data, bool run)
{
    RunMaskPass(time, data, run, false);
    if (!mChild)
        return true;
    // Set on every direct run, because an earlier deferred run leaves the offscreen target in this
    // argument.
    SetTarget(*mChild, Names::Target(), mTarget);
    // The child's depth clear would wipe the stencil of the mask.
    SetBool(*mChild, Names::ClearDepthBuffer(), false);
    PushAndSet(*mClippingState);
    RunChildStage(mChild, time, data, run);
    PopStates();
    return true;
}

// Needs a target and a device, which RunInternal has checked. A target going from 800 x 600 to
// 1024 x 768 releases the old offscreen target and acquires a new one. If that fails, the member
// stays null, the run returns false and the next run tries again.
Devices::ATarget* RegionDrawStage::OffscreenFor(Devices::ATarget* target)
{
    if (mOffscreen && mOffscreen->Width() == target->Width() && mOffscreen->Height() == target->Height())
        return mOffscreen;
    Devices::TargetCache& cache = Device()->Caches().Targets();
    if (mOffscreen)
        cache.Release(mOffscreen);
    mOffscreen = cache.AcquireTarget(target->Width(), target->Height(), target->Format(),
                                     target->SampleCount(), target->Quality());
    return mOffscreen;
}

// The child runs before the mask, the reverse of RunDirect: it may clear or write the
// depth-stencil target, which would destroy a mask made earlier.
bool RegionDrawStage::RunDeferred(double time, void* data, bool run)
{
    Devices::AVirtualDevice* device = Device();
    Devices::ATarget* offscreen = OffscreenFor(mTarget);
    if (!offscreen)
        return false;
    if (mChild)
    {
        SetTarget(*mChild, Names::Target(), offscreen);
        // Passed on at every run, as a direct run may have switched the child's depth clear off.
        SetBool(*mChild, Names::ClearColorBuffer(), mClearColor);
        SetBool(*mChild, Names::ClearDepthBuffer(), mClearDepth);
        // Without a colour clear the child draws over the current image.
        if (!mClearColor)
            device->CopyTarget(mTarget, offscreen);
        RunChildStage(mChild, time, data, run);
    }
    // The initial box has its right edge at -2e30 and its left at 2e30, so it counts as empty. So
    // does a box of zero width or height; the mask then applies to the whole target.
    const bool boxed = mViewport[2] > mViewport[0] && mViewport[3] > mViewport[1];
    RunMaskPass(time, data, run, boxed);

    // The solid effect samples the composite texture, which in turn refers to the offscreen
    // target, so both links are set before the quad is drawn.
    mComposite->TheTexture(offscreen);
    mSolidTexture->Texture(mComposite.Get());
    // The child and the mask renderer have run since, so the real target is bound again for the
    // copy.
    device->BindTargets(1, &mTarget, mDepthStencil, false, true);
    PushAndSet(*mClippingState);
    // The copy is an image, not scene geometry: it goes through the clipping
    // stencil whatever the winding of the device's screen quad, and neither
    // tests nor overwrites the depth the child left.
    Devices::ARasterizerState raster = mClippingState->RasterizerState();
    // Changed on local copies, so mClippingState keeps its own culling and depth settings for
    // direct runs. PopStates below takes these overrides off the device too.
    raster.cullMode = Devices::eCullNone;
    device->SetRasterizerState(raster);
    Devices::ADepthStencilState stencilOnly = mClippingState->DepthStencilState();
    stencilOnly.depthEnable = false;
    stencilOnly.depthWrite = false;
    device->SetDepthStencilState(stencilOnly);
    device->BeginDraw();
    // Without a draw manager nothing is copied, but BeginDraw and EndDraw stay paired and the
    // states are still restored.
    if (Devices::Sys::mDrawManager)
        Devices::Sys::mDrawManager->DrawScreenQuad(*mContext, true, mSolid.Get(), 0.0f, false);
    device->EndDraw(false);
    PopStates();
    return true;
}

bool RegionDrawStage::RunInternal(double time, void* data, bool run)
{
    InterpretParameters();
    // After a failed Initialize some of these are null; the methods below use them without further
    // checks.
    if (!mMask || !mMaskState || !mClippingState || !mSolidTexture || !mComposite || !Device())
        return false;
    if (!mTarget || !mDepthStencil)
    {
        // The region lives in the stencil of "DepthStencil"; without it the
        // child's image would not be limited to the region.
        Devices::Sys::Warning(
            u"RegionDrawStage: \"Target\" or \"DepthStencil\" is not set; nothing is drawn.");
        return false;
    }
    if (!run)
    {
        // Prepare only: the children bind and read; nothing is composed.
        if (mChild)
            RunChildStage(mChild, time, data, false);
        RunChildStage(mMask.Get(), time, data, false);
        return true;
    }
    // RunDirect has no failing path, so its result is not looked at; RunDeferred fails when no
    // offscreen target can be had.
    if (mDirectStenciling)
        RunDirect(time, data, run);
    else if (!RunDeferred(time, data, run))
        return false;
    return true;
}
} // namespace Graphics
} // namespace Vyx
