/*
 * Keeps two copies of the blend, depth-stencil and rasterizer states: the recorded one that
 * setters edit, and the saved one that a restore puts back. Each setter calls Begin, changes its
 * part of the record and marks that group as touched. Commit and restore write touched groups
 * only, so the device keeps its own state in the others. A restore ends the commit but not the
 * recording, so the same states can be committed again for the next draw.
 */
#include "platform/devices/StateSetter.h"

#include "platform/devices/DrawContext.h"
#include "platform/devices/VirtualDevice.h"

namespace Vyx::Devices
{

// The device pointer is not counted, so the device must outlive a setter whose states are still
// applied.
StateSetter::~StateSetter()
{
    // A setter that dies with its states applied leaves the device as it found it.
    if (mCommitted)
        RestorePreviousState();
}

void StateSetter::Initialization(AVirtualDevice* device)
{
    // The saved states belong to the old device, so they must go back to it before the pointer
    // changes. Recorded states and touch marks stay and apply to the new device.
    if (mCommitted && device != mDevice)
        RestorePreviousState();
    mDevice = device;
}

void StateSetter::Initialization(ADrawContext& context)
{
    Initialization(context.VirtualDevice());
}

// Seeds the record from the device once, so that a setter changing one field commits the rest of
// its group as the device had it. For example, a first call of DepthWriteEnable(false) keeps the
// depth function then in force. Later calls must not copy again, as that would wipe changes
// already recorded. With no device the record starts from the members' current values.
void StateSetter::Begin()
{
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
    // Only the first commit saves: on a second one without a restore between, the device already
    // holds this setter's states, and saving those would lose the originals. All three groups are
    // saved, so one first touched while committed still has a value to go back to.
    if (!mCommitted)
    {
        mSavedBlend = mDevice->BlendState();
        mSavedDepth = mDevice->DepthStencilState();
        mSavedRaster = mDevice->RasterizerState();
    }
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
    // Makes a repeated restore harmless: the second call finds nothing committed and leaves the
    // device alone.
    if (!mDevice || !mCommitted)
        return;
    if (mTouchBlend)
        mDevice->SetBlendState(mSavedBlend);
    if (mTouchDepth)
        mDevice->SetDepthStencilState(mSavedDepth);
    if (mTouchRaster)
        mDevice->SetRasterizerState(mSavedRaster);
    mCommitted = false;
}

void StateSetter::SourceBlend(int target, int blend)
{
    Begin();
    // An index outside 0 to 7 changes no field but still marks the blend group, so the next commit
    // writes the recorded blend state. The other per-target setters do the same.
    if (ValidTarget(target))
        mBlend.targets[target].source = blend;
    mTouchBlend = true;
}

void StateSetter::DestinationBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].destination = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaSourceBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaSource = blend;
    mTouchBlend = true;
}

void StateSetter::AlphaDestinationBlend(int target, int blend)
{
    Begin();
    if (ValidTarget(target))
        mBlend.targets[target].alphaDestination = blend;
    mTouchBlend = true;
}

void StateSetter::BlendOperation(int target, int operation)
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

void StateSetter::DepthFunction(int compare)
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

void StateSetter::CullMode(int cull)
{
    Begin();
    mRaster.cullMode = cull;
    mTouchRaster = true;
}

void StateSetter::FillMode(int fill)
{
    Begin();
    mRaster.fillMode = fill;
    mTouchRaster = true;
}

// Replaces the whole group, including fields recorded earlier; setters called afterwards refine
// the new state.
void StateSetter::SetBlendState(const ABlendState& s)
{
    Begin();
    mBlend = s;
    mTouchBlend = true;
}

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
