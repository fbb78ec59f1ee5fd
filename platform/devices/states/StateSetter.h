#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/os/OS.h"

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
    virtual ~StateSetter();
    StateSetter(const StateSetter&) = delete;
    StateSetter& operator=(const StateSetter&) = delete;

    void Initialization(AVirtualDevice* device);
    void Initialization(ADrawContext& context);
    AVirtualDevice* VirtualDevice() const { return mDevice; }

    // With states recorded: commits them and answers true; else false (the caller
    // then records its states and calls CommitNewStates).
    bool CommitIfValid(bool force = false);
    virtual void CommitNewStates();
    virtual void RestorePreviousState();
    bool HasRecordedStates() const { return mRecorded; }

    void SourceBlend(int target, EBlend blend);
    void DestinationBlend(int target, EBlend blend);
    void AlphaSourceBlend(int target, EBlend blend);
    void AlphaDestinationBlend(int target, EBlend blend);
    void BlendOperation(int target, EBlendOperation operation);
    void SetBlendEnable(int target, bool enable);
    void ColorWriteEnable(int target, int mask);
    void DepthEnable(bool enable);
    void DepthWriteEnable(bool enable);
    void DepthFunction(ECompare compare);
    void StencilEnable(bool enable);
    void StencilFrontFaceOp(const _SStencilOperation& op);
    void StencilBackFaceOp(const _SStencilOperation& op);
    void ReferenceStencil(int reference);
    void CullMode(ECull cull);
    void FillMode(EFillMode fill);
    void AlphaBlendOperation(int target, EBlendOperation operation);
    void SetWriteMask(int target, int mask) { ColorWriteEnable(target, mask); }
    void BlendFactor(const float rgba[4]);
    void AlphaToCoverageEnable(bool enable);
    void IndependentBlendEnable(bool enable);
    void MultiSampleMask(unsigned mask);
    void StencilReadMask(unsigned mask);
    void StencilWriteMask(unsigned mask);
    void DepthBias(float bias);
    void DepthBiasClamp(float clamp);
    void SlopeScaledDepthBias(float bias);
    void DepthClipEnable(bool enable);
    void ScissorEnable(bool enable);
    void MultisampleEnable(bool enable);
    void AntialiasedLineEnable(bool enable);
    void PointSize(float size);
    void SetBlendState(const ABlendState& s);
    void SetDepthStencilState(const ADepthStencilState& s, bool = true);
    void SetRasterizeState(const ARasterizerState& s);

protected:
    void Begin();
    bool ValidTarget(int target) const { return target >= 0 && target < 8; }

    AVirtualDevice* mDevice = nullptr;

private:
    bool mRecorded = false;
    bool mCommitted = false;
    bool mTouchBlend = false, mTouchDepth = false, mTouchRaster = false;
    ABlendState mBlend, mSavedBlend;
    ADepthStencilState mDepth, mSavedDepth;
    ARasterizerState mRaster, mSavedRaster;
};

} // namespace Vyx::Devices
