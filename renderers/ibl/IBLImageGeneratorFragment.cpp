/*
 * Builds prefiltered lighting maps from an environment image: a volume with one latitude-longitude
 * slice per shininess exponent, a diffuse map equal to the slice of the lowest exponent and, with
 * tone mapping, a tone-mapped copy of the source. Run drives it all: Init reads the inputs,
 * borrows work targets and prepares the source, Generate filters it on the device or on the
 * processor, and the Save methods publish the textures. The steps share their work targets through
 * members, which ReleaseTargets gives back after success and failure alike, while the finished
 * textures stay with the fragment.
 */
#include "renderers/ibl/IBLImageGeneratorFragment.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "renderers/ibl/RadianceFilter.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/FragmentLibraryAccess.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::ATarget;
using Devices::TextureInstance;
using Objects::AutoPtr;
using Objects::UString;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr Objects::EFormat kHalfFormat = Objects::EFORMAT_R16G16B16A16_FLOAT;   // 58
constexpr Objects::EFormat kFloatFormat = Objects::EFORMAT_R32G32B32A32_FLOAT;  // 66
constexpr Objects::EFormat kToneMappedFormat = Objects::EFORMAT_R8G8B8A8_UNORM; // 46
// One convolution pass fills a square of this side for one tile of output pixels. At output width
// 128 a tile is 16 pixels wide, so each output pixel owns 512 / 16 = 32 by 32 texels, which are
// then reduced to one. CreateTargets repeats the number as 512.0, so the two must change together.
constexpr int kReductionSide = 512;
// The denormals-are-zero bit of the SSE control register. Flush-to-zero is a separate bit, which
// Run leaves as it finds it.
constexpr unsigned kDenormalsAreZero = 0x40;

UString* Id(const char16_t* text)
{
    return Objects::Intern(text);
}

// The default is written before the parameter joins the input list. If the allocation fails the
// input is left out, which is why Init tests each input it reads for null.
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

// A direct default: the value, then the flags of a value set and changed.
void SetFlags(AParameter& p)
{
    p.Flags(p.Flags() | AParameter::kFlagSetAndChanged);
}

// The result is on loan from the device's target cache, so each one has to be handed to GiveBack
// in the end.
ATarget* AcquireWorkTarget(Devices::AVirtualDevice& device, int width, int height, Objects::EFormat format)
{
    return device.Caches().Targets().AcquireTarget(width, height, format, 1, 0);
}

void GiveBack(AutoPtr<ATarget>& target)
{
    // Release ends the loan; clearing the pointer then drops the reference held here. Because the
    // pointer is cleared, a second call does nothing, so ReleaseTargets can run after an Init that
    // stopped halfway.
    if (target)
        target->Release();
    target = nullptr;
}

// A texture instance over a target's pixels with a cached sampler.
TextureInstance* FromTarget(Devices::AVirtualDevice& device, ATarget* target, int filter, int address)
{
    Devices::ASamplerState* sampler = device.Caches().SamplerStates().Acquire(
        static_cast<Devices::ETextureFilter>(filter), static_cast<Devices::ETextureAddress>(address));
    return new (std::nothrow) TextureInstance(target, sampler);
}

TextureInstance* FromTexture(Devices::AVirtualDevice& device, Devices::ARenderTexture* texture, int filter,
                             int address)
{
    Devices::ASamplerState* sampler = device.Caches().SamplerStates().Acquire(
        static_cast<Devices::ETextureFilter>(filter), static_cast<Devices::ETextureAddress>(address));
    return new (std::nothrow) TextureInstance(texture, sampler);
}

// The raster a texture instance samples: its texture or its target.
Devices::ASimpleTexture* SimpleTextureOf(TextureInstance* instance)
{
    Devices::ARenderTexture* t = instance ? instance->TheTexture() : nullptr;
    return t ? static_cast<Devices::ASimpleTexture*>(t->GetInterface(Devices::ASimpleTexture::InterfaceID()))
             : nullptr;
}

int RasterKindOf(TextureInstance* instance)
{
    if (!instance)
        return 0;
    if (ATarget* target = instance->Target())
        return target->RasterKind();
    Devices::ASimpleTexture* texture = SimpleTextureOf(instance);
    return texture ? texture->RasterKind() : 0;
}

int RasterWidth(TextureInstance* instance)
{
    if (ATarget* target = instance ? instance->Target() : nullptr)
        return target->Width();
    Devices::ASimpleTexture* texture = SimpleTextureOf(instance);
    return texture ? texture->Width() : 0;
}

// An instance may stand over a target or over a texture, and the target is asked first. With
// neither the answer is 0, which Init takes as a reason to refuse the source.
int RasterHeight(TextureInstance* instance)
{
    if (ATarget* target = instance ? instance->Target() : nullptr)
        return target->Height();
    Devices::ASimpleTexture* texture = SimpleTextureOf(instance);
    return texture ? texture->Height() : 0;
}

Objects::EFormat RasterFormat(TextureInstance* instance)
{
    if (ATarget* target = instance ? instance->Target() : nullptr)
        return target->Format();
    Devices::ASimpleTexture* texture = SimpleTextureOf(instance);
    return texture ? texture->Format() : Objects::EFORMAT_UNKNOWN;
}

// The answer decides the row order: it makes the direction table bottom-up and, for a cube source,
// turns on the row flip when the results are written.
bool IsGLCore(Devices::AVirtualDevice& device)
{
    static UString* const glCore = Objects::Intern(u"VirtualDeviceGLCore");
    return device.ClassName() == glCore;
}

} // namespace

// A missing effect, name or parameter is skipped without an error, so an effect need not declare
// them all. Passing a null texture empties the slot, which the passes below do after drawing so
// that a target is not still bound for reading when it is next drawn to. In that case the sampler
// parameter keeps its value unless one is passed.
void SetEffectTextureParameter(Devices::EffectInstance* effect, UString* textureName, UString* samplerName,
                               TextureInstance* texture, Devices::ASamplerState* sampler)
{
    if (!effect || !textureName)
        return;
    AParameter* t = effect->Parameter(textureName);
    if (!t)
        return;
    t->AsCountedObject(texture);
    AParameter* s = samplerName ? effect->Parameter(samplerName) : nullptr;
    if (!s)
        return;
    // An explicit sampler wins over the one carried by the texture instance.
    Devices::ASamplerState* chosen = sampler ? sampler : (texture ? texture->SamplerState() : nullptr);
    if (chosen)
        s->AsSampler(chosen);
}

void SetEffectFloat2Parameter(Devices::EffectInstance* effect, UString* name, float x, float y)
{
    if (AParameter* p = effect && name ? effect->Parameter(name) : nullptr)
        p->AsFloat2(x, y);
}

