// The view state of scripts: camera, viewport, scissor rectangle, the extra
// clipping plane and sRGB writes.

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::ATarget;
using Objects::UString;

// Makes the camera held by the named parameter current. The name is checked before the context, so
// an unknown or null name is reported even when there is no context to change.
void ScriptInterpreter::SetCamera(UString* name, int index)
{
    if (mSkip)
        return;
    AParameter* variable = name ? FindParam(name) : nullptr;
    if (!variable)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    // The index only matters for an array parameter; a single camera ignores it.
    Devices::IRenderCamera* camera =
        variable->ArraySize() != 0 ? variable->AsCameraArray(index) : variable->AsCamera();
    if (!mContext)
        return;
    if (camera)
        camera->Activate(*mContext);
    else
    {
        // A parameter that holds no camera resets both matrices to identity, so the matrices of an
        // earlier camera do not stay in force.
        mContext->ViewMatrix(Objects::SharedMatrix::Identity(), nullptr);
        mContext->ProjMatrix(Objects::SharedMatrix::Identity(), nullptr);
    }
}

// Leaves width and height untouched when there is no target, which lets a caller try several
// targets in turn with ||.
bool ScriptInterpreter::TargetSize(const ATarget* target, int& width, int& height) const
{
    if (!target)
        return false;
    width = target->Width();
    height = target->Height();
    return true;
}

// Takes x, y, width and height as fractions of the target and stores them as left, top, right and
// bottom. On an 800 by 600 target, {0.25, 0.5, 0.5, 0.5} is stored as {0.25, 0.5, 0.75, 1} and
// reaches the device as pixels {200, 300, 600, 600}.
void ScriptInterpreter::SetViewport(const float* viewport)
{
    if (mSkip)
        return;
    if (!viewport)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    if (viewport[0] == 0 && viewport[1] == 0 && viewport[2] == 0 && viewport[3] == 0)
    {
        // Four zeros store an inverted box, with its minimum far above its maximum, and leave the
        // device viewport as it is.
        mViewport[0] = mViewport[1] = 2e30f;
        mViewport[2] = mViewport[3] = -2e30f;
        return;
    }
    mViewport[0] = viewport[0];
    mViewport[1] = viewport[1];
    mViewport[2] = viewport[0] + viewport[2];
    mViewport[3] = viewport[1] + viewport[3];
    if (!mDevice)
        return;
    int width = 0, height = 0;
    // The bound target decides the pixel size, and the render target is asked only when none is
    // bound. With neither, the fractions stay stored but the device is not told.
    if (!TargetSize(mDevice->BoundTarget(0), width, height) &&
        !TargetSize(mDevice->RenderTarget(0), width, height))
        return;
    const float pixels[4] = {mViewport[0] * float(width), mViewport[1] * float(height),
                             mViewport[2] * float(width), mViewport[3] * float(height)};
    mDevice->Viewport(pixels);
}

// Replaces the stored boxes with a copy that the interpreter owns. The old array is freed first,
// so boxes must not point into it. A null or empty list just clears the boxes, though the relative
// flag is still recorded.
void ScriptInterpreter::SetViewports(const Objects::Box3* boxes, int count, bool relative)
{
    delete[] mViewportBoxes;
    mViewportBoxes = nullptr;
    mViewportBoxCount = 0;
    mViewportBoxesRelative = relative;
    if (count < 1 || !boxes)
        return;
    mViewportBoxes = new Objects::Box3[size_t(count)];
    if (!mViewportBoxes)
        return;
    for (int i = 0; i < count; ++i)
        mViewportBoxes[i] = boxes[i];
    // Set last, so the count stays 0 until the array is filled.
    mViewportBoxCount = count;
}

void ScriptInterpreter::SetScissorRect(const float* rectangle, int type)
{
    if (mSkip)
        return;
    if (!rectangle)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    // Type 0 is x, y, width and height in fractions, clipped to 0..1: {-0.25, 0.5, 0.75, 1}
    // becomes the edges {0, 0.5, 0.5, 1}. A rectangle wholly outside or without area collapses to
    // zeros.
    if (type == 0)
    {
        const float x = rectangle[0], y = rectangle[1];
        const float x1 = x + rectangle[2], y1 = y + rectangle[3];
        if (x >= 1 || y >= 1 || x1 < 0 || y1 < 0 || x1 <= x || y1 <= y)
            mScissor[0] = mScissor[1] = mScissor[2] = mScissor[3] = 0;
        else
        {
            mScissor[0] = x > 0 ? x : 0;
            mScissor[1] = y > 0 ? y : 0;
            mScissor[2] = x1 < 1 ? x1 : 1;
            mScissor[3] = y1 < 1 ? y1 : 1;
        }
        mScissorKind = 0;
    }
    else if (type == 1)
    {
        // Type 1 already holds edges and is stored unclipped; any other type leaves the scissor
        // state alone.
        for (int i = 0; i < 4; ++i)
            mScissor[i] = rectangle[i];
        mScissorKind = 1;
    }
    else
        return;
    // An empty rectangle does not raise the change flag while the device has scissoring enabled. A
    // flag raised earlier is never lowered here.
    const bool empty = mScissor[2] <= mScissor[0] || mScissor[3] <= mScissor[1];
    if (!(empty && mDevice && mDevice->ScissorEnabled()))
        mScissorChanged = true;
}

