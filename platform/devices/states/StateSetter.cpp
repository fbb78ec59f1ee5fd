/*
 * Collects changes to a device's blend, depth-stencil and raster states, applies them together and
 * later puts the old ones back. Each setter calls Begin, which on first use copies the device's
 * current states, then edits the copy and marks its group as touched. CommitNewStates keeps the
 * device's states and sets the touched groups; RestorePreviousState sets the kept ones again.
 * Recorded states survive a restore, so the same setter can commit repeatedly without recording
 * anew.
 */
#include "platform/devices/states/StateSetter.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"

#include <string>

namespace Vyx::Devices
{

// Inside a destructor the virtual call runs this class's RestorePreviousState, not an override.
// The device must still exist if states are applied.
StateSetter::~StateSetter()
{
    // A setter that dies with its states applied leaves the device as it found it.
    if (mCommitted)
        RestorePreviousState();
}

void StateSetter::Initialization(AVirtualDevice* device)
{
    // The kept states belong to the old device, so they go back before mDevice changes. What was
    // recorded stays and is applied to the new device at the next commit.
    if (mCommitted && device != mDevice)
        RestorePreviousState();
    mDevice = device;
}

void StateSetter::Initialization(ADrawContext& context)
{
    Initialization(context.VirtualDevice());
}

void StateSetter::Begin()
{
    // Only the first setter call takes the copy; a later one would wipe out changes already
    // recorded. Without a device the recording starts from the structs' defaults instead, and it
    // is not refreshed when a device is set afterwards.
    if (mRecorded || !mDevice)
    {
        mRecorded = true;
        return;
    }
    mBlend = mDevice->BlendState();
    mDepth = mDevice->DepthStencilState();
    mRaster = mDevice->RasterizerState();
    mRecorded = true;
}

// The flag is not read. True means that states were recorded; without a device the commit itself
// does nothing.
bool StateSetter::CommitIfValid(bool)
{
    if (!mRecorded)
        return false;
    CommitNewStates();
    return true;
}

void StateSetter::CommitNewStates()
{
    if (!mDevice || !mRecorded)
        return;
    // A second commit before a restore must not save again, or it would keep this setter's own
    // states as the previous ones. All three groups are saved, so one touched only after the first
    // commit can still be restored.
    if (!mCommitted)
    {
        mSavedBlend = mDevice->BlendState();
        mSavedDepth = mDevice->DepthStencilState();
        mSavedRaster = mDevice->RasterizerState();
    }
    // Untouched groups are left alone, so changes others make to them stay in force.
    if (mTouchBlend)
        mDevice->SetBlendState(mBlend);
    if (mTouchDepth)
        mDevice->SetDepthStencilState(mDepth);
    if (mTouchRaster)
        mDevice->SetRasterizerState(mRaster);
    mCommitted = true;
}

void StateSetter::RestorePreviousState()
{
    if (!mDevice || !mCommitted)
        return;
    // Sets back the same groups by their touch flags, which are not cleared and serve the next
    // commit too.
    if (mTouchBlend)
        mDevice->SetBlendState(mSavedBlend);
    if (mTouchDepth)
        mDevice->SetDepthStencilState(mSavedDepth);
    if (mTouchRaster)
        mDevice->SetRasterizerState(mSavedRaster);
    mCommitted = false;
}

void StateSetter::SourceBlend(int target, EBlend blend)
{
    Begin();
    // A target outside 0 to 7 changes no field, but the blend group still counts as touched and is
    // set at the commit. The other per-target setters work the same way.
    if (ValidTarget(target))
        mBlend.targets[target].source = blend;
    mTouchBlend = true;
}

void StateSetter::DestinationBlend(int target, EBlend blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].destination = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaSourceBlend(int target, EBlend blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaSource = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaDestinationBlend(int target, EBlend blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaDestination = blend;
    mTouchBlend = true;
}

void StateSetter::BlendOperation(int target, EBlendOperation operation)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].operation = operation;
    mTouchBlend = true;
}

void StateSetter::SetBlendEnable(int target, bool enable)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].enable = enable;
    mTouchBlend = true;
}

void StateSetter::ColorWriteEnable(int target, int mask)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].writeMask = mask;
    mTouchBlend = true;
}

// Changing one depth field commits the whole depth-stencil group; the remaining fields hold what
// Begin copied.
void StateSetter::DepthEnable(bool enable)
{
    Begin();
    mDepth.depthEnable = enable;
    mTouchDepth = true;
}