IBLImageGeneratorFragment::IBLImageGeneratorFragment()
{
    Name(Id(u"IBLImageGeneratorFragment"));
    // Inputs in their order; "SourceMap" has no default.
    AddInput(*this, u"SourceMap", AParameter::eTextureCube, [](AParameter&) {});
    AddInput(*this, u"MinShininess", AParameter::eFloat, [](AParameter& p) { p.AsFloat(1.0f); });
    AddInput(*this, u"MaxShininess", AParameter::eFloat, [](AParameter& p) { p.AsFloat(128.0f); });
    AddInput(*this, u"ShininessCount", AParameter::eInt, [](AParameter& p) { p.AsInt(8); });
    AddInput(*this, u"UseMRT", AParameter::eBool, [](AParameter& p) { p.AsBool(true); });
    AddInput(*this, u"Dimension", AParameter::eInt, [](AParameter& p) { p.AsInt(0); });
    AddInput(*this, u"UseCPU", AParameter::eBool, [](AParameter& p) { p.AsBool(false); });
    AddInput(*this, u"UseToneMapping", AParameter::eBool, [](AParameter& p) { p.AsBool(false); });
    AddInput(*this, u"RadianceExposure", AParameter::eFloat, [](AParameter& p) { p.AsFloat(0.0f); });
    AddInput(*this, u"IrradianceExposure", AParameter::eFloat, [](AParameter& p) { p.AsFloat(0.0f); });
    AddInput(*this, u"GlossyExposure", AParameter::eFloat, [](AParameter& p) { p.AsFloat(0.0f); });
    // The loop starts at 1 because input 0 is "SourceMap", which has no default to mark as set. An
    // input added ahead of it would break that.
    for (int i = 1; i < InputCount(); ++i)
        SetFlags(*Input(i));
    AddOutput(*this, u"RadianceMap", AParameter::eTexture);
    AddOutput(*this, u"DiffuseMap", AParameter::eTexture);
    AddOutput(*this, u"GlossyVolumeMap", AParameter::eTextureVolume);
}

IBLImageGeneratorFragment::IBLImageGeneratorFragment(const IBLImageGeneratorFragment& other)
    : AProcFragment(other)
{
    *this = other;
}

IBLImageGeneratorFragment& IBLImageGeneratorFragment::operator=(const IBLImageGeneratorFragment& other)
{
    // Without this test a self-assignment would clear the exponent list before copying from it and
    // would throw away the tables.
    if (&other == this)
        return *this;
    AProcFragment::operator=(other);
    mUseCPU = other.mUseCPU;
    mUseMRT = other.mUseMRT;
    mOutputWidth = other.mOutputWidth;
    mOutputHeight = other.mOutputHeight;
    mSourceWidth = other.mSourceWidth;
    mSourceHeight = other.mSourceHeight;
    mTileX = other.mTileX;
    mTileY = other.mTileY;
    mBlocksX = other.mBlocksX;
    mBlocksY = other.mBlocksY;
    mExponentCount = other.mExponentCount;
    mUseToneMapping = other.mUseToneMapping;
    mRadianceExposure = other.mRadianceExposure;
    mIrradianceExposure = other.mIrradianceExposure;
    mGlossyExposure = other.mGlossyExposure;
    mLatLongTarget = other.mLatLongTarget;
    mFullSourceTarget = other.mFullSourceTarget;
    mToneMappedTarget = other.mToneMappedTarget;
    mToneMappedRadianceTarget = other.mToneMappedRadianceTarget;
    mConvolutionSource = other.mConvolutionSource;
    mFullSource = other.mFullSource;
    mReductionTargets = other.mReductionTargets;
    mMultipleTargets = other.mMultipleTargets;
    mResultTargets = other.mResultTargets;
    mDimension = other.mDimension;
    mExponents.Clear();
    for (int i = 0; i < other.mExponents.Count(); ++i)
        mExponents.Add(other.mExponents[i]);
    mDirectionLookup = other.mDirectionLookup;
    // The owned tables are not shared: a copy builds its own when it needs them.
    mDirectionTable.reset();
    mDirectionTableWidth = mDirectionTableHeight = 0;
    mCubeToLatLong = other.mCubeToLatLong;
    mConvolution = other.mConvolution;
    mSummation = other.mSummation;
    mCopy = other.mCopy;
    mToneMapping = other.mToneMapping;
    mGlossyVolumeTexture = other.mGlossyVolumeTexture;
    mRadianceTexture = other.mRadianceTexture;
    mDiffuseTexture = other.mDiffuseTexture;
    mDownsample = other.mDownsample;
    // The half-float tables are treated like the direction table: the copy starts without them,
    // and GenerateOnProcessor builds them on first use.
    mHalfBase.reset();
    mHalfShift.reset();
    mFlipRows = other.mFlipRows;
    mResampleTarget = nullptr;
    return *this;
}

IBLImageGeneratorFragment::~IBLImageGeneratorFragment() = default;

// Spaces the exponents evenly in their base-2 logarithm, so neighbours differ by a constant
// factor. For 1 to 128 with a count of 8 the logarithms run from 0 to 7 in steps of 1, giving 1,
// 2, 4, 8, 16, 32, 64, 128. Both ends are included, and bad arguments leave the list empty.
bool IBLImageGeneratorFragment::CalcLogarithmicShininessValues(float min, float max, int count,
                                                               Objects::_ArrayList<float>& out)
{
    out.Clear();
    // A minimum of 0 has no logarithm: the list would hold NaN.
    if (!(min > 0.0f) || !(max > 0.0f) || max <= min || count < 2)
        return false;
    const float ln2 = std::log(2.0f);
    const float lo = std::log(min) / ln2;
    const float hi = std::log(max) / ln2;
    for (int i = 0; i < count; ++i)
        out.Add(std::pow(2.0f, lo + float(i) * (hi - lo) / float(count - 1)));
    return true;
}

// Spaces the exponents by a constant difference: 0 to 10 with a count of 5 gives 0, 2.5, 5, 7.5,
// 10. A minimum of 0 is allowed here because no logarithm is taken.
bool IBLImageGeneratorFragment::CalcLinearShininessValues(float min, float max, int count,
                                                          Objects::_ArrayList<float>& out)
{
    out.Clear();
    if (min < 0.0f || max < 0.0f || max <= min || count < 2)
        return false;
    for (int i = 0; i < count; ++i)
        out.Add(min + float(i) * (max - min) / float(count - 1));
    return true;
}

// Builds a cache name from the current sizes, so Init must have set them before the call. For a
// 128 by 64 output the direction lookup is named "IBLGeneration_UVtoDirLookup_128_64". The row
// order is not part of the name: it follows from the device, and the lookup goes through that
// device's caches.
Objects::KString IBLImageGeneratorFragment::ComputeKey(EKeyType type) const
{
    Objects::StringBuilder key;
    key.Append(u"IBLGeneration");
    switch (type)
    {
    case eKeyRadiance:
        key.Append(u"_Radiance_");
        key.Append(mSourceWidth);
        key.Append(u"_");
        key.Append(mSourceHeight);
        break;
    case eKeyDiffuse:
        key.Append(u"_Diffuse_");
        key.Append(mOutputWidth);
        key.Append(u"_");
        key.Append(mOutputHeight);
        break;
    case eKeyGlossy:
        key.Append(u"_Glossy_");
        key.Append(mOutputWidth);
        key.Append(u"_");
        key.Append(mOutputHeight);
        key.Append(u"_");
        key.Append(mExponents.Count());
        for (int i = 0; i < mExponents.Count(); ++i)
        {
            key.Append(u"_");
            key.Append(mExponents[i]);
        }
        break;
    case eKeyDirectionLookup:
        key.Append(u"_UVtoDirLookup_");
        key.Append(mOutputWidth);
        key.Append(u"_");
        key.Append(mOutputHeight);
        break;
    }
    return Objects::KString(key.Text(), key.Length());
}

