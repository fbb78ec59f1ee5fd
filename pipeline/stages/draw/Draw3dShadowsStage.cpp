/*
 * Puts a shadow-map pass in front of the two passes of Draw3dStage. A run reads the arguments,
 * borrows two square targets from the device's cache, runs the shadow child into them, and shows
 * the colour target in the host's texture while the opaque and transparent passes draw. Both
 * targets then go back to the cache. Two recorded state changes apply to the shadow pass alone:
 * stencil off and, on request, the opposite culling mode. If a target cannot be had, the other two
 * passes still run.
 */
#include "pipeline/stages/draw/Draw3dShadowsStage.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"
#include "pipeline/stages/draw/OpaqueStage.h"
#include "pipeline/stages/draw/ShadowMapStage.h"
#include "pipeline/stages/draw/TransparentStage.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/TextureInstance.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
Objects::UString* ResolutionName()
{
    static Objects::UString* const name = Objects::Intern(u"Shadow Map Resolution");
    return name;
}
Objects::UString* SecondDepthName()
{
    static Objects::UString* const name = Objects::Intern(u"Shadow Map Second Depth");
    return name;
}
Objects::UString* ShadowEffectName()
{
    static Objects::UString* const name = Objects::Intern(u"Shadow Map Effect Instance");
    return name;
}
Objects::UString* ShadowTextureName()
{
    static Objects::UString* const name = Objects::Intern(u"Shadow Map Texture");
    return name;
}

void SetTargetArgument(IStage& stage, Objects::UString* name, Devices::ATarget* target)
{
    if (AParameter* p = stage.Arguments()[name])
        p->AsTarget(target);
}

void Clean(IStage& stage, Objects::UString* name)
{
    if (AParameter* p = stage.Arguments()[name])
        p->IsDirty(false);
}
} // namespace

Draw3dShadowsStage::Draw3dShadowsStage(Devices::AVirtualDevice* device) : Draw3dStage(device)
{
    mStencilOff.Initialization(Device());
    mCullFlip.Initialization(Device());
}

Draw3dShadowsStage::~Draw3dShadowsStage() = default;

bool Draw3dShadowsStage::Initialize(bool attach)
{
    // Created before the base Initialize runs, because that calls the virtual
    // InitializeParameterSets, and the override below adds mShadow to the children. The base is
    // given false so that attaching happens once, at the end, with the three children in place.
    mShadow = new (std::nothrow) ShadowMapStage(Device());
    if (!mShadow)
    {
        Devices::Sys::Error(u"Out of memory while creating the shadow pass of a 3D shadows stage.");
        return false;
    }
    mShadow->Initialize(false);
    if (!Draw3dStage::Initialize(false))
        return false;
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void Draw3dShadowsStage::InitializeParameterSets()
{
    Draw3dStage::InitializeParameterSets();
    if (StageList* children = Children())
    {
        // The base version has just added the opaque and the transparent pass; the list is rebuilt
        // to put the shadow pass first.
        children->Clear();
        children->Add(mShadow.Get());
        children->Add(GetOpaqueStage());
        children->Add(GetTransparentStage());
    }
    if (AParameter* p = Properties()[Names::StageName()])
        p->AsString(u"Draw3dShadowsStage");
    Devices::AParameterSet& args = Arguments();
    // The members supply the defaults, 512 pixels and second depth on. InterpretParameters reads
    // them back from the arguments on each run.
    if (AParameter* p = Declare(args, ResolutionName(), AParameter::eInt))
        p->AsInt(mResolution);
    if (AParameter* p = Declare(args, SecondDepthName(), AParameter::eBool))
        p->AsBool(mSecondDepth);
    Declare(args, ShadowEffectName(), AParameter::eEffectInstance);
    Declare(args, ShadowTextureName(), AParameter::eTexture);
}

// Replaces the base version without calling it. The names added are those the child keeps to
// itself instead of sharing them with this stage. The shadow pass keeps its own targets, viewport,
// clear switches and override effect, because it draws into the map and not into the scene's
// targets. For the opaque pass no argument is listed, only the transparency list among its
// properties.
void Draw3dShadowsStage::ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names)
{
    const bool transparent = child == static_cast<IStage*>(GetTransparentStage());
    const bool shadow = child == static_cast<IStage*>(mShadow.Get());
    if (arguments)
    {
        if (transparent)
        {
            names.Add(Names::World());
            names.Add(Names::ListOfAgentStrings());
        }
        else if (shadow)
        {
            for (Objects::UString* name :
                 {Names::ListOfAgentStrings(), Names::Viewport(), Names::Target(), Names::DepthStencil(),
                  Names::ClearColorBuffer(), Names::ClearDepthBuffer(), Names::OverrideEffectInstance()})
                names.Add(name);
        }
        return;
    }
    if (transparent)
        names.Add(Names::ListOfAgents());
    else if (shadow)
    {
        for (Objects::UString* name :
             {Names::ListOfAgents(), Names::Target(), Names::DepthStencil(), Names::TransparencyList()})
            names.Add(name);
    }
    else
        names.Add(Names::TransparencyList());
}

