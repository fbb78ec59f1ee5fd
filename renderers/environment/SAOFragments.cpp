/*
 * Prepares depth data on the GPU for scripts: one fragment rebuilds camera-space depth from a
 * depth target, with a chain of smaller levels, and the other copies or converts a depth target
 * into a separate background mask. In the first, Prepare reads the inputs, settles sizes and
 * creates or reuses textures, targets and effects, and Run then draws the reconstruction, an
 * optional downscale and the minify levels, in that order. Resources stay in the fragments between
 * runs and are replaced when they no longer fit. Targets from the device cache are released
 * explicitly, so their origin matters.
 */
#include "renderers/environment/SAOFragments.h"

#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/FragmentLibraryAccess.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::ATarget;
using Objects::AutoPtr;
using Objects::UString;

namespace
{
UString* Id(const char16_t* text)
{
    return Objects::Intern(text);
}


bool IsDx9(Devices::AVirtualDevice& device)
{
    static UString* const name = Id(u"VirtualDeviceDx9");
    return device.ClassName() == name;
}

// The Direct3D 11 test, interned once and safely from any thread.
bool IsDx11(Devices::AVirtualDevice& device)
{
    static UString* const name = Id(u"VirtualDeviceDx11");
    return device.ClassName() == name;
}

template <class Set>
void AddInput(Devices::AFragment& f, const char16_t* name, int type, const Set& setDefault)
{
    AutoPtr<Devices::InParameter> p = new (std::nothrow) Devices::InParameter(&f, Id(name), type);
    if (!p)
        return;
    setDefault(*p);
    f.Inputs().Add(p.Get());
}

void AddOutput(Devices::AFragment& f, const char16_t* name, int type)
{
    AutoPtr<Devices::OutParameter> p = new (std::nothrow) Devices::OutParameter(&f, Id(name), type);
    if (p)
        f.Outputs().Add(p.Get());
}

// Returns null both when the effect cannot be acquired and when the cache answers with its error
// effect, so a shader that did not load counts as a failure instead of being drawn with. Without a
// library folder the effect is looked up with a null path.
Devices::EffectInstance* NewInstance(Devices::AVirtualDevice& device, const char16_t* name,
                                     const Devices::ShaderMacro* macros, int count)
{
    const FragmentLibraryAccess* library = FragmentLibrary();
    UString* folder = library && library->shaderFilePath ? library->shaderFilePath() : nullptr;
    Devices::ARenderEffect* effect =
        Devices::AcquireEffect(&device, name, macros, count, nullptr, folder ? folder->Text() : nullptr);
    if (!effect || effect == device.Caches().Effects().ErrorEffect())
        return nullptr;
    return effect->NewInstance();
}

// A target as a texture, with a sampler whose multisample flag is set only
// for a multisampled target on Direct3D 11.
Devices::TextureInstance* AsTexture(Devices::AVirtualDevice& device, ATarget* target)
{
    Devices::ASamplerState state(Devices::eFilterLinear, Devices::eAddressClamp);
    state.Multisampled(IsDx11(device) && target->SampleCount() >= 2);
    Devices::ASamplerState* sampler = device.Caches().SamplerStates().Acquire(&state);
    return new (std::nothrow) Devices::TextureInstance(target, sampler);
}

// A null value clears both parameters. The sampler is touched only when the effect has the texture
// parameter, and an effect without that parameter is left alone.
void SetTexture(Devices::EffectInstance* effect, const char16_t* texture, const char16_t* sampler,
                Devices::TextureInstance* value)
{
    if (AParameter* t = effect->Parameter(Id(texture)))
    {
        t->AsCountedObject(value);
        if (AParameter* s = effect->Parameter(Id(sampler)))
            s->AsSampler(value ? value->SamplerState() : nullptr);
    }
}

// One full-screen pass from a source target into a destination target,
// which stays bound.
void Pass(Devices::ADrawContext& context, ATarget* source, ATarget* destination, Devices::EffectInstance* effect,
          const char16_t* texture, const char16_t* sampler)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    AutoPtr<Devices::TextureInstance> bound = AsTexture(device, source);
    SetTexture(effect, texture, sampler, bound);
    ATarget* targets[1] = {destination};
    device.BindTargets(1, targets, nullptr, false, true);
    Devices::Sys::mDrawManager->DrawScreenQuad(context, true, effect, 0.0f, true);
    // The effect instance outlives this call while bound does not, so its texture and sampler are
    // cleared to leave no link to the source.
    SetTexture(effect, texture, sampler, nullptr);
}