// The caller binds the targets and sets the effect's parameters first; the quad then covers the
// current viewport.
void IBLImageGeneratorFragment::DrawPass(Devices::ADrawContext& context, Devices::EffectInstance* effect)
{
    Devices::Sys::mDrawManager->DrawScreenQuad(context, true, effect, 0.0f, false);
}

// With a target count, given as text, the effect is acquired with RENDER_TARGET_COUNT defined to
// it, so "4" and "1" ask for different variants. A null count defines no macro.
Devices::EffectInstance* IBLImageGeneratorFragment::NewEffectInstance(Devices::AVirtualDevice& device,
                                                                      const char16_t* name,
                                                                      const char* targetCount)
{
    const FragmentLibraryAccess* library = FragmentLibrary();
    UString* folder = library && library->shaderFilePath ? library->shaderFilePath() : nullptr;
    Devices::ShaderMacro macro{"RENDER_TARGET_COUNT", targetCount};
    Devices::ARenderEffect* effect = Devices::AcquireEffect(&device, name, targetCount ? &macro : nullptr,
                                                            targetCount ? 1 : 0, nullptr,
                                                            folder ? folder->Text() : nullptr);
    // The cache's error effect counts as a failure too; otherwise a broken shader would go on to
    // draw meaningless maps.
    if (!effect || effect == device.Caches().Effects().ErrorEffect())
        return nullptr;
    return effect->NewInstance();
}

bool IBLImageGeneratorFragment::Run(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    Devices::ADrawContext* context = running ? running->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    if (!device)
        return false;
    // The bound targets are put back at the end.
    AutoPtr<ATarget> bound[8];
    int boundCount = 0;
    // The count kept is the index of the last bound target plus one, so gaps survive and empty
    // slots at the end are dropped: A, null, C, null is restored as three slots. The counted
    // pointers keep the targets alive while the passes bind others.
    for (int i = 0; i < 8 && i < device->BoundTargetCount(); ++i)
    {
        bound[i] = device->BoundTarget(i);
        if (bound[i])
            boundCount = i + 1;
    }
    AutoPtr<ATarget> boundDepth = device->BoundDepthStencil();

    // Each pass writes computed values over its whole viewport, so blending would mix them with
    // old contents, and depth testing or culling could drop pixels.
    Devices::ExtendedStateSetter states(device);
    states.CommitIfValid(false);
    states.SetBlendEnable(0, false);
    states.DepthEnable(false);
    states.DepthWriteEnable(false);
    states.CullMode(Devices::eCullNone);
    states.CommitNewStates();
    device->Viewport(nullptr);

    bool ok = Init(*context);
    if (ok)
    {
        // Denormals stay exact while the maps are made.
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(saved & ~kDenormalsAreZero);
        ok = Generate(*context, mExponents);
        _mm_setcsr(saved);
    }
    // The outputs are set only after the whole run has succeeded, so a failed run leaves them with
    // what they held before.
    if (ok)
    {
        if (mUseToneMapping)
            SaveRadianceMapToOutput(*device);
        SaveDiffuseMapToOutput(*device);
        SaveGlossyVolumeMapToOutput(*device);
    }
    states.RestorePreviousState();
    ATarget* targets[8] = {};
    for (int i = 0; i < boundCount; ++i)
        targets[i] = bound[i].Get();
    if (boundCount > 0)
        device->BindTargets(boundCount, targets, boundDepth.Get());
    else
        device->BindTargets(0, nullptr, nullptr);
    // This comes after the caller's targets are bound again, so the work targets are no longer in
    // use on the device when the cache gets them back.
    ReleaseTargets();
    return ok;
}

