#pragma once

#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Objects
{
class IWorld;
}
namespace Devices
{
class ABaseRenderState;
class ADrawContext;
class ARenderCamera;
class ATarget;
class EffectInstance;
class SolidEffectInstance;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
class BaseStage;

// Draws one child stage only inside (or, with "Inverse Region", only outside)
// the region that the geometry of "Mask World" covers. A private mask renderer
// draws that world into the stencil buffer with colour writes off; the child's
// drawing is then limited to the pixels whose stencil is 1 (or is not 1).
// Deferred (the default), the child draws unrestricted into an offscreen copy
// of the target, which a screen quad copies back through the stencil, only
// inside "Viewport" when that box is not empty; with "Direct Stenciling" the
// child draws straight into the target under the stencil test. The mask
// world's coordinates are clip-space coordinates (the mask camera's matrices
// are identities). A run without "Target" or "DepthStencil" draws nothing and
// returns false; a run with `run` false only passes it on to the children.
class VYX_GRAPHICS_API RegionDrawStage : public AParentStage
{
public:
    RegionDrawStage(IStage* child, Devices::AVirtualDevice* device = nullptr);
    ~RegionDrawStage() override;

    VYX_CLASS_IDENTITY(RegionDrawStage, u"Vyx.Gfx.RegionDrawStage", AParentStage)

    // True whatever the children return; false without "Target" or "DepthStencil".
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    // Forwarded to the drawn child.
    void MultiThreaded(bool on) override;
    bool MultiThreaded() override;
    void EnableOccurrencePath(bool on) override;
    bool EnableOccurrencePath() override;

    BaseStage* MaskRenderer() const { return mMask.Get(); }

protected:
    void InitializeParameterSets() override;
    void ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names) override;
    virtual bool InterpretParameters();

private:
    bool RunDirect(double time, void* data, bool run);
    bool RunDeferred(double time, void* data, bool run);
    // Draws the mask world into the stencil buffer of the stage's targets;
    // `limitToViewport` first fills the stencil outside the viewport box with
    // the value that fails the clipping test.
    void RunMaskPass(double time, void* data, bool run, bool limitToViewport);
    // Pushes the device's rasterizer, depth-stencil and blend states and sets
    // those of `block`; PopStates puts them back.
    void PushAndSet(Devices::ABaseRenderState& block);
    void PopStates();
    void BuildClippingDepthStencil();
    // The offscreen target of the target's size (kept while the size stays).
    Devices::ATarget* OffscreenFor(Devices::ATarget* target);

    Objects::AutoPtr<Devices::ADrawContext> mContext;
    IStage* mChild;
    Objects::AutoPtr<BaseStage> mMask;
    Devices::ATarget* mOffscreen = nullptr;
    Devices::ATarget* mTarget = nullptr;
    Devices::ATarget* mDepthStencil = nullptr;
    Objects::AutoPtr<Devices::ARenderCamera> mMaskCamera;
    Objects::IWorld* mMaskWorld = nullptr;
    bool mDirectStenciling = false;
    bool mInverseRegion = false;
    bool mClearColor = true;
    bool mClearDepth = true;
    float mViewport[4] = {2e30f, 2e30f, -2e30f, -2e30f};
    Objects::AutoPtr<Devices::ABaseRenderState> mMaskState;
    Objects::AutoPtr<Devices::ABaseRenderState> mClippingState;
    Objects::AutoPtr<Devices::EffectInstance> mSolid;
    Devices::SolidEffectInstance* mSolidTexture = nullptr;
    Objects::AutoPtr<Devices::TextureInstance> mComposite;
};
} // namespace Graphics
} // namespace Vyx
