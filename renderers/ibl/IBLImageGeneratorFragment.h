#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class ARenderEffect;
class ASamplerState;
class ASimpleTexture;
class ATarget;
class AVirtualDevice;
class EffectInstance;
class IMappableRaster;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
// "IBLImageGeneratorFragment": turns a high-dynamic-range environment (a cube
// map or a latitude-longitude image, input "SourceMap") into the maps
// image-based lighting samples, all latitude-longitude (row 0 at the +y pole,
// longitude across): "DiffuseMap" (the convolution with the smallest Phong
// exponent), "GlossyVolumeMap" (one slice per exponent) and, with
// "UseToneMapping", "RadianceMap" (the environment tone-mapped at full
// resolution). The convolution runs on the device through its effects, or
// with "UseCPU" on the processor (a parallel filter over output rows).
// Scripts run it as a procedural fragment: Run takes the interpreter.
class VYX_GRAPHICS_API IBLImageGeneratorFragment : public Devices::AProcFragment
{
public:
    // The size of the maps: 128 x 64 shifted left by the value.
    enum EDimensions : int
    {
        eDimension128x64 = 0,
        eDimension256x128 = 1,
        eDimension512x256 = 2,
        eDimension1024x512 = 3,
    };
    // The forms of the cache keys of ComputeKey.
    enum EKeyType : int
    {
        eKeyRadiance = 0,
        eKeyDiffuse = 1,
        eKeyGlossy = 2,
        eKeyDirectionLookup = 3,
    };

    IBLImageGeneratorFragment();
    IBLImageGeneratorFragment(const IBLImageGeneratorFragment& other);
    IBLImageGeneratorFragment& operator=(const IBLImageGeneratorFragment& other);
    ~IBLImageGeneratorFragment() override;