// The order of the steps matters. The sizes come first because the targets and the cache key are
// made from them, and the targets and the direction texture must exist before a cube can be
// converted. A false return may leave some targets acquired; Run gives them back.
bool IBLImageGeneratorFragment::Init(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    AParameter* minIn = EffectiveInput(Id(u"MinShininess"));
    AParameter* maxIn = EffectiveInput(Id(u"MaxShininess"));
    AParameter* countIn = EffectiveInput(Id(u"ShininessCount"));
    if (!minIn || !maxIn || !countIn)
        return false;
    const float minShininess = minIn->AsFloat();
    const float maxShininess = maxIn->AsFloat();
    mExponentCount = countIn->AsInt();
    // Stricter than the helper below, which takes any minimum above 0; the negated form also
    // refuses NaN.
    if (!(minShininess >= 1.0f) || mExponentCount < 2)
        return false;
    // The result is not tested here. A maximum that is not above the minimum leaves the list
    // empty, and Generate then returns false.
    CalcLogarithmicShininessValues(minShininess, maxShininess, mExponentCount, mExponents);

    AParameter* cpuIn = EffectiveInput(Id(u"UseCPU"));
    AParameter* mrtIn = EffectiveInput(Id(u"UseMRT"));
    AParameter* toneIn = EffectiveInput(Id(u"UseToneMapping"));
    if (!cpuIn || !mrtIn || !toneIn)
        return false;
    mUseCPU = cpuIn->AsBool();
    mUseMRT = mrtIn->AsBool();
    mUseToneMapping = toneIn->AsBool();
    // The processor path has no tone mapping and no radiance map: asked for
    // both, the run fails rather than publish maps of the wrong kind.
    if (mUseCPU && mUseToneMapping)
        return false;
    if (mUseToneMapping)
    {
        AParameter* r = EffectiveInput(Id(u"RadianceExposure"));
        AParameter* i = EffectiveInput(Id(u"IrradianceExposure"));
        AParameter* g = EffectiveInput(Id(u"GlossyExposure"));
        if (!r || !i || !g)
            return false;
        mRadianceExposure = r->AsFloat();
        mIrradianceExposure = i->AsFloat();
        mGlossyExposure = g->AsFloat();
    }
    AParameter* sourceIn = EffectiveInput(Id(u"SourceMap"));
    TextureInstance* source = sourceIn ? sourceIn->AsTexture() : nullptr;
    if (!source || (!source->TheTexture() && !source->Target()))
        return false;
    Devices::ASamplerState* sampler =
        device.Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressWrap);
    if (!sampler)
        return false;
    // The sampler is set on the instance the input holds, so it stays in place there after the
    // run.
    source->SamplerState(sampler);

    AParameter* dimensionIn = EffectiveInput(Id(u"Dimension"));
    if (!dimensionIn)
        return false;
    const int dimension = dimensionIn->AsInt();
    if (dimension < 0 || dimension > 3)
        return false;
    mDimension = dimension;
    // Each step of the dimension doubles both sides: 0 gives 128 by 64, 1 gives 256 by 128 and 3
    // gives 1024 by 512. The range test above bounds the shift.
    mOutputWidth = 128 << dimension;
    mOutputHeight = 64 << dimension;
    const int h = RasterHeight(source);
    if (h <= 0)
        return false;
    mSourceHeight = h;
    // The width is derived from the height and not read from the raster, because a cube has to be
    // unrolled to 2:1: faces of 256 give 512 by 256. These sizes serve the full-size targets used
    // with tone mapping.
    mSourceWidth = 2 * h;
    // Tiles are square because both the output and 2048 by 1024 are 2:1. Dimension 0 has tiles of
    // 16 pixels in 8 by 4 blocks, dimension 3 tiles of 2 pixels in 512 by 256 blocks.
    // SumPixelValues relies on the square shape when it uses the tile width for both axes.
    mTileX = 2048 / mOutputWidth;
    mTileY = 1024 / mOutputHeight;
    mBlocksX = mOutputWidth / mTileX;
    mBlocksY = mOutputHeight / mTileY;

    mCubeToLatLong = NewEffectInstance(device, u"CubeToLatLong");
    if (!mCubeToLatLong)
        return false;
    if (!mUseCPU)
    {
        mSummation = NewEffectInstance(device, u"SumPixelValues");
        mCopy = NewEffectInstance(device, u"IBLCopyResult");
        if (!mSummation || !mCopy)
            return false;
    }
    if (mUseToneMapping && !(mToneMapping = NewEffectInstance(device, u"Canon_Tonemapping")))
        return false;

    if (!CreateTargets(device))
        return false;

    // The direction texture is shared by the generators of one size on a device.
    UString* key = Objects::Intern(ComputeKey(eKeyDirectionLookup).TextData());
    Devices::ASimpleTexture* cached = device.Caches().Textures().Find(key);
    if (cached)
    {
        mDirectionLookup = new (std::nothrow) TextureInstance(cached, sampler);
        // A cached texture is enough for the device path, but the processor path reads the float
        // table itself, so the table is built when it is absent or was made for another size.
        if (mUseCPU && (!mDirectionTable || mDirectionTableWidth != mOutputWidth ||
                        mDirectionTableHeight != mOutputHeight) &&
            !BuildDirectionTable(mOutputWidth, mOutputHeight, IsGLCore(device)))
            return false;
    }
    else
        mDirectionLookup = GenerateDirectionLookupTexture(context, mOutputWidth, mOutputHeight);
    if (!mDirectionLookup)
        return false;

    const int kind = RasterKindOf(source);
    mFlipRows = false;
    if (kind == Devices::eRasterKindCubeRequest4 || kind == Devices::eRasterKindCubeRequest5 ||
        kind == Devices::eRasterKindCube)
    {
        if (!GenerateLatLongTargetFromCube(context, source))
            return false;
        mConvolutionSource = FromTarget(device, mLatLongTarget, Devices::eFilterPoint, Devices::eAddressWrap);
        // Only a converted cube needs the flip. A 2D source keeps false from above, so its rows
        // are written in the order they have.
        mFlipRows = IsGLCore(device);
        // Tone mapping also publishes the source image at its own size, so the cube is converted a
        // second time into a larger target. The first conversion has the output size and feeds the
        // filter.
        if (mUseToneMapping)
        {
            if (!GenerateLatLongSourceTargetFromCube(context, source))
                return false;
            mFullSource = FromTarget(device, mFullSourceTarget, Devices::eFilterPoint, Devices::eAddressWrap);
        }
    }
    else if (kind == Devices::eRasterKind2D)
    {
        mConvolutionSource = source;
        if (mUseToneMapping)
            mFullSource = source;
    }
    else
        return false; // a source of another kind is neither converted nor read
    if (!mConvolutionSource || (mUseToneMapping && !mFullSource))
        return false;

    // The processor path reads four-float pixels, so another format or width is redrawn into a
    // float target. The height doubles from the output height until it reaches the source height,
    // capped at 1024: a source height of 300 with output height 64 goes 64, 128, 256, 512 and
    // gives 1024 by 512. A converted cube already has the output size but holds half floats, so it
    // passes through here just to change format.
    if (mUseCPU && !(RasterWidth(mConvolutionSource) == mOutputWidth &&
                     RasterFormat(mConvolutionSource) == kFloatFormat))
    {
        const int limit = std::min(RasterHeight(mConvolutionSource), 1024);
        int s = mOutputHeight;
        while (s < limit)
            s *= 2;
        mResampleTarget = AcquireWorkTarget(device, 2 * s, s, kFloatFormat);
        mDownsample = NewEffectInstance(device, u"Downsample");
        if (!mResampleTarget || !mDownsample)
            return false;
        ATarget* targets[1] = {mResampleTarget.Get()};
        device.BindTargets(1, targets, nullptr);
        SetEffectTextureParameter(mDownsample, Id(u"gSourceTex"), Id(u"gSourceSamp"), mConvolutionSource);
        DrawPass(context, mDownsample);
        // From here on the filter reads the redrawn image in place of the original source.
        mConvolutionSource =
            FromTarget(device, mResampleTarget, Devices::eFilterPoint, Devices::eAddressWrap);
        if (!mConvolutionSource)
            return false;
    }
    return true;
}

// Each target goes into a member as soon as it is acquired, so when a later one fails the earlier
// ones are still found and given back by ReleaseTargets.
bool IBLImageGeneratorFragment::CreateTargets(Devices::AVirtualDevice& device)
{
    mReductionTargets.clear();
    mMultipleTargets.clear();
    mLatLongTarget = AcquireWorkTarget(device, mOutputWidth, mOutputHeight, kHalfFormat);
    if (!mLatLongTarget)
        return false;
    if (!mUseCPU)
    {
        // The count is the base-2 logarithm of 512 / tile width. A tile of 16 gives 5 targets with
        // sides 512, 256, 128, 64, 32; a tile of 2 gives 8, down to side 4. Adding 0.5 before the
        // floor keeps a quotient that comes out slightly below a whole number from losing a level.
        const int n = static_cast<int>(std::floor(std::log(512.0 / double(mTileX)) / std::log(2.0) + 0.5));
        for (int i = 0; i < n; ++i)
        {
            AutoPtr<ATarget> t = AcquireWorkTarget(device, kReductionSide >> i, kReductionSide >> i, kHalfFormat);
            if (!t)
                return false;
            mReductionTargets.push_back(t);
        }
        // The first convolution target is the first reduction target itself, so it is on loan once
        // though it stands in both lists. The extra targets, at most three, let one pass write up
        // to four exponents.
        mMultipleTargets.push_back(mReductionTargets[0]);
        if (mUseMRT)
            for (int i = 1; i < std::min(mExponentCount, 4); ++i)
            {
                AutoPtr<ATarget> t = AcquireWorkTarget(device, kReductionSide, kReductionSide, kHalfFormat);
                if (!t)
                    return false;
                mMultipleTargets.push_back(t);
            }
    }
    if (mUseToneMapping)
    {
        mToneMappedTarget = AcquireWorkTarget(device, mOutputWidth, mOutputHeight, kToneMappedFormat);
        mToneMappedRadianceTarget = AcquireWorkTarget(device, mSourceWidth, mSourceHeight, kToneMappedFormat);
        mFullSourceTarget = AcquireWorkTarget(device, mSourceWidth, mSourceHeight, kHalfFormat);
        if (!mToneMappedTarget || !mToneMappedRadianceTarget || !mFullSourceTarget)
            return false;
    }
    return true;
}