Devices::ADrawContext* ContextOf(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    return running ? running->DrawContext() : nullptr;
}

Devices::ARenderCamera* CameraOf(AParameter* p)
{
    Devices::IRenderCamera* c = p ? p->AsCamera() : nullptr;
    return c ? static_cast<Devices::ARenderCamera*>(c->GetInterface(Devices::ARenderCamera::InterfaceID())) : nullptr;
}
} // namespace

// No input gets a default here, and Prepare looks them up by name, so their order is free.
// SAO_CSZMipLevels is both an input and an output: the input is a request, the output the count
// after Prepare has adjusted it.
SAOReconstructCameraSpaceZFragment::SAOReconstructCameraSpaceZFragment()
{
    Name(Id(u"SAO_ReconstructCameraSpaceZ_Fragment"));
    FeatureLevel(30);
    AddInput(*this, u"final", AParameter::eTarget, [](AParameter&) {});
    AddInput(*this, u"camera", AParameter::eCamera, [](AParameter&) {});
    AddInput(*this, u"depthstencil", AParameter::eTarget, [](AParameter&) {});
    AddInput(*this, u"backgroundMask", AParameter::eTarget, [](AParameter&) {});
    AddInput(*this, u"SAO_CSZMipLevels", AParameter::eInt, [](AParameter&) {});
    AddInput(*this, u"isCameraSpaceDepth", AParameter::eBool, [](AParameter&) {});
    AddInput(*this, u"UseSmallAOBuffer", AParameter::eBool, [](AParameter&) {});
    AddOutput(*this, u"MipmapCSZTexture", AParameter::eTexture);
    AddOutput(*this, u"CSZTarget", AParameter::eTarget);
    AddOutput(*this, u"SAO_CSZMipLevels", AParameter::eInt);
}

// A copy takes the settings but not the texture, targets and effects, so it builds its own and
// does not release a target that the original still holds.
SAOReconstructCameraSpaceZFragment::SAOReconstructCameraSpaceZFragment(
    const SAOReconstructCameraSpaceZFragment& other)
    : AScriptProcFragment(other), mMipLevels(other.mMipLevels), mMipsEnabled(other.mMipsEnabled),
      mCameraSpaceDepth(other.mCameraSpaceDepth)
{
}

// Only a target from the cache is given back by hand; level 0 of the fragment's own texture goes
// with its holder.
SAOReconstructCameraSpaceZFragment::~SAOReconstructCameraSpaceZFragment()
{
    if (mCSZTarget && mCSZTargetFromCache)
        mCSZTarget->Release();
}