bool Draw3dShadowsStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    AParameter* effect = args[ShadowEffectName()];
    // Handed over by hand, because ExcludeFromChild keeps the shadow pass's override effect apart
    // from the one of this stage. Without a shadow effect the child's argument is set to null,
    // which drops an earlier one.
    if (AParameter* p = mShadow ? mShadow->Arguments()[Names::OverrideEffectInstance()] : nullptr)
        p->AsEffectInstance(effect ? effect->AsEffectInstance() : nullptr);
    if (AParameter* p = args[ResolutionName()])
        mResolution = p->AsInt();
    if (AParameter* p = args[SecondDepthName()])
        mSecondDepth = p->AsBool();
    AParameter* texture = args[ShadowTextureName()];
    mShadowTexture = texture ? texture->AsTexture() : nullptr;
    return true;
}

void Draw3dShadowsStage::RunShadowPass(double time, void* data, bool run)
{
    Devices::AVirtualDevice* device = Device();
    const int cull = device ? device->RasterizerState().cullMode : Devices::eCullNone;
    // A device that culls nothing has no opposite mode, so the pass then runs unflipped. Otherwise
    // eCullBack becomes eCullFront and eCullFront becomes eCullBack, and the map receives the
    // faces that the device would normally leave out.
    if (!mSecondDepth || cull == Devices::eCullNone)
    {
        RunChildStage(mShadow.Get(), time, data, run);
        return;
    }
    // Recorded on first use: a later change of the device's mode keeps the
    // flip recorded first.
    if (!mCullFlip.CommitIfValid(false))
    {
        mCullFlip.CullMode(cull == Devices::eCullFront ? Devices::eCullBack : Devices::eCullFront);
        mCullFlip.CommitNewStates();
    }
    RunChildStage(mShadow.Get(), time, data, run);
    // Undone at once, so that the opaque and transparent passes cull as the device was set.
    mCullFlip.RestorePreviousState();
}

bool Draw3dShadowsStage::RunInternal(double time, void* data, bool run)
{
    InterpretParameters();
    Devices::AVirtualDevice* device = Device();
    if (!mShadow || !device)
    {
        RunOpaqueAndTransparent(time, data, run);
        return true;
    }
    Devices::TargetCache& cache = device->Caches().Targets();
    // A resolution the cache refuses (it reports it) leaves the map out; the
    // scene is drawn all the same.
    Devices::ATarget* colour = cache.AcquireTarget(mResolution, mResolution, Objects::EFORMAT_R32_FLOAT);
    Devices::ATarget* depth =
        cache.AcquireTarget(mResolution, mResolution, Objects::EFORMAT_D24_UNORM_S8_UINT);
    // The pass needs both targets. If only one was acquired the pass is skipped, and that one is
    // still released below, where each pointer is checked by itself.
    if (colour && depth)
    {
        SetTargetArgument(*mShadow, Names::Target(), colour);
        SetTargetArgument(*mShadow, Names::DepthStencil(), depth);
        if (!mStencilOff.CommitIfValid(false))
        {
            mStencilOff.StencilEnable(false);
            mStencilOff.CommitNewStates();
        }
        RunShadowPass(time, data, run);
        // The stencil change must not reach the visible passes, which run with the device's own
        // setting.
        mStencilOff.RestorePreviousState();
        // The texture gets the map only after the shadow pass has finished writing it, and before
        // the opaque pass, which may read it.
        if (mShadowTexture)
            mShadowTexture->TheTexture(colour);
    }
    // The targets are still held during these passes; released earlier, the map could be taken and
    // overwritten by another user of the cache while the scene reads it.
    RunOpaqueAndTransparent(time, data, run);
    if (depth)
        cache.Release(depth);
    if (colour)
    {
        // The map goes back to the cache, where another user may take it:
        // the host's texture no longer shows it.
        if (mShadowTexture && mShadowTexture->Target() == colour)
            mShadowTexture->TheTexture(nullptr);
        cache.Release(colour);
    }
    // The flags are cleared after the children have run, so that the children can still see what
    // was changed for this run.
    if (GetTransparentStage())
        Clean(*GetTransparentStage(), Names::TransparencyList());
    for (Objects::UString* name : {Names::Target(), Names::DepthStencil(), Names::OverrideEffectInstance()})
        Clean(*mShadow, name);
    return true;
}
} // namespace Graphics
} // namespace Vyx