// Adds one plane to the context's set and records in mClippingSlot how RestoreClippingPlane must
// undo it: -3 nothing, -2 drop the whole set, -1 remove the appended last plane, 0 or more put
// back the plane in that slot, and the plane limit itself when the set was full.
void ScriptInterpreter::AddClippingPlane(const vec4<double>& plane)
{
    if (mSkip)
        return;
    // Set before anything can fail, so an early return leaves nothing to undo.
    mClippingSlot = -3;
    if (!mContext)
        return;
    const Objects::XPlane<double> added(plane);
    Objects::APlaneSetBase* current = mContext->ClippingPlanes();
    if (!current)
    {
        Objects::AutoPtr<Objects::XPlaneSet<double>> set = new Objects::XPlaneSet<double>(1, &added);
        if (!set)
            return;
        mContext->ClippingPlanes(set.Get());
        mClippingSlot = -2;
        return;
    }
    auto* set = static_cast<Objects::XPlaneSet<double>*>(
        current->GetInterface(Objects::XPlaneSet<double>::InterfaceID()));
    if (!set)
    {
        // A single-precision set is replaced by a double-precision copy that may be changed.
        Objects::AutoPtr<Objects::XPlaneSet<double>> copy = new Objects::XPlaneSet<double>();
        if (!copy)
            return;
        for (int i = 0; i < current->Count(); ++i)
            copy->SetPlane(i, Objects::XPlane<double>(current->PlaneCoefficients(i)));
        copy->EnableMask(current->EnableMask());
        mContext->ClippingPlanes(copy.Get(), mContext->ClippingPlaneMask());
        set = copy.Get();
    }
    int slot = -1;
    // Reuses the first disabled slot before growing the set: with four planes and mask 1011 in
    // binary, slot 2 is taken.
    for (int i = 0; i < set->Count(); ++i)
        if (!((set->EnableMask() >> i) & 1))
        {
            slot = i;
            break;
        }
    const int limit = mDevice ? mDevice->Caps().clippingPlaneLimit : Objects::APlaneSetBase::kMaxPlanes;
    if (slot < 0)
    {
        if (set->Count() + 1 > limit || set->Count() + 1 > Objects::APlaneSetBase::kMaxPlanes)
        {
            Devices::Sys::Warning(u"GPU clipping plane is full", nullptr);
            mClippingSlot = limit;
            return;
        }
        slot = set->Count();
        set->Count(slot + 1);
        mClippingSlot = -1;
    }
    else
        mClippingSlot = slot;
    set->EnableMask(uint16_t(set->EnableMask() | (1u << slot)));
    // Must be read before the slot is overwritten, since the restore writes this plane back into a
    // reused slot.
    mSavedPlane = set->Plane(slot);
    set->SetPlane(slot, added);
}

// Undoes the last AddClippingPlane according to mClippingSlot. The limit is worked out as it was
// there, so that a full set is recognised and left unchanged.
void ScriptInterpreter::RestoreClippingPlane()
{
    if (mSkip)
        return;
    const int limit = mDevice ? mDevice->Caps().clippingPlaneLimit : Objects::APlaneSetBase::kMaxPlanes;
    if (mClippingSlot == limit || !mContext)
        return;
    Objects::APlaneSetBase* current = mContext->ClippingPlanes();
    auto* set = current ? static_cast<Objects::XPlaneSet<double>*>(
                              current->GetInterface(Objects::XPlaneSet<double>::InterfaceID()))
                        : nullptr;
    if (mClippingSlot == -2)
        mContext->ClippingPlanes(nullptr);
    else if (set && mClippingSlot >= 0)
    {
        set->SetPlane(mClippingSlot, mSavedPlane);
        // The slot was disabled when it was taken, so its bit is cleared again along with
        // restoring the old plane.
        set->EnableMask(uint16_t(set->EnableMask() & ~(1u << mClippingSlot)));
    }
    else if (set && mClippingSlot == -1 && set->Count() > 0)
    {
        // An appended plane is taken to be still the last one, so no other plane may be appended
        // in between. With four planes and mask 1111, the mask becomes 0111 and the count 3.
        const int last = set->Count() - 1;
        set->EnableMask(uint16_t(set->EnableMask() & ~(1u << last)));
        set->Count(last);
    }
    // Only the last plane added can be undone, once.
    mClippingSlot = -3;
}

// Only records the wish, even while mSkip is set; the device is not touched here.
void ScriptInterpreter::EnableSRGBWrite(bool enable)
{
    mSRGBWrite = enable;
}
} // namespace Graphics
} // namespace Vyx