// Fills the members that Run draws with and answers false when a needed input is missing or a
// needed resource cannot be made. Later steps depend on earlier ones: the level count has to be
// final before the texture is compared, and the texture has to exist before its level 0 can serve
// as the target.
bool SAOReconstructCameraSpaceZFragment::Prepare(void* interpreter)
{
    Devices::ADrawContext* context = ContextOf(interpreter);
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    if (!device)
        return false;
    Devices::ARenderCamera* camera = CameraOf(EffectiveInput(Id(u"camera")));
    if (!camera)
        return false;
    mNearClip = camera->NearClip();
    mFarClip = camera->FarClip();
    mPerspective = camera->IsPerspective();
    mProjection = camera->ProjectionMatrix();
    AParameter* finalIn = EffectiveInput(Id(u"final"));
    ATarget* final = finalIn ? finalIn->AsTarget() : nullptr;
    if (!final || !mProjection)
        return false;
    const int W = final->Width(), H = final->Height();
    AParameter* mipsIn = EffectiveInput(Id(u"SAO_CSZMipLevels"));
    AParameter* smallIn = EffectiveInput(Id(u"UseSmallAOBuffer"));
    AParameter* depthIn = EffectiveInput(Id(u"depthstencil"));
    AParameter* backgroundIn = EffectiveInput(Id(u"backgroundMask"));
    AParameter* cameraSpaceIn = EffectiveInput(Id(u"isCameraSpaceDepth"));
    if (!mipsIn || !smallIn || !depthIn || !backgroundIn || !cameraSpaceIn)
        return false;
    // There are no extra levels on Direct3D 9 or once the minify effect has failed. The count
    // leaves out level 0, hence the + 1 wherever the texture is concerned.
    mMipLevels = mMipsEnabled && !IsDx9(*device) ? mipsIn->AsInt() : 0;
    if (mMipLevels < 0)
        mMipLevels = 0;
    mSmallBuffer = smallIn->AsBool();
    mDepthTarget = depthIn->AsTarget();
    mBackgroundTarget = backgroundIn->AsTarget();
    mCameraSpaceDepth = cameraSpaceIn->AsBool();
    if (!mDepthTarget || device->Caps().Query(1, 8) == mCameraSpaceDepth)
        return false;
    // Made on first need. A failure here does not fail the run: it turns the levels off, for later
    // runs and copies too, and level 0 alone is produced.
    if (mMipLevels > 0 && mMipsEnabled && !mMinify)
    {
        mMinify = NewInstance(*device, u"SAO_Minify", nullptr, 0);
        if (!mMinify)
        {
            mMipsEnabled = false;
            mMipLevels = 0;
        }
    }
    int tw = W, th = H;
    // Half the size takes one level less, so the smallest level stays the same: 1920 x 1080 with 5
    // levels ends at 60 x 33, and so does 960 x 540 with 4.
    if (mSmallBuffer)
    {
        tw = W / 2;
        th = H / 2;
        if (mMipLevels > 0)
            --mMipLevels;
    }
    // The test against 30 comes before the shifts to keep them within an int. The shorter side
    // bounds the count: for 960 x 540, 9 levels pass as 512 fits in 540, while 10 would need 1024.
    if (tw < 1 || th < 1 || mMipLevels >= 30 || (1 << mMipLevels) > tw || (1 << mMipLevels) > th)
        return false;
    if (mCSZTexture && (mCSZTexture->Width() != tw || mCSZTexture->Height() != th ||
                        mCSZTexture->MipLevels() != mMipLevels + 1))
    {
        // Without the small buffer the target is level 0 of this very texture, so the two are
        // dropped together.
        mCSZTexture = nullptr;
        mCSZTextureInstance = nullptr;
        if (mCSZTarget && mCSZTargetFromCache)
            mCSZTarget->Release();
        mCSZTarget = nullptr;
    }
    if (mCSZTarget && (mCSZTarget->Width() != W || mCSZTarget->Height() != H))
    {
        if (mCSZTargetFromCache)
            mCSZTarget->Release();
        mCSZTarget = nullptr;
    }
    const Objects::EFormat format = device->Caps().GetCompatibleFormat(Objects::EFORMAT_B8G8R8A8_UNORM, 1, 1, 0);
    if (!mCSZTexture)
    {
        Devices::TextureAttribute a;
        a.kind = Devices::eRasterKind2D;
        a.width = tw;
        a.height = th;
        a.format = format;
        a.mipLevels = mMipLevels + 1;
        Devices::ASimpleTexture* made = nullptr;
        if (device->Caches().Textures().Acquire(nullptr, a, nullptr, Devices::eResizeKeep, made) !=
                Devices::eTextureCacheSuccess ||
            !made || made->MipLevels() != mMipLevels + 1)
        {
            // The cache may have answered with a texture of another level count; the holder takes
            // it over so that it is let go on return.
            AutoPtr<Devices::ASimpleTexture> drop = made;
            return false;
        }
        mCSZTexture = made;
        mCSZTextureInstance = new (std::nothrow) Devices::TextureInstance(
            made, device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressClamp));
        if (!mCSZTextureInstance)
            return false;
    }
    // At full size the reconstruction draws straight into level 0 and needs no scale pass. A cache
    // target left from the small mode is given back first.
    if (!mSmallBuffer)
    {
        if (mCSZTarget && mCSZTargetFromCache)
            mCSZTarget->Release();
        if (!mCSZTarget || mCSZTargetFromCache)
            mCSZTarget = mCSZTexture->Target(0, 0);
        mCSZTargetFromCache = false;
    }
    else if (!mCSZTarget || !mCSZTargetFromCache)
    {
        // In the small mode the depth is first rebuilt here at the full size of final, W x H, and
        // Run then scales it into level 0 of the half-size texture.
        mCSZTarget = device->Caches().Targets().AcquireTarget(W, H, format, 1, 0);
        mCSZTargetFromCache = true;
    }
    if (!mCSZTarget)
        return false;

    const int samples = mDepthTarget->SampleCount();
    // The shader differs by sample count and by use of a background, so both go into the key: 4
    // samples with a background give RCSZShader_SC4_BGM. The instance sits in the device's cache,
    // where another fragment can find it under the same key, so Run sets its parameters again
    // before drawing.
    std::u16string key = u"RCSZShader_SC" + Vyx::OS::Utf8ToUtf16(std::to_string(samples));
    if (mBackgroundTarget)
        key += u"_BGM";
    UString* keyName = Id(key.c_str());
    Devices::EffectInstanceCache& instances = device->Caches().EffectInstances();
    mReconstruction = instances.Acquire(keyName);
    if (!mReconstruction)
    {
        const std::string count = std::to_string(samples);
        // count must outlive the macro array, which points into it. The second macro is passed on
        // only with a background target.
        Devices::ShaderMacro macros[2] = {{"SAMPLE_COUNT", count.c_str()}, {"USE_BACKGROUND_DEPTH_TEXTURE", nullptr}};
        mReconstruction = NewInstance(*device, u"SAO_ReconstructCSZ", macros, mBackgroundTarget ? 2 : 1);
        if (!mReconstruction)
            return false;
        mReconstruction->Name(keyName);
        instances.Add(mReconstruction);
    }
    if (mSmallBuffer && !mScale && !(mScale = NewInstance(*device, u"SAO_Scale", nullptr, 0)))
        return false;
    return true;
}

