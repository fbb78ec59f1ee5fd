#pragma once

#include "pipeline/stages/base/AParameterMirror.h"
#include "pipeline/stages/base/AParentStage.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}
namespace Devices
{
class ARenderCamera;
class ATarget;
class IRenderCamera;
} // namespace Devices

namespace Graphics
{
namespace Parameters::Stages::RetainedStage
{
// Which targets "Retained Targets" keeps copies of.
enum ERetainedStageTargetsFlags : int
{
    eRetainedColor = 1,
    eRetainedDepthStencil = 2,
};

// What "Retained Mode" asks of a run (any combination).
enum ERetainedMode : int
{
    eRetainedRestore = 1, // copy the saved images back
    eRetainedDraw = 2,    // run the child
    eRetainedSave = 4,    // save the targets
    eRetainedDrop = 8,    // let the copies go
};
} // namespace Parameters::Stages::RetainedStage

// Skips redrawing a child while nothing changed: keeps copies of the child's
// "Target" and/or "DepthStencil" ("Retained Targets") and, as "Retained Mode"
// says, restores the targets from them, runs the child, saves the targets or
// drops the copies. A restore is refused, and the child drawn and saved
// instead, when the target size or the camera's view or projection changed
// since the copies were made, or when the device was restored.
class VYX_GRAPHICS_API RetainedStage : public AParentStage, public AParameterMirror
{
public:
    using ETargets = Parameters::Stages::RetainedStage::ERetainedStageTargetsFlags;

    RetainedStage(IStage* child, Devices::AVirtualDevice* device = nullptr);
    ~RetainedStage() override;

    VYX_CLASS_IDENTITY(RetainedStage, u"Vyx.Gfx.RetainedStage", AParentStage)

    // False without a child, else true whatever the child returns.
    bool RunInternal(double time, void* data, bool run) override;
    bool Initialize(bool attach) override;
    // Forwarded to the child.
    void MultiThreaded(bool on) override;
    bool MultiThreaded() override;
    void EnableOccurrencePath(bool on) override;
    bool EnableOccurrencePath() override;

    static void DeviceRestoredCallBack(void* context, Devices::AVirtualDevice* device);

    Devices::ATarget* RetainedColor() const { return mRetainedColor; }
    Devices::ATarget* RetainedDepth() const { return mRetainedDepth; }

protected:
    void InitializeParameterSets() override;
    void ExcludeFromChild(bool, IStage*, Objects::ListOfPUStrings&) override {}
    virtual void InterpretParameters();

    bool AreTargetsSameSize(int flags) const;
    void DeleteTargets(int flags);
    void AllocateRetainedTargets(int flags);
    void SaveTargets(int flags);
    void BlitTargets(int flags);
    Devices::IRenderCamera* GetCamera();
    void RecordRenderState();
    bool IsBlitValid(int flags);

private:
    IStage* mChild;
    int mRetainedMode = Parameters::Stages::RetainedStage::eRetainedDraw;
    int mRetainedTargets = Parameters::Stages::RetainedStage::eRetainedColor;
    Devices::ATarget* mRetainedColor = nullptr;
    Devices::ATarget* mRetainedDepth = nullptr;
    Devices::ATarget* mTarget = nullptr;
    Devices::ATarget* mDepthStencil = nullptr;
    Objects::AutoPtr<Objects::SharedMatrix> mRecordedView;
    Objects::AutoPtr<Objects::SharedMatrix> mRecordedProjection;
    bool mDeviceRestored = false;
    // The device the restore notification was registered with.
    Devices::AVirtualDevice* mNotifier = nullptr;
};
} // namespace Graphics
} // namespace Vyx