bool IBLImageGeneratorFragment::ReleaseTargets()
{
    GiveBack(mLatLongTarget);
    for (AutoPtr<ATarget>& t : mReductionTargets)
        GiveBack(t);
    // The first entry is reduction target 0, given back above.
    for (size_t i = 1; i < mMultipleTargets.size(); ++i)
        GiveBack(mMultipleTargets[i]);
    mMultipleTargets.clear();
    mReductionTargets.clear();
    // One result target per exponent is held here, acquired by Generate and not by CreateTargets.
    for (AutoPtr<ATarget>& t : mResultTargets)
        GiveBack(t);
    mResultTargets.clear();
    GiveBack(mToneMappedTarget);
    GiveBack(mToneMappedRadianceTarget);
    GiveBack(mFullSourceTarget);
    GiveBack(mResampleTarget);
    // Instances over work targets would keep them from the cache's next user.
    mConvolutionSource = nullptr;
    mFullSource = nullptr;
    return true;
}

// The table has four floats per output pixel, so 128 by 64 takes 32768 floats. The old table and
// its recorded size are replaced together, and only once the new memory is there.
bool IBLImageGeneratorFragment::BuildDirectionTable(int width, int height, bool bottomUp)
{
    std::unique_ptr<float[]> table(new (std::nothrow) float[size_t(width) * size_t(height) * 4]);
    if (!table)
        return false;
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function that fills the table.
    Graphics::BuildDirectionTable(table.get(), width, height, bottomUp);
    mDirectionTable = std::move(table);
    mDirectionTableWidth = width;
    mDirectionTableHeight = height;
    return true;
}

// Fills the table in memory and uploads it under the key that Init searches for, so a later run of
// the same size can find the texture. The table stays in the member afterwards, ready for the
// processor path.
TextureInstance* IBLImageGeneratorFragment::GenerateDirectionLookupTexture(Devices::ADrawContext& context,
                                                                           int width, int height)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    if (!BuildDirectionTable(width, height, IsGLCore(device)))
        return nullptr;
    Devices::TextureAttribute a;
    a.kind = Devices::eRasterKind2D;
    a.width = width;
    a.height = height;
    // A pixel is four floats of 4 bytes, so a row of 128 pixels takes 2048 bytes.
    a.rowPitch = 16 * width;
    a.format = kFloatFormat;
    Devices::ASimpleTexture* texture = nullptr;
    UString* key = Objects::Intern(ComputeKey(eKeyDirectionLookup).TextData());
    if (device.Caches().Textures().Acquire(key, a, mDirectionTable.get(), Devices::eResizeExact, texture,
                                           Devices::eTextureCacheDefault) != Devices::eTextureCacheSuccess ||
        !texture)
        return nullptr;
    return FromTexture(device, texture, Devices::eFilterPoint, Devices::eAddressWrap);
}

// Draws the cube into the output-sized target, reading a direction for each pixel from the lookup
// texture. Init must have made both before this call.
bool IBLImageGeneratorFragment::GenerateLatLongTargetFromCube(Devices::ADrawContext& context, TextureInstance* cube)
{
    ATarget* targets[1] = {mLatLongTarget.Get()};
    context.VirtualDevice()->BindTargets(1, targets, nullptr);
    SetEffectTextureParameter(mCubeToLatLong, Id(u"gHDRCubeTex"), Id(u"HDRCubeSamp"), cube);
    SetEffectTextureParameter(mCubeToLatLong, Id(u"gDirectionTex"), Id(u"DirectionSamp"), mDirectionLookup);
    DrawPass(context, mCubeToLatLong);
    return true;
}

bool IBLImageGeneratorFragment::GenerateLatLongSourceTargetFromCube(Devices::ADrawContext& context,
                                                                    TextureInstance* cube)
{
    ATarget* targets[1] = {mFullSourceTarget.Get()};
    context.VirtualDevice()->BindTargets(1, targets, nullptr);
    SetEffectTextureParameter(mCubeToLatLong, Id(u"gHDRCubeTex"), Id(u"HDRCubeSamp"), cube);
    SetEffectTextureParameter(mCubeToLatLong, Id(u"gDirectionTex"), Id(u"DirectionSamp"), mDirectionLookup);
    DrawPass(context, mCubeToLatLong);
    return true;
}

