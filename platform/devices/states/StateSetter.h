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
    void AlphaBlendOperation(int target, int operation);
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

// The state setter of scripts, for a draw context: the render states of StateSetter
// and the alpha test, which effects read as AlphaTestFunction and AlphaTestReference.
class VYX_DEVICES_API ExtendedStateSetter : public StateSetter
{
public:
    ExtendedStateSetter() = default;
    explicit ExtendedStateSetter(AVirtualDevice* device) : StateSetter(device) {}
    // Restores what it applied, the alpha test included.
    ~ExtendedStateSetter() override;

    bool AlphaTestEnabled() const { return mAlphaTest; }
    void AlphaTestEnabled(bool enabled)
    {
        Begin();
        mAlphaTest = enabled;
    }
    int AlphaTestFunction() const { return mAlphaFunction; }
    void AlphaTestFunction(int compare)
    {
        Begin();
        mAlphaFunction = compare;
    }
    float AlphaTestReference() const { return mAlphaReference; }
    void AlphaTestReference(float reference)
    {
        Begin();
        mAlphaReference = reference;
    }
    // Whether states were given to it already.
    bool HoldsStates() const { return HasRecordedStates(); }

    // The alpha test goes to the device with the other states and comes back with them.
    void CommitNewStates() override;
    void RestorePreviousState() override;

private:
    bool mAlphaCommitted = false;
    bool mSavedAlphaTest = false;
    int mSavedAlphaFunction = eCompareAlways;
    float mSavedAlphaReference = 0.0f;
    bool mAlphaTest = false;
    int mAlphaFunction = eCompareAlways;
    float mAlphaReference = 0.0f;
};

// The names of states and their values in scripts (compared without regard to case).
// Unknown names give 0.
class VYX_DEVICES_API StateChangeConverter
{
public:
    // The setter operations of ExtendedStateSetter by name, numbered 1 to 31 in the
    // order FillMode, CullMode, ColorInterpolationEnable, DepthBias, DepthBiasBits,
    // DepthBiasClamp, SlopeScaledDepthBias, DepthClipEnable, ScissorEnable,
    // MultisampleEnable, AntialiasedLineEnable, PointSize, BlendFactor,
    // AlphaToCoverageEnable, IndependentBlendEnable, SetBlendEnable, SetWriteMask,
    // SourceBlend, DestinationBlend, BlendOperation, AlphaSourceBlend,
    // AlphaDestinationBlend, AlphaBlendOperation, MultiSampleMask, DepthEnable,
    // DepthWriteEnable, DepthFunction, StencilEnable, StencilReadMask, StencilWriteMask,
    // ReferenceStencil.
    static int StringToStateChangeOp(const wchar* text);
    // "Wireframe" 2, "Solid" 3.
    static int StringToFillMode(const wchar* text);
    // "None" 1, "Front" 2, "Back" 3.
    static int StringToCullMode(const wchar* text);
    // "Red" 1, "Green" 2, "Blue" 4, "Alpha" 8, "All" 15, joined with '|' or '+'.
    static int StringToColorWriteEnable(const wchar* text);
    // "Zero", "One", "SrcColor", "InvSrcColor", "SrcAlpha", "InvSrcAlpha", "DestAlpha",
    // "InvDestAlpha", "DestColor", "InvDestColor", "SrcAlphaSat", "BlendFactor",
    // "InvBlendFactor", "Src1Color", "InvSrc1Color", "Src1Alpha", "InvSrc1Alpha".
    static int StringToBlend(const wchar* text);
    // "Add", "Subtract", "RevSubtract", "Min", "Max".
    static int StringToBlendOperation(const wchar* text);
    // "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always".
    static int StringToCompare(const wchar* text);
    // "Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr".
    static int StringToStencilOperation(const wchar* text);
};

} // namespace Vyx::Devices