bool SAOReconstructCameraSpaceZFragment::Run(void* interpreter)
{
    Devices::ADrawContext* context = ContextOf(interpreter);
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    if (!device)
        return false;
    device->Viewport(nullptr);
    if (!Prepare(interpreter))
        return false;
    if (AParameter* p = mReconstruction->Parameter(Id(u"gCameraRange")))
        p->AsFloat2(mNearClip, mFarClip);
    if (AParameter* p = mReconstruction->Parameter(Id(u"gPerspectiveFlag")))
        p->AsBool(mPerspective);
    if (AParameter* p = mReconstruction->Parameter(Id(u"gProjection")))
        p->AsMatrix(mProjection->Matrix().Data());
    AutoPtr<Devices::TextureInstance> background;
    if (mBackgroundTarget)
    {
        background = AsTexture(*device, mBackgroundTarget);
        SetTexture(mReconstruction, u"gBGDepthTex", u"gBGDepthSamp", background);
    }
    Pass(*context, mDepthTarget, mCSZTarget, mReconstruction, u"gDepthTex", u"gDepthSamp");
    // Pass clears just the depth texture it bound itself, so the background is cleared separately.
    if (mBackgroundTarget)
        SetTexture(mReconstruction, u"gBGDepthTex", u"gBGDepthSamp", nullptr);
    if (mSmallBuffer)
    {
        AutoPtr<ATarget> level0 = mCSZTexture->Target(0, 0);
        if (!level0)
            return false;
        Pass(*context, mCSZTarget, level0, mScale, u"gSourceTex", u"gSourceSamp");
    }
    if (mMipLevels > 0)
    {
        // The same texture is read and written here, one level at a time: gPreviousMIPNumber is k
        // - 1 while level k is the target, so the levels must be drawn in rising order. With 4
        // levels the loop draws 1 to 4 and passes 0 to 3.
        SetTexture(mMinify, u"gCSZSource", u"gCSZSourceSamp", mCSZTextureInstance);
        for (int k = 1; k <= mMipLevels; ++k)
        {
            AutoPtr<ATarget> level = mCSZTexture->Target(k, 0);
            if (!level)
                break;
            if (AParameter* p = mMinify->Parameter(Id(u"gPreviousMIPNumber")))
                p->AsInt(k - 1);
            if (AParameter* p = mMinify->Parameter(Id(u"gRenderTargetSize")))
                p->AsFloat2(float(level->Width()), float(level->Height()));
            ATarget* targets[1] = {level.Get()};
            device->BindTargets(1, targets, nullptr, false, true);
            Devices::Sys::mDrawManager->DrawScreenQuad(*context, true, mMinify, 0.0f, true);
            device->CommandMode(Devices::eCommandModeReadBack);
        }
        SetTexture(mMinify, u"gCSZSource", u"gCSZSourceSamp", nullptr);
    }
    // The level targets go with their holders here: leave the device bound
    // to the depth target this fragment keeps, never to a freed level.
    if (mSmallBuffer || mMipLevels > 0)
    {
        ATarget* kept[1] = {mCSZTarget.Get()};
        device->BindTargets(1, kept, nullptr, false, true);
    }
    AParameter* textureOut = Output(Id(u"MipmapCSZTexture"));
    AParameter* targetOut = Output(Id(u"CSZTarget"));
    AParameter* levelsOut = Output(Id(u"SAO_CSZMipLevels"));
    if (!textureOut || !targetOut || !levelsOut)
        return false;
    textureOut->AsTexture(mCSZTextureInstance);
    targetOut->AsTarget(mCSZTarget);
    levelsOut->AsInt(mMipLevels);
    // The flag is added by hand so that the count is marked as set and changed, even when it is 0.
    levelsOut->Flags(levelsOut->Flags() | AParameter::kFlagSetAndChanged);
    // Neither the depth target nor the shared instance is held on to after a finished run; Prepare
    // fetches both again.
    mDepthTarget = nullptr;
    mReconstruction = nullptr;
    return true;
}