// On the device path this creates the textures empty, then convolves and reduces tile by tile into
// one result target per exponent, and at the end copies those into the textures through mapped
// memory. The processor path branches off first and creates its textures with their data.
bool IBLImageGeneratorFragment::Generate(Devices::ADrawContext& context, const Objects::_ArrayList<float>& exponents)
{
    if (exponents.Count() == 0)
        return false;
    if (mUseCPU)
        return GenerateOnProcessor(context, exponents);
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    const Objects::EFormat format = mUseToneMapping ? kToneMappedFormat : kHalfFormat;
    const int count = exponents.Count();
    // Bytes per pixel: four 8-bit channels with tone mapping, four 16-bit halves without. At
    // output width 128 the row pitch is 512 or 1024 bytes.
    const int pixel = mUseToneMapping ? 4 : 8;
    Devices::TextureAttribute volume;
    volume.kind = Devices::eRasterKindCube; // with slices: a volume
    volume.width = mOutputWidth;
    volume.height = mOutputHeight;
    volume.depth = count;
    volume.rowPitch = pixel * mOutputWidth;
    volume.slicePitch = pixel * mOutputWidth * mOutputHeight;
    volume.format = format;
    Devices::ASimpleTexture* made = nullptr;
    if (device.Caches().Textures().Acquire(nullptr, volume, nullptr, Devices::eResizeKeep, made) !=
        Devices::eTextureCacheSuccess)
        return false;
    mGlossyVolumeTexture = made;
    Devices::TextureAttribute diffuse = volume;
    diffuse.kind = Devices::eRasterKind2D;
    diffuse.depth = 1;
    diffuse.slicePitch = 0;
    if (device.Caches().Textures().Acquire(nullptr, diffuse, nullptr, Devices::eResizeKeep, made) !=
        Devices::eTextureCacheSuccess)
        return false;
    mDiffuseTexture = made;
    if (mUseToneMapping)
    {
        Devices::TextureAttribute radiance = diffuse;
        // Taken from the raster and not from the 2:1 source size, so the texture matches a 2D
        // source of another shape.
        radiance.width = RasterWidth(mFullSource);
        radiance.height = RasterHeight(mFullSource);
        radiance.rowPitch = 4 * radiance.width;
        radiance.format = kToneMappedFormat;
        if (device.Caches().Textures().Acquire(nullptr, radiance, nullptr, Devices::eResizeKeep, made) !=
            Devices::eTextureCacheSuccess)
            return false;
        mRadianceTexture = made;
    }

    for (AutoPtr<ATarget>& t : mResultTargets)
        GiveBack(t);
    mResultTargets.clear();
    for (int i = 0; i < count; ++i)
    {
        // The results are half floats even when tone mapping is on, since tone mapping is applied
        // later, in GetFinalDataSource, to the finished values.
        AutoPtr<ATarget> t = AcquireWorkTarget(device, mOutputWidth, mOutputHeight, kHalfFormat);
        if (!t)
            return false;
        mResultTargets.push_back(t);
    }

    // With multiple targets 8 exponents go as 4 and 4, and 6 go as 4 and 2; without them each
    // exponent has a batch of its own.
    int batch = mUseMRT ? std::min(count, 4) : 1;
    int first = 0, remaining = count;
    while (remaining > 0)
    {
        // A single digit is enough because a batch is at most 4. The effect is made for each batch
        // because the macro must match the number of bound targets.
        char digits[4] = {char('0' + batch), 0};
        mConvolution = NewEffectInstance(device, u"IBLConvolutionPhong", digits);
        if (!mConvolution)
            return false;
        float shininess[4] = {1, 1, 1, 1};
        for (int k = 0; k < batch; ++k)
            shininess[k] = exponents[first + k];
        for (int by = 0; by < mBlocksY; ++by)
            for (int bx = 0; bx < mBlocksX; ++bx)
            {
                // The targets are bound again for each block because SumPixelValues binds its own
                // in between.
                ATarget* targets[4] = {};
                for (int k = 0; k < batch; ++k)
                    targets[k] = mMultipleTargets[size_t(k)].Get();
                device.BindTargets(batch, targets, nullptr);
                SetEffectTextureParameter(mConvolution, Id(u"gDirectionTex"), Id(u"DirectionSamp"),
                                          mDirectionLookup);
                SetEffectTextureParameter(mConvolution, Id(u"gHDRLatLongTex"), Id(u"gHDRLatLongSamp"),
                                          mConvolutionSource);
                SetEffectFloat2Parameter(mConvolution, Id(u"gTiling"), float(mTileX), float(mTileY));
                // This is the centre of the tile's first pixel in texture coordinates. With width
                // 128, 8 blocks and bx = 3 it is 1/256 + 3/8 = 0.37890625, which equals 48.5 /
                // 128, and pixel 48 is where the fourth tile of 16 begins.
                SetEffectFloat2Parameter(mConvolution, Id(u"gBlockTexCoord0"),
                                         1.0f / (2.0f * float(mOutputWidth)) + float(bx) / float(mBlocksX),
                                         1.0f / (2.0f * float(mOutputHeight)) + float(by) / float(mBlocksY));
                if (AParameter* p = mConvolution->Parameter(Id(u"gShininess")))
                    p->AsFloatArray(shininess, batch);
                SetEffectFloat2Parameter(mConvolution, Id(u"gPixelSize"), 1.0f / float(mOutputWidth),
                                         1.0f / float(mOutputHeight));
                DrawPass(context, mConvolution);
                // The reduction has to follow each block at once, since the next block overwrites
                // the same convolution targets.
                SumPixelValues(context, first, batch, bx, by);
            }
        first += batch;
        remaining -= batch;
        if (mUseMRT)
            batch = std::min(remaining, 4);
    }
    // A map that could not be filled fails the run.
    return CopyFinalDataToOutput(context);
}

// Shrinks each convolution target of the batch by half per pass until one tile is left, and writes
// that tile into the exponent's result target. Reduction target 0 is never written here, because
// it doubles as the first convolution target; the chain starts at target 1, and the other
// exponents' inputs stay intact until their turn.
bool IBLImageGeneratorFragment::SumPixelValues(Devices::ADrawContext& context, int first, int count, int bx, int by)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    const int n = static_cast<int>(mReductionTargets.size());
    for (int j = 0; j < count; ++j)
    {
        ATarget* targets[1] = {mReductionTargets[1].Get()};
        device.BindTargets(1, targets, nullptr);
        AutoPtr<TextureInstance> source =
            FromTarget(device, mMultipleTargets[size_t(j)], Devices::eFilterLinear, Devices::eAddressWrap);
        SetEffectTextureParameter(mSummation, Id(u"gSumTexture"), Id(u"gSumSamp"), source);
        const float side = float(mReductionTargets[1]->Width());
        SetEffectFloat2Parameter(mSummation, Id(u"gPixelSize"), 1.0f / side, 1.0f / side);
        DrawPass(context, mSummation);
        // For a tile of 16 there are 5 reduction targets: the pass above wrote side 256, k = 2 to
        // 4 write 128, 64 and 32, and k = 5 writes the 16 by 16 tile into the result. The source
        // is the target written by the pass before.
        for (int k = 2; k <= n; ++k)
        {
            float size = 0;
            if (k < n)
            {
                targets[0] = mReductionTargets[size_t(k)].Get();
                device.BindTargets(1, targets, nullptr);
                size = float(targets[0]->Width());
            }
            else
            {
                targets[0] = mResultTargets[size_t(first + j)].Get();
                device.BindTargets(1, targets, nullptr);
                // Limits the pass to this block's tile, so the tiles of earlier calls are kept.
                // Tile 16 with bx = 3 and by = 1 covers x from 48 to 64 and y from 16 to 32.
                const float rect[4] = {float(mTileX * bx), float(mTileY * by), float(mTileX * bx + mTileX),
                                       float(mTileY * by + mTileY)};
                device.Viewport(rect);
                size = float(mTileX);
            }
            SetEffectFloat2Parameter(mSummation, Id(u"gPixelSize"), 1.0f / size, 1.0f / size);
            source = FromTarget(device, mReductionTargets[size_t(k - 1)], Devices::eFilterLinear,
                                Devices::eAddressWrap);
            SetEffectTextureParameter(mSummation, Id(u"gSumTexture"), Id(u"gSumSamp"), source);
            DrawPass(context, mSummation);
            // The tile viewport must not carry over, because the next passes fill whole targets.
            device.Viewport(nullptr);
        }
        SetEffectTextureParameter(mSummation, Id(u"gSumTexture"), Id(u"gSumSamp"), nullptr);
    }
    return true;
}