void StateSetter::DepthWriteEnable(bool enable)
{
    Begin();
    mDepth.depthWrite = enable;
    mTouchDepth = true;
}

void StateSetter::DepthFunction(ECompare compare)
{
    Begin();
    mDepth.depthFunction = compare;
    mTouchDepth = true;
}

void StateSetter::StencilEnable(bool enable)
{
    Begin();
    mDepth.stencilEnable = enable;
    mTouchDepth = true;
}

void StateSetter::StencilFrontFaceOp(const _SStencilOperation& op)
{
    Begin();
    mDepth.front = op;
    mTouchDepth = true;
}

void StateSetter::StencilBackFaceOp(const _SStencilOperation& op)
{
    Begin();
    mDepth.back = op;
    mTouchDepth = true;
}

void StateSetter::ReferenceStencil(int reference)
{
    Begin();
    mDepth.reference = reference;
    mTouchDepth = true;
}

void StateSetter::CullMode(ECull cull)
{
    Begin();
    mRaster.cullMode = cull;
    mTouchRaster = true;
}

void StateSetter::FillMode(EFillMode fill)
{
    Begin();
    mRaster.fillMode = fill;
    mTouchRaster = true;
}

void StateSetter::AlphaBlendOperation(int target, EBlendOperation operation)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaOperation = operation;
    mTouchBlend = true;
}

void StateSetter::BlendFactor(const float rgba[4])
{
    Begin();
    // Null leaves the recorded factor as it is.
    if (rgba)
        for (int i = 0; i < 4; ++i)
            mBlend.factor[i] = rgba[i];
    mTouchBlend = true;
}

void StateSetter::AlphaToCoverageEnable(bool enable)
{
    Begin();
    mBlend.alphaToCoverage = enable;
    mTouchBlend = true;
}

void StateSetter::IndependentBlendEnable(bool enable)
{
    Begin();
    mBlend.independentBlend = enable;
    mTouchBlend = true;
}

void StateSetter::MultiSampleMask(unsigned mask)
{
    Begin();
    mBlend.sampleMask = mask;
    mTouchBlend = true;
}

void StateSetter::StencilReadMask(unsigned mask)
{
    Begin();
    // Only the low eight bits are kept: 0x1FF becomes 0xFF.
    mDepth.readMask = mask & 0xFFu;
    mTouchDepth = true;
}

void StateSetter::StencilWriteMask(unsigned mask)
{
    Begin();
    mDepth.writeMask = mask & 0xFFu;
    mTouchDepth = true;
}

void StateSetter::DepthBias(float bias)
{
    Begin();
    mRaster.depthBias = bias;
    mTouchRaster = true;
}

void StateSetter::DepthBiasClamp(float clamp)
{
    Begin();
    mRaster.depthBiasClamp = clamp;
    mTouchRaster = true;
}

void StateSetter::SlopeScaledDepthBias(float bias)
{
    Begin();
    mRaster.slopeScaledDepthBias = bias;
    mTouchRaster = true;
}

void StateSetter::DepthClipEnable(bool enable)
{
    Begin();
    mRaster.depthClipEnable = enable;
    mTouchRaster = true;
}

void StateSetter::ScissorEnable(bool enable)
{
    Begin();
    mRaster.scissorEnable = enable;
    mTouchRaster = true;
}

void StateSetter::MultisampleEnable(bool enable)
{
    Begin();
    mRaster.multisampleEnable = enable;
    mTouchRaster = true;
}

void StateSetter::AntialiasedLineEnable(bool enable)
{
    Begin();
    mRaster.antialiasedLineEnable = enable;
    mTouchRaster = true;
}

void StateSetter::PointSize(float size)
{
    Begin();
    mRaster.pointSize = size;
    mTouchRaster = true;
}

void StateSetter::SetBlendState(const ABlendState& s)
{
    // Needed although the whole group is replaced: without it the next setter's Begin would copy
    // the device's states over this one. Earlier blend changes are lost, later ones edit the new
    // state.
    Begin();
    mBlend = s;
    mTouchBlend = true;
}

// The bool is not read.
void StateSetter::SetDepthStencilState(const ADepthStencilState& s, bool)
{
    Begin();
    mDepth = s;
    mTouchDepth = true;
}

void StateSetter::SetRasterizeState(const ARasterizerState& s)
{
    Begin();
    mRaster = s;
    mTouchRaster = true;
}

} // namespace Vyx::Devices
