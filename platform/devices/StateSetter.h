#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/RenderStates.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ADrawContext;

// Records render-state changes once and applies them around drawing: the setters
// record, CommitNewStates applies them (keeping the device's states), and
// RestorePreviousState puts the kept states back. A setter that already holds
// recorded states commits them again through CommitIfValid.
class VYX_DEVICES_API StateSetter
{
public:
    StateSetter() = default;
    explicit StateSetter(AVirtualDevice* device) { Initialization(device); }
    ~StateSetter();
    StateSetter(const StateSetter&) = delete;
    StateSetter& operator=(const StateSetter&) = delete;

    void Initialization(AVirtualDevice* device);
    void Initialization(ADrawContext& context);
    AVirtualDevice* VirtualDevice() const { return mDevice; }

    // With states recorded: commits them and answers true; else false (the caller
    // then records its states and calls CommitNewStates).
    bool CommitIfValid(bool force = false);
    void CommitNewStates();
    void RestorePreviousState();
    bool HasRecordedStates() const { return mRecorded; }

    void SourceBlend(int target, int blend);
    void DestinationBlend(int target, int blend);
    void AlphaSourceBlend(int target, int blend);
    void AlphaDestinationBlend(int target, int blend);
    void BlendOperation(int target, int operation);
    void SetBlendEnable(int target, bool enable);
    void ColorWriteEnable(int target, int mask);
    void DepthEnable(bool enable);
    void DepthWriteEnable(bool enable);
    void DepthFunction(int compare);
    void StencilEnable(bool enable);
    void StencilFrontFaceOp(const _SStencilOperation& op);
    void StencilBackFaceOp(const _SStencilOperation& op);
    void ReferenceStencil(int reference);
    void CullMode(int cull);
    void FillMode(int fill);
    void SetBlendState(const ABlendState& s);
    void SetDepthStencilState(const ADepthStencilState& s, bool = true);
    void SetRasterizeState(const ARasterizerState& s);

private:
    void Begin();
    bool ValidTarget(int target) const { return target >= 0 && target < 8; }

    AVirtualDevice* mDevice = nullptr;
    bool mRecorded = false;
    bool mCommitted = false;
    bool mTouchBlend = false, mTouchDepth = false, mTouchRaster = false;
    ABlendState mBlend, mSavedBlend;
    ADepthStencilState mDepth, mSavedDepth;
    ARasterizerState mRaster, mSavedRaster;
};

} // namespace Vyx::Devices