// Draws one exponent's result into a target that can be mapped and returns a raster for reading
// it. The latitude-longitude target is reused as scratch, which overwrites a converted cube, so
// this may run only after the last convolution. The same target serves each index, so the caller
// must finish with one raster before asking for the next.
Devices::IMappableRaster* IBLImageGeneratorFragment::GetFinalDataSource(Devices::ADrawContext& context, int index)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    ATarget* targets[1] = {mLatLongTarget.Get()};
    device.BindTargets(1, targets, nullptr);
    AutoPtr<TextureInstance> result =
        FromTarget(device, mResultTargets[size_t(index)], Devices::eFilterLinear, Devices::eAddressWrap);
    SetEffectTextureParameter(mCopy, Id(u"gColorTex"), Id(u"gColorSamp"), result);
    DrawPass(context, mCopy);
    SetEffectTextureParameter(mCopy, Id(u"gColorTex"), Id(u"gColorSamp"), nullptr);
    if (!mUseToneMapping)
        return Devices::IMappableRaster::Create(device, mLatLongTarget);
    targets[0] = mToneMappedTarget.Get();
    device.BindTargets(1, targets, nullptr);
    AutoPtr<TextureInstance> scene =
        FromTarget(device, mLatLongTarget, Devices::eFilterLinear, Devices::eAddressWrap);
    SetEffectTextureParameter(mToneMapping, Id(u"gSceneTexture"), Id(u"gSceneSampler"), scene);
    // Slice 0 also becomes the diffuse map, so it takes the irradiance exposure; the later slices
    // take the glossy one.
    if (AParameter* e = mToneMapping->Parameter(Id(u"gExposureValue")))
        e->AsFloat(index == 0 ? mIrradianceExposure : mGlossyExposure);
    DrawPass(context, mToneMapping);
    SetEffectTextureParameter(mToneMapping, Id(u"gSceneTexture"), Id(u"gSceneSampler"), nullptr);
    return Devices::IMappableRaster::Create(device, mToneMappedTarget);
}

// Keeps both destination textures mapped while the slices are drawn, mapped and copied one at a
// time. Mode 2 is used for the rasters written and mode 1 for those read. A slice that cannot be
// mapped ends the loop, and both destinations are still unmapped before false is returned.
bool IBLImageGeneratorFragment::CopyFinalDataToOutput(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    if (mUseToneMapping && !CopyTonemappedRadianceMapToOutput(context))
        return false;
    AutoPtr<Devices::IMappableRaster> volume = Devices::IMappableRaster::Create(&device, mGlossyVolumeTexture, 0);
    AutoPtr<Devices::IMappableRaster> diffuse = Devices::IMappableRaster::Create(&device, mDiffuseTexture, 0);
    void* volumeData = nullptr;
    void* diffuseData = nullptr;
    int volumePitch = 0, diffusePitch = 0;
    size_t volumeSlice = 0, diffuseSize = 0;
    if (!volume || !diffuse || !volume->Map(2, &volumeData, &volumePitch, &volumeSlice))
        return false;
    if (!diffuse->Map(2, &diffuseData, &diffusePitch, &diffuseSize))
    {
        volume->UnMap();
        return false;
    }
    const size_t volumeSize = volume->Size();
    bool ok = true;
    for (int i = 0; i < mExponents.Count() && ok; ++i)
    {
        AutoPtr<Devices::IMappableRaster> source = GetFinalDataSource(context, i);
        void* data = nullptr;
        int pitch = 0;
        if (!source || !source->Map(1, &data, &pitch))
        {
            ok = false;
            break;
        }
        // Each raster has its own pitch, which may include padding, so rows are copied one by one
        // at the smaller of the two.
        const size_t row = size_t(std::min(pitch, volumePitch));
        for (int y = 0; y < mOutputHeight && y < source->Height(); ++y)
        {
            // Rows converted from a cube on this device come bottom-up: the
            // maps are written top first, as the processor path writes them.
            const int to = mFlipRows ? mOutputHeight - 1 - y : y;
            const uint8_t* from = static_cast<const uint8_t*>(data) + size_t(pitch) * size_t(y);
            // The offset is slices, then rows. With a row pitch of 1024 and a slice pitch of
            // 65536, slice 2 and row 5 start at 131072 + 5120 = 136192. When rows are flipped at
            // height 64, source row 0 lands in row 63.
            const size_t at = volumeSlice * size_t(i) + size_t(volumePitch) * size_t(to);
            if (at + row <= volumeSize)
                std::memcpy(static_cast<uint8_t*>(volumeData) + at, from, row);
            const size_t diffuseAt = size_t(diffusePitch) * size_t(to);
            // The diffuse map takes slice 0 alone, the one with the lowest exponent and so the
            // widest lobe.
            if (i == 0 && diffuseAt + row <= diffuse->Size())
                std::memcpy(static_cast<uint8_t*>(diffuseData) + diffuseAt, from, row);
        }
        source->UnMap();
    }
    volume->UnMap();
    diffuse->UnMap();
    return ok;
}

// Tone-maps the full-size source with its own exposure and copies it into the radiance texture. It
// reads the full-size image and not the filter's source, so it does not depend on the convolution
// results.
bool IBLImageGeneratorFragment::CopyTonemappedRadianceMapToOutput(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    ATarget* targets[1] = {mToneMappedRadianceTarget.Get()};
    device.BindTargets(1, targets, nullptr);
    SetEffectTextureParameter(mToneMapping, Id(u"gSceneTexture"), Id(u"gSceneSampler"), mFullSource);
    if (AParameter* e = mToneMapping->Parameter(Id(u"gExposureValue")))
        e->AsFloat(mRadianceExposure);
    DrawPass(context, mToneMapping);
    SetEffectTextureParameter(mToneMapping, Id(u"gSceneTexture"), Id(u"gSceneSampler"), nullptr);
    AutoPtr<Devices::IMappableRaster> texture = Devices::IMappableRaster::Create(&device, mRadianceTexture, 0);
    AutoPtr<Devices::IMappableRaster> target = Devices::IMappableRaster::Create(device, mToneMappedRadianceTarget);
    void* to = nullptr;
    void* from = nullptr;
    int toPitch = 0, fromPitch = 0;
    if (!texture || !target || !texture->Map(2, &to, &toPitch))
        return false;
    if (!target->Map(1, &from, &fromPitch))
    {
        texture->UnMap();
        return false;
    }
    // The two heights can be different: the target is sized from the assumed 2:1 shape and the
    // texture from the raster itself.
    const int rows = std::min(texture->Height(), target->Height());
    const size_t row = size_t(std::min(toPitch, fromPitch));
    for (int y = 0; y < rows; ++y)
    {
        const int at = mFlipRows ? rows - 1 - y : y;
        if (size_t(toPitch) * size_t(at) + row <= texture->Size())
            std::memcpy(static_cast<uint8_t*>(to) + size_t(toPitch) * size_t(at),
                        static_cast<const uint8_t*>(from) + size_t(fromPitch) * size_t(y), row);
    }
    target->UnMap();
    texture->UnMap();
    return true;
}