// Run fetches the outputs by index, so backgroundMask must stay first and final second.
SAO_GenerateBackgroundMaskFragment::SAO_GenerateBackgroundMaskFragment()
{
    Name(Id(u"VE_SAO_GenerateBackgroundMask_Fragment"));
    FeatureLevel(30);
    AddInput(*this, u"final", AParameter::eTarget, [](AParameter&) {});
    AddInput(*this, u"depthstencil", AParameter::eTarget, [](AParameter&) {});
    AddOutput(*this, u"backgroundMask", AParameter::eTarget);
    AddOutput(*this, u"final", AParameter::eTarget);
}

// The mask target is left out of the copy: DropMask releases it, and two fragments must not
// release the same one.
SAO_GenerateBackgroundMaskFragment::SAO_GenerateBackgroundMaskFragment(const SAO_GenerateBackgroundMaskFragment& other)
    : AScriptProcFragment(other)
{
}

SAO_GenerateBackgroundMaskFragment::~SAO_GenerateBackgroundMaskFragment()
{
    DropMask();
}

void SAO_GenerateBackgroundMaskFragment::DropMask()
{
    if (mMaskTarget)
        mMaskTarget->Release();
    mMaskTarget = nullptr;
}

bool SAO_GenerateBackgroundMaskFragment::Run(void* interpreter)
{
    Devices::ADrawContext* context = ContextOf(interpreter);
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    AParameter* depthIn = EffectiveInput(Id(u"depthstencil"));
    mDepthTarget = depthIn ? depthIn->AsTarget() : nullptr;
    if (!device || !mDepthTarget)
        return false;
    mSingleSampled = mDepthTarget->SampleCount() == 1;
    // A plain copy keeps the format of the source, while the drawn pass writes a 32-bit float.
    // Going from one sample to four can therefore remake the mask even when the size stays the
    // same.
    const Objects::EFormat format = mSingleSampled ? mDepthTarget->Format() : Objects::EFORMAT_R32_FLOAT;
    // The mask follows the depth target in size and in what it holds.
    if (mMaskTarget && (mMaskTarget->Width() != mDepthTarget->Width() ||
                        mMaskTarget->Height() != mDepthTarget->Height() || mMaskTarget->Format() != format))
        DropMask();
    if (!mMaskTarget)
        mMaskTarget = device->Caches().Targets().AcquireTarget(mDepthTarget->Width(), mDepthTarget->Height(), format, 1, 0);
    if (!mMaskTarget)
        return false;
    if (mSingleSampled)
    {
        if (!device->CopyTarget(mDepthTarget, mMaskTarget))
            return false;
    }
    else
    {
        // One instance per sample count: the effect reads that many samples.
        const int samples = mDepthTarget->SampleCount();
        // The instance is kept until the sample count changes, since SAMPLE_COUNT is fixed when
        // the effect is acquired.
        if (!mMaskInstance || mMaskInstanceSamples != samples)
        {
            const std::string count = std::to_string(samples);
            const Devices::ShaderMacro macro{"SAMPLE_COUNT", count.c_str()};
            mMaskInstance = NewInstance(*device, u"SAO_GenBGMask", &macro, 1);
            mMaskInstanceSamples = mMaskInstance ? samples : 0;
            if (!mMaskInstance)
                return false;
        }
        Pass(*context, mDepthTarget, mMaskTarget, mMaskInstance, u"gDepthTex", u"gDepthSamp");
    }
    AParameter* maskOut = Output(0);
    AParameter* finalOut = Output(1);
    AParameter* finalIn = EffectiveInput(Id(u"final"));
    if (!maskOut || !finalOut || !finalIn)
        return false;
    maskOut->AsTarget(mMaskTarget);
    // The final target is handed through untouched, so a script can chain further steps on this
    // fragment.
    finalOut->AsTarget(finalIn->AsTarget());
    return true;
}
} // namespace Graphics
} // namespace Vyx