    VYX_CLASS_IDENTITY(IBLImageGeneratorFragment, u"IBLImageGeneratorFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(IBLImageGeneratorFragment)

    // `interpreter` is the running ScriptInterpreter. True when the maps were
    // made and published; false, the outputs as they were, otherwise.
    bool Run(void* interpreter) override;

    // Exponent lists: cleared, then `count` values from min to max spaced
    // evenly on a logarithmic or linear scale. False, the list empty, for
    // min or max not above 0 (a logarithm of 0 has no value), max not above
    // min, or count below 2.
    static bool CalcLogarithmicShininessValues(float min, float max, int count, Objects::_ArrayList<float>& out);
    static bool CalcLinearShininessValues(float min, float max, int count, Objects::_ArrayList<float>& out);

    // Float to half float through the tables of the processor path (built on
    // first use): values above 65504 become 65504, a bit-level truncation
    // otherwise.
    uint16_t HalfFloatFromFloat(float value);

    // What the last run used and made (for hosts and tests).
    int OutputWidth() const { return mOutputWidth; }
    int OutputHeight() const { return mOutputHeight; }
    const Objects::_ArrayList<float>& Exponents() const { return mExponents; }
    bool FlipRows() const { return mFlipRows; }
    Devices::TextureInstance* DirectionLookupTexture() const { return mDirectionLookup.Get(); }
    // The key of a cache entry (see EKeyType).
    Objects::KString ComputeKey(EKeyType type) const;

private:
    bool Init(Devices::ADrawContext& context);
    bool CreateTargets(Devices::AVirtualDevice& device);
    bool ReleaseTargets();
    bool Generate(Devices::ADrawContext& context, const Objects::_ArrayList<float>& exponents);
    bool GenerateOnProcessor(Devices::ADrawContext& context, const Objects::_ArrayList<float>& exponents);
    bool SumPixelValues(Devices::ADrawContext& context, int first, int count, int blockX, int blockY);
    bool GenerateLatLongTargetFromCube(Devices::ADrawContext& context, Devices::TextureInstance* cube);
    bool GenerateLatLongSourceTargetFromCube(Devices::ADrawContext& context, Devices::TextureInstance* cube);
    Devices::TextureInstance* GenerateDirectionLookupTexture(Devices::ADrawContext& context, int width,
                                                             int height);
    bool BuildDirectionTable(int width, int height, bool bottomUp);
    bool CopyFinalDataToOutput(Devices::ADrawContext& context);
    bool CopyTonemappedRadianceMapToOutput(Devices::ADrawContext& context);
    Devices::IMappableRaster* GetFinalDataSource(Devices::ADrawContext& context, int index);
    void SaveRadianceMapToOutput(Devices::AVirtualDevice& device);
    void SaveDiffuseMapToOutput(Devices::AVirtualDevice& device);
    void SaveGlossyVolumeMapToOutput(Devices::AVirtualDevice& device);
    void GenerateTables();
    // One full-screen pass of an effect into the bound targets.
    static void DrawPass(Devices::ADrawContext& context, Devices::EffectInstance* effect);
    static Devices::EffectInstance* NewEffectInstance(Devices::AVirtualDevice& device, const char16_t* name,
                                                      const char* targetCount = nullptr);

    bool mUseCPU = false;
    bool mUseMRT = true;
    int mOutputWidth = 128, mOutputHeight = 64;
    int mSourceWidth = 0, mSourceHeight = 0;
    int mTileX = 0, mTileY = 0;
    int mBlocksX = 0, mBlocksY = 0;
    int mExponentCount = 0;
    bool mUseToneMapping = false;
    float mRadianceExposure = 0, mIrradianceExposure = 0, mGlossyExposure = 0;
    Objects::AutoPtr<Devices::ATarget> mLatLongTarget;
    Objects::AutoPtr<Devices::ATarget> mFullSourceTarget;
    Objects::AutoPtr<Devices::ATarget> mToneMappedTarget;
    Objects::AutoPtr<Devices::ATarget> mToneMappedRadianceTarget;
    Objects::AutoPtr<Devices::TextureInstance> mConvolutionSource;
    Objects::AutoPtr<Devices::TextureInstance> mFullSource;
    std::vector<Objects::AutoPtr<Devices::ATarget>> mReductionTargets;
    std::vector<Objects::AutoPtr<Devices::ATarget>> mMultipleTargets;
    std::vector<Objects::AutoPtr<Devices::ATarget>> mResultTargets;
    int mDimension = 0;
    Objects::_ArrayList<float> mExponents;
    Objects::AutoPtr<Devices::TextureInstance> mDirectionLookup;
    std::unique_ptr<float[]> mDirectionTable;
    int mDirectionTableWidth = 0, mDirectionTableHeight = 0;
    Objects::AutoPtr<Devices::EffectInstance> mCubeToLatLong, mConvolution, mSummation, mCopy, mToneMapping;
    Objects::AutoPtr<Devices::ASimpleTexture> mGlossyVolumeTexture, mRadianceTexture, mDiffuseTexture;
    Objects::AutoPtr<Devices::EffectInstance> mDownsample;
    std::unique_ptr<uint16_t[]> mHalfBase;
    std::unique_ptr<uint8_t[]> mHalfShift;
    bool mFlipRows = false;
    // Targets acquired by this run beyond the member lists (the processor
    // path's resampling target), handed back by ReleaseTargets.
    Objects::AutoPtr<Devices::ATarget> mResampleTarget;
};

// Sets an effect's texture parameter, and its sampler parameter to `sampler`
// or else the texture instance's own; a parameter the effect does not
// declare is skipped.
VYX_GRAPHICS_API void SetEffectTextureParameter(Devices::EffectInstance* effect, Objects::UString* textureName,
                                                Objects::UString* samplerName, Devices::TextureInstance* texture,
                                                Devices::ASamplerState* sampler = nullptr);
VYX_GRAPHICS_API void SetEffectFloat2Parameter(Devices::EffectInstance* effect, Objects::UString* name, float x,
                                               float y);
} // namespace Graphics
} // namespace Vyx