// Filters in main memory: copies the source out of its raster, runs FilterRadiance once per
// exponent, converts the floats to halves and creates both textures from that one buffer. It needs
// the direction table that Init leaves in the member.
bool IBLImageGeneratorFragment::GenerateOnProcessor(Devices::ADrawContext& context,
                                                    const Objects::_ArrayList<float>& exponents)
{
    Devices::AVirtualDevice& device = *context.VirtualDevice();
    AutoPtr<Devices::IMappableRaster> raster;
    if (ATarget* target = mConvolutionSource->Target())
        raster = Devices::IMappableRaster::Create(device, target);
    else if (Devices::ASimpleTexture* texture = SimpleTextureOf(mConvolutionSource))
        raster = Devices::IMappableRaster::Create(&device, texture, 0);
    // Init has redrawn sources of another format into a float target, so this test guards the
    // 16-byte pixels assumed below.
    if (!raster || raster->Format() != kFloatFormat)
        return false;
    void* data = nullptr;
    int pitch = 0;
    if (!raster->Map(1, &data, &pitch))
        return false;
    // The size comes from the raster itself: a source that is not 2:1 is
    // read as it is, never beyond its rows.
    const int sourceWidth = raster->Width();
    const int sourceHeight = raster->Height();
    std::vector<float> source;
    try
    {
        // The allocation can throw while the raster is mapped, so it is caught here to unmap
        // before leaving.
        source.resize(size_t(sourceWidth) * size_t(sourceHeight) * 4);
    }
    catch (...)
    {
        raster->UnMap();
        return false; // out of memory: no maps
    }
    const size_t row = size_t(sourceWidth) * 16;
    // The raster's rows may be padded to a larger pitch, while the filter is given tightly packed
    // ones, so the copy goes row by row.
    for (int y = 0; y < sourceHeight; ++y)
        std::memcpy(source.data() + size_t(y) * size_t(sourceWidth) * 4,
                    static_cast<const uint8_t*>(data) + size_t(pitch) * size_t(y), row);
    raster->UnMap();
    raster = nullptr;
    // 65504 is the largest finite half float. Clamping the input turns an infinite pixel into
    // 65504, so it cannot make the filtered sums infinite.
    for (float& v : source)
        v = std::min(v, 65504.0f);
    if (!mDirectionTable)
        return false;

    const int count = exponents.Count();
    std::vector<float> filtered;
    try
    {
        // One zeroed block holds the slices in sequence, four floats per pixel: 8 exponents at 128
        // by 64 need 262144 floats. Each FilterRadiance call below gets its slice index and the
        // start of the whole block.
        filtered.assign(size_t(count) * size_t(mOutputWidth) * size_t(mOutputHeight) * 4, 0.0f);
    }
    catch (...)
    {
        return false;
    }
    RadianceImage image{source.data(), sourceWidth, sourceHeight};
    for (int i = 0; i < count; ++i)
        FilterRadiance(image, mDirectionTable.get(), mOutputWidth, mOutputHeight, i, exponents[i], mFlipRows,
                       filtered.data(), 0);

    if (!mHalfBase)
        GenerateTables();
    std::vector<uint16_t> halves(filtered.size());
    for (size_t t = 0; t < filtered.size(); t += 4)
    {
        // Clamped again after filtering, because a result above 65504 has no finite half value.
        for (int c = 0; c < 3; ++c)
            halves[t + size_t(c)] = HalfFloatFromFloat(std::min(filtered[t + size_t(c)], 65504.0f));
        // 0x3C00 is 1.0 as a half float, so alpha is opaque whatever the filter left there.
        halves[t + 3] = 0x3C00;
    }
    Devices::TextureAttribute volume;
    volume.kind = Devices::eRasterKindCube; // with slices: a volume
    volume.width = mOutputWidth;
    volume.height = mOutputHeight;
    volume.depth = count;
    volume.rowPitch = 8 * mOutputWidth;
    volume.slicePitch = 8 * mOutputWidth * mOutputHeight;
    volume.format = kHalfFormat;
    Devices::ASimpleTexture* made = nullptr;
    if (device.Caches().Textures().Acquire(nullptr, volume, halves.data(), Devices::eResizeKeep, made) !=
        Devices::eTextureCacheSuccess)
        return false;
    mGlossyVolumeTexture = made;
    Devices::TextureAttribute diffuse = volume;
    diffuse.kind = Devices::eRasterKind2D;
    diffuse.depth = 1;
    diffuse.slicePitch = 0;
    // The diffuse texture reads from the start of the same buffer, which is slice 0; the width,
    // height and row pitch carry over from the volume.
    if (device.Caches().Textures().Acquire(nullptr, diffuse, halves.data(), Devices::eResizeKeep, made) !=
        Devices::eTextureCacheSuccess)
        return false;
    mDiffuseTexture = made;
    return true;
}

// Keeps both tables or neither. HalfFloatFromFloat tests only the base table, so a base without
// its shift table would lead it to read through null.
void IBLImageGeneratorFragment::GenerateTables()
{
    mHalfBase.reset(new (std::nothrow) uint16_t[512]);
    mHalfShift.reset(new (std::nothrow) uint8_t[512]);
    if (!mHalfBase || !mHalfShift)
    {
        mHalfBase.reset();
        mHalfShift.reset();
        return;
    }
    BuildHalfTables(mHalfBase.get(), mHalfShift.get());
}

uint16_t IBLImageGeneratorFragment::HalfFloatFromFloat(float value)
{
    if (!mHalfBase)
        GenerateTables();
    if (!mHalfBase)
        return 0;
    return HalfFromFloat(mHalfBase.get(), mHalfShift.get(), value);
}

void IBLImageGeneratorFragment::SaveRadianceMapToOutput(Devices::AVirtualDevice& device)
{
    AParameter* out = Outputs()[Id(u"RadianceMap")];
    if (!out || !mRadianceTexture)
        return;
    AutoPtr<TextureInstance> instance =
        FromTexture(device, mRadianceTexture, Devices::eFilterPoint, Devices::eAddressWrap);
    out->AsTexture(instance);
}

void IBLImageGeneratorFragment::SaveDiffuseMapToOutput(Devices::AVirtualDevice& device)
{
    AParameter* out = Outputs()[Id(u"DiffuseMap")];
    if (!out || !mDiffuseTexture)
        return;
    AutoPtr<TextureInstance> instance =
        FromTexture(device, mDiffuseTexture, Devices::eFilterPoint, Devices::eAddressWrap);
    out->AsTexture(instance);
}

// Publishes the volume with a sampler of its own, unlike the two flat maps, because the third axis
// needs another address mode.
void IBLImageGeneratorFragment::SaveGlossyVolumeMapToOutput(Devices::AVirtualDevice& device)
{
    AParameter* out = Outputs()[Id(u"GlossyVolumeMap")];
    if (!out || !mGlossyVolumeTexture)
        return;
    AutoPtr<Devices::ASamplerState> made =
        new (std::nothrow) Devices::ASamplerState(Devices::eFilterPoint, Devices::eAddressWrap);
    if (!made)
        return;
    // The third axis runs through the exponents, so it is clamped: wrapping would join the
    // sharpest slice to the most diffuse one. The horizontal axis wraps because the image closes
    // on itself around the horizon.
    made->Address(Devices::eAddressWrap, Devices::eAddressWrap, Devices::eAddressClamp);
    // The sampler made above only describes the wanted state; the instance gets the one the
    // device's cache returns for it.
    Devices::ASamplerState* sampler = device.Caches().SamplerStates().Acquire(made.Get());
    out->AsTexture(AutoPtr<TextureInstance>(new (std::nothrow) TextureInstance(mGlossyVolumeTexture.Get(), sampler)));
}
} // namespace Graphics
} // namespace Vyx
