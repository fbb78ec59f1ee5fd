#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"
#include "script/fragments/AScriptProcFragment.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}
namespace Devices
{
class ASimpleTexture;
class ATarget;
class EffectInstance;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
// "SAO_ReconstructCameraSpaceZ_Fragment": the camera-space depth (CSZ) that
// scalable ambient occlusion reads, from the scene's depth target through
// "SAO_ReconstructCSZ" (z / far packed into the red, green and blue bytes),
// at half size through "SAO_Scale" with "UseSmallAOBuffer", and its mip chain
// through "SAO_Minify". Inputs "final", "camera", "depthstencil",
// "backgroundMask", "SAO_CSZMipLevels", "isCameraSpaceDepth",
// "UseSmallAOBuffer"; outputs "MipmapCSZTexture", "CSZTarget" and
// "SAO_CSZMipLevels".
class VYX_GRAPHICS_API SAOReconstructCameraSpaceZFragment : public AScriptProcFragment
{
public:
    SAOReconstructCameraSpaceZFragment();
    // Copies the settings; the targets, textures and instances start empty.
    SAOReconstructCameraSpaceZFragment(const SAOReconstructCameraSpaceZFragment& other);
    ~SAOReconstructCameraSpaceZFragment() override;

    VYX_CLASS_IDENTITY(SAOReconstructCameraSpaceZFragment, u"SAOReconstructCameraSpaceZFragment",
                       AScriptProcFragment)
    VYX_CLONE_COPY(SAOReconstructCameraSpaceZFragment)

    bool Run(void* interpreter) override;

private:
    bool Prepare(void* interpreter);

    float mNearClip = 0, mFarClip = 0;
    bool mPerspective = true;
    Objects::SharedMatrix* mProjection = nullptr;
    int mMipLevels = -1;
    Objects::AutoPtr<Devices::ATarget> mDepthTarget;
    Objects::AutoPtr<Devices::ATarget> mBackgroundTarget;
    Objects::AutoPtr<Devices::ATarget> mCSZTarget;
    Objects::AutoPtr<Devices::ASimpleTexture> mCSZTexture;
    Objects::AutoPtr<Devices::TextureInstance> mCSZTextureInstance;
    Objects::AutoPtr<Devices::EffectInstance> mReconstruction;
    Objects::AutoPtr<Devices::EffectInstance> mScale;
    Objects::AutoPtr<Devices::EffectInstance> mMinify;
    bool mMipsEnabled = true;
    bool mCameraSpaceDepth = false;
    bool mSmallBuffer = false;
    // The CSZ target is one the target cache gave (small buffer), to go back.
    bool mCSZTargetFromCache = false;
};

// "VE_SAO_GenerateBackgroundMask_Fragment": a single-sampled background
// mask of a depth target that holds only the background: a copy of a
// single-sampled depth, or for a multisampled one its nearest samples in a
// one-float target through "SAO_GenBGMask". Inputs "final", "depthstencil";
// outputs "backgroundMask" and "final" (the input's target).
class VYX_GRAPHICS_API SAO_GenerateBackgroundMaskFragment : public AScriptProcFragment
{
public:
    SAO_GenerateBackgroundMaskFragment();
    SAO_GenerateBackgroundMaskFragment(const SAO_GenerateBackgroundMaskFragment& other);
    ~SAO_GenerateBackgroundMaskFragment() override;

    VYX_CLASS_IDENTITY(SAO_GenerateBackgroundMaskFragment, u"SAO_GenerateBackgroundMaskFragment",
                       AScriptProcFragment)
    VYX_CLONE_COPY(SAO_GenerateBackgroundMaskFragment)

    bool Run(void* interpreter) override;

private:
    void DropMask();

    Objects::AutoPtr<Devices::EffectInstance> mMaskInstance;
    // The sample count the mask instance was made for.
    int mMaskInstanceSamples = 0;
    Objects::AutoPtr<Devices::ATarget> mMaskTarget;
    Devices::ATarget* mDepthTarget = nullptr;
    bool mSingleSampled = true;
};
} // namespace Graphics
} // namespace Vyx
