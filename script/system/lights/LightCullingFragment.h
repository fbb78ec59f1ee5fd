#pragma once

#include "foundation/Export.h"
#include "pipeline/lights/LightCullingCache.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ABaseRenderState;
class ADrawContext;
class ATarget;
class AVirtualDevice;
class EffectInstance;
class GraphicScheme;
class LightInstance;
class SimpleMesh;
} // namespace Devices
namespace Objects
{
class IWorld;
}

namespace Graphics
{
class AAgent;
class APipeline;
class ARenderList;
class ScriptInterpreter;

// The system fragment "LightCullingFragment": switches off the lights of a
// many-light graphic scheme that cannot affect the view. It keeps a world of
// light volumes (a sphere per point light, a cone per spot light), rebuilt
// when the scheme changes or "lightVolumeInvalid" is set; switches off the
// lights whose volumes miss the scene's box or the view frustum; with many
// candidates left and occlusion culling on, tests the remaining volumes
// against the scene's depth on the GPU; and pads the number of enabled
// lights up to a multiple of "enabledLightModulo". Other schemes pass
// through untouched.
class VYX_GRAPHICS_API LightCullingFragment : public Devices::AProcFragment
{
public:
    LightCullingFragment();
    // A copy has the fragment's parameters and none of its working state.
    LightCullingFragment(const LightCullingFragment& other);
    LightCullingFragment& operator=(const LightCullingFragment&) = delete;
    ~LightCullingFragment() override;

    VYX_CLASS_IDENTITY(LightCullingFragment, u"Vyx.Gfx.LightCullingFragment", AProcFragment)
    VYX_CLONE_COPY(LightCullingFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true; the context is the running ScriptInterpreter. Without an
    // interpreter, a world, a camera or "final" the scheme passes through
    // untouched.
    bool Run(void* context) override;

    // The volume mesh of a point (sphere) or spot light (cone); null for
    // other types. A photometric light gives its fall-back light's volume.
    virtual Devices::SimpleMesh* CreateLightVolume(Devices::ADrawContext& dc, Devices::LightInstance* light);

    ARenderList* LightWorld() const { return mLightWorld.Get(); }
    const LightCullingCache& Cache() const { return mCache; }
    bool DepthPrePass() const { return mDepthPrePass; }
    bool LightVolumeColorWrites() const { return mColorWrites; }
    Devices::ATarget* DepthTarget() const { return mDepthTarget.Get(); }

private:
    void BuildLightWorld(Devices::ADrawContext& dc, Devices::GraphicScheme& scheme);
    // Candidates: volumes left on that do not surround the view.
    int FrustumPass(Devices::ADrawContext& dc, Objects::IWorld& world);
    bool OcclusionPass(Devices::ADrawContext& dc, Objects::IWorld& world, Devices::ATarget& final);
    bool BuildPrePassPipeline();
    bool BuildLightPipeline();
    Devices::EffectInstance* VolumeEffect(Devices::AVirtualDevice* device);
    void Publish(Devices::GraphicScheme* scheme);

    Objects::AutoPtr<Devices::ATarget> mDepthTarget;
    APipeline* mPrePass = nullptr;
    APipeline* mLightPass = nullptr;
    Objects::AutoPtr<Devices::EffectInstance> mVolumeEffect;
    Objects::AutoPtr<Devices::ABaseRenderState> mPrePassState;
    Objects::AutoPtr<ARenderList> mLightWorld;
    Objects::AutoPtr<Devices::GraphicScheme> mLightWorldScheme;
    AAgent* mLODAgent = nullptr;
    AAgent* mImposterAgent = nullptr;
    AAgent* mSwapAgent = nullptr;
    bool mDepthPrePass = true;
    bool mColorWrites = false;
    LightCullingCache mCache;
};
} // namespace Graphics
} // namespace Vyx
