#pragma once

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/scene/ASceneRenderer.h"
#include "renderers/scene/GIParameters.h"

namespace Vyx
{
namespace Graphics
{
class FragmentManager;
class GIShadowMapPass;
class ScriptInterpreter;
class VyxScene;

// The physically based scene renderer: voxel cone tracing for one diffuse
// bounce, sun shadow maps, a physical sky, bloom, photographic tone mapping
// and edge-blending anti-aliasing, each pass a fragment of the fragment
// library (or of the class factory, which is asked first) run through a
// script interpreter on the renderer's draw context.
//
// Construct, Initialize once (it loads the fragments and answers false,
// naming them, when one is missing), then RenderScene, or TiledRenderBegin,
// TiledRender per tile and TiledRenderEnd. A frame restores the device's
// targets, viewport, scissor and states and gives its work targets back to
// the target cache on every exit. Used on the thread that owns the device.
class VYX_GRAPHICS_API GIRenderer : public ASceneRenderer, public Objects::NetObjectCountImpl<GIRenderer>
{
public:
    // What the renderer keeps across the calls of a tiled image.
    struct TileState
    {
        TileRenderTask task;
        int column = 0;
        int row = 0;
        float region[4] = {2e30f, 2e30f, -2e30f, -2e30f};
        Objects::AutoPtr<Objects::SharedMatrix> projection;
        // The 1 x 1 exposure of automatic exposure, measured by the set-up.
        // (a target of the device's target cache, given back with the renderer).
        Objects::AutoPtr<Devices::ATarget> exposureTarget;
        // The device of the last set-up call.
        Devices::AVirtualDevice* device = nullptr;
    };

    enum ERenderMode : int
    {
        eModeIdle = 0,
        eModeScene = 1,
        eModeTileSetup = 2,
        eModeTile = 3,
    };

    // The finest level of detail (levels run from 0 to 15), at which the
    // renderer's draw context starts.
    static constexpr int kFinestLOD = 15;

    explicit GIRenderer(Devices::AVirtualDevice* device);
    // Shares the parameters, scheme and draw context; fragments, shadowers
    // and passes start empty (initialize the copy before use).
    GIRenderer(const GIRenderer& other);
    GIRenderer& operator=(const GIRenderer&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;

    // Loads every fragment the frame needs and gives the inputs their
    // defaults; false (each missing name reported) when one is missing.
    bool Initialize() override;
    void RenderScene(VyxScene* scene) override;
    void TiledRenderBegin(VyxScene* scene, TileRenderTask* task) override;
    void TiledRender(TileDescription* tile) override;
    void TiledRenderEnd(TileRenderResult* result) override;
    bool RenderFrame() override;
    Devices::AParameter* GetParameter(Objects::UString*) override { return nullptr; }

    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }
    // Stores the parameters, the recommended quality in place of quality 3.
    void SetParameters(const GIParameters& parameters);
    const GIParameters& Parameters() const { return mParameters; }
    GIRecommendedParameters GetRecommendedParameters() const { return mRecommended; }
    static Devices::EMultiSampleType GetMSAASetting(int width, int height)
    {
        return GIParameters::GetMSAASetting(width, height);
    }
    int RenderMode() const { return mRenderMode; }
    // The fragment of a pass (an EGIFragment index; null before Initialize).
    Devices::AFragment* PassFragment(int index) const
    {
        return index >= 0 && index < kFragmentCount ? mFragments[index].Get() : nullptr;
    }
    const TileState& Tiles() const { return *mTileState; }
    Devices::GraphicScheme* Scheme() const { return mGraphicScheme.Get(); }
    Devices::TextureInstance* SkyMap() const { return mSkyMap.Get(); }
    // Times the sky cube was drawn (six faces each).
    int SkyRenderCount() const { return mSkyRenders; }

    // The names of the fragments the renderer runs, in member order.
    static constexpr int kFragmentCount = 12;
    static const char16_t* const kFragmentNames[kFragmentCount];

protected:
    ~GIRenderer() override;

    Devices::AFragment* GetFragment(Objects::UString* name);
    void BuildGraphicScheme();
    bool RenderImpl();

    void CreateShadowMapShadower(bool createPCF, bool createCascaded, bool createSoft);
    bool VoxelShadow(ScriptInterpreter& interpreter, bool force, Devices::ARenderCamera* camera);
    // The shadow map of one light of the scheme; false when it was drawn and failed.
    bool LightShadow(ScriptInterpreter& interpreter, Devices::LightInstance* light, bool force,
                     Devices::ARenderCamera* camera);

    void CreateSkyTextures();
    void UpdateSkyEnvMap(ScriptInterpreter& interpreter);
    void UpdateToneMappingParams();
    void UpdateBloomParams();

private:
    struct ShadowSlot
    {
        Objects::AutoPtr<Devices::ShadowMapShadower> shadower;
        Objects::AutoPtr<Devices::TextureInstance> map;
        Objects::AutoPtr<Devices::AFragment> fragment;
        GIShadowMapPass* pass = nullptr;
    };
    bool MakeShadowSlot(ShadowSlot& slot, int width, Objects::EFormat format, const char16_t* sampler,
                        const char16_t* fragment);
    void DropShadowSlot(ShadowSlot& slot);
    Devices::AFragment* Fragment(int index) const { return mFragments[index].Get(); }
    bool MissingFragments(bool report) const;

    int mRenderMode = eModeIdle;
    TileState* mTileState = nullptr;
    VyxScene* mScene = nullptr;
    Objects::AutoPtr<Devices::AFragment> mFragments[kFragmentCount];
    FragmentManager* mFragmentManager = nullptr;
    ShadowSlot mVoxelShadow;
    ShadowSlot mCascadeShadow;
    ShadowSlot mSoftShadow;
    Objects::AutoPtr<Devices::AFragment> mSoftMapFragment;
    Objects::AutoPtr<Devices::AFragment> mSharpMapFragment;
    Objects::AutoPtr<Devices::LightInstance> mSunLight;
    Objects::AutoPtr<Devices::TextureInstance> mVoxelTexture;
    Objects::AutoPtr<Devices::GraphicScheme> mGraphicScheme;
    Objects::AutoPtr<Devices::TextureInstance> mSkyMap;
    Objects::AutoPtr<Devices::ATarget> mSkyFaceTargets[6];
    Objects::AutoPtr<Devices::ARenderCamera> mSkyFaceCameras[6];
    GIParameters mParameters;
    GIRecommendedParameters mRecommended;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<Objects::ARefCounted> mOcclusionStatus;

    // The sky last drawn into this renderer's cube (stored on success).
    struct LastSky
    {
        float direction[3] = {0, 0, 0};
        float ground[3] = {-1, -1, -1};
        bool yUp = false;
        bool physical = false;
        bool enabled = false;
    } mLastSky;
    int mSkyRenders = 0;

    VYX_NET_OBJECT_COUNT(GIRenderer);
};

// Fragment indices of GIRenderer::kFragmentNames.
enum EGIFragment : int
{
    eGISkyGraph = 0,
    eGIVoxelization,
    eGIMain,
    eGIPCFShadow,
    eGICascadeShadow,
    eGIExpShadow,
    eGIPreDepth,
    eGIToneMap,
    eGIInverseToneMap,
    eGIAutoToneMap,
    eGIBloom,
    eGISMAA,
};
} // namespace Graphics
} // namespace Vyx
