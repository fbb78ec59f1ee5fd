/*
 * Keeps copies of the colour and depth targets a child stage has drawn and puts them back on later
 * runs, so that the child need not draw again. A run reads its arguments into members, compares
 * sizes, adjusts the mode bits, then works in the fixed order restore, draw, save, drop. A restore
 * that cannot be used becomes a draw and a save in the same run. The copies come from the device's
 * target cache. Initialize has to come first: it declares the arguments and registers the device
 * callback, whose flag a later run acts on.
 */
#include "pipeline/stages/wrappers/RetainedStage.h"

#include <new>

#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;
using namespace Parameters::Stages::RetainedStage;

namespace
{
Objects::UString* ModeName()
{
    static Objects::UString* const name = Objects::Intern(u"Retained Mode");
    return name;
}
Objects::UString* TargetsName()
{
    static Objects::UString* const name = Objects::Intern(u"Retained Targets");
    return name;
}

// A null on either side counts as a difference, so a copy not made yet and a target not set both
// rule out a restore.
bool SameSize(const Devices::ATarget* a, const Devices::ATarget* b)
{
    return a && b && a->Width() == b->Width() && a->Height() == b->Height();
}

// Null comes from a null matrix or a failed allocation. Neither is reported: with a camera
// present, IsBlitValid finds no recorded matrix and refuses the restore.
Objects::SharedMatrix* CopyOf(const Objects::SharedMatrix* matrix)
{
    return matrix ? new (std::nothrow) Objects::SharedMatrix(*matrix) : nullptr;
}
} // namespace

RetainedStage::RetainedStage(IStage* child, Devices::AVirtualDevice* device)
    : AParentStage(device), mChild(child)
{
}

RetainedStage::~RetainedStage()
{
    // A restore after this stage has gone must not reach it.
    if (mNotifier)
        mNotifier->DeviceRestoredCallbacks().Remove(&DeviceRestoredCallBack, this);
    DeleteTargets(eRetainedColor | eRetainedDepthStencil);
}

bool RetainedStage::Initialize(bool attach)
{
    // This class's own sets, not a subclass's.
    RetainedStage::InitializeParameterSets();
    if (AParameter* p = Declare(Arguments(), ModeName(), AParameter::eInt))
        p->AsInt(eRetainedDraw);
    if (AParameter* p = Declare(Arguments(), TargetsName(), AParameter::eInt))
        p->AsInt(eRetainedColor);
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    // mNotifier doubles as the mark that the callback is registered, so a second Initialize does
    // not add it twice.
    if (!mNotifier && Device())
    {
        mNotifier = Device();
        mNotifier->DeviceRestoredCallbacks().Add(&DeviceRestoredCallBack, this);
    }
    return true;
}

void RetainedStage::InitializeParameterSets()
{
    AParentStage::InitializeParameterSets();
    if (mChild && Children())
        Children()->Add(mChild);
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"RetainedStage");
}

// Nothing is released or drawn here; the flag waits for RunInternal. The context is the this
// pointer given to Add.
void RetainedStage::DeviceRestoredCallBack(void* context, Devices::AVirtualDevice*)
{
    if (context)
        static_cast<RetainedStage*>(context)->mDeviceRestored = true;
}

// The setting is not stored here: without a child it is lost and the getter answers false.
void RetainedStage::MultiThreaded(bool on)
{
    if (mChild)
        mChild->MultiThreaded(on);
}

bool RetainedStage::MultiThreaded()
{
    return mChild ? mChild->MultiThreaded() : false;
}

void RetainedStage::EnableOccurrencePath(bool on)
{
    if (mChild)
        mChild->EnableOccurrencePath(on);
}

bool RetainedStage::EnableOccurrencePath()
{
    return mChild ? mChild->EnableOccurrencePath() : false;
}

void RetainedStage::InterpretParameters()
{
    Devices::AParameterSet& args = Arguments();
    AParameter* target = args[Names::Target()];
    AParameter* depth = args[Names::DepthStencil()];
    // A missing target argument clears the member, so no pointer from an earlier run is used,
    // while a missing mode or flags argument leaves the last value in place.
    mTarget = target ? target->AsTarget() : nullptr;
    mDepthStencil = depth ? depth->AsTarget() : nullptr;
    if (AParameter* p = args[ModeName()])
        mRetainedMode = p->AsInt();
    if (AParameter* p = args[TargetsName()])
        mRetainedTargets = p->AsInt();
}

bool RetainedStage::AreTargetsSameSize(int flags) const
{
    if ((flags & eRetainedColor) && !SameSize(mRetainedColor, mTarget))
        return false;
    if ((flags & eRetainedDepthStencil) && !SameSize(mRetainedDepth, mDepthStencil))
        return false;
    return true;
}

void RetainedStage::DeleteTargets(int)
{
    Devices::AVirtualDevice* device = Device();
    for (Devices::ATarget** retained : {&mRetainedColor, &mRetainedDepth})
    {
        if (*retained && device)
            device->Caches().Targets().Release(*retained);
        *retained = nullptr;
    }
}

// Existing copies are kept for the next save to write over, so RunInternal has to release those of
// the wrong size before it calls this.
void RetainedStage::AllocateRetainedTargets(int flags)
{
    Devices::TargetCache& cache = Device()->Caches().Targets();
    // A copy needs the target it copies: without it there is nothing to save.
    if ((flags & eRetainedColor) && !mRetainedColor && mTarget)
        mRetainedColor = cache.AcquireTarget(mTarget->Width(), mTarget->Height(), mTarget->Format());
    if ((flags & eRetainedDepthStencil) && !mRetainedDepth && mDepthStencil)
        mRetainedDepth = cache.AcquireTarget(mDepthStencil->Width(), mDepthStencil->Height(),
                                             Objects::EFORMAT_D24_UNORM_S8_UINT);
}

void RetainedStage::SaveTargets(int flags)
{
    Devices::AVirtualDevice* device = Device();
    if ((flags & eRetainedColor) && mTarget && mRetainedColor)
        device->CopyTarget(mTarget, mRetainedColor);
    if ((flags & eRetainedDepthStencil) && mDepthStencil && mRetainedDepth)
        device->CopyTarget(mDepthStencil, mRetainedDepth);
}

void RetainedStage::BlitTargets(int flags)
{
    Devices::AVirtualDevice* device = Device();
    if ((flags & eRetainedColor) && mTarget && mRetainedColor)
        device->CopyTarget(mRetainedColor, mTarget);
    if ((flags & eRetainedDepthStencil) && mDepthStencil && mRetainedDepth)
        device->CopyTarget(mRetainedDepth, mDepthStencil);
}

Devices::IRenderCamera* RetainedStage::GetCamera()
{
    return StageArguments::ArgumentCamera(*this);
}

// The matrices are copied because a camera may change its own in place, and a kept pointer would
// then be compared with itself.
void RetainedStage::RecordRenderState()
{
    Devices::IRenderCamera* camera = GetCamera();
    auto* view = camera ? static_cast<Devices::ARenderCamera*>(
                              camera->GetInterface(Devices::ARenderCamera::InterfaceID()))
                        : nullptr;
    if (!view)
    {
        mRecordedView = nullptr;
        mRecordedProjection = nullptr;
        return;
    }
    mRecordedView = CopyOf(view->ViewMatrix());
    mRecordedProjection = CopyOf(view->ProjectionMatrix());
}

bool RetainedStage::IsBlitValid(int)
{
    Devices::IRenderCamera* camera = GetCamera();
    auto* view = camera ? static_cast<Devices::ARenderCamera*>(
                              camera->GetInterface(Devices::ARenderCamera::InterfaceID()))
                        : nullptr;
    // Without a camera that offers ARenderCamera there is nothing to compare, and the size check
    // in RunInternal decides alone.
    if (!view)
        return true;
    if (!mRecordedView || !mRecordedProjection)
        return false;
    return mRecordedView->Equals(view->ViewMatrix()) && mRecordedProjection->Equals(view->ProjectionMatrix());
}

bool RetainedStage::RunInternal(double time, void* data, bool run)
{
    InterpretParameters();
    // With run false the call just goes on to the child: the copies stay and a pending device
    // restore waits for a later run.
    if (!run)
    {
        if (mChild)
            RunChildStage(mChild, time, data, false);
        return true;
    }
    if (!mChild || !Device())
        return false;
    int m = mRetainedMode;
    const int f = mRetainedTargets;
    // Taken before the deletion and not updated after it, so a restore below still sees the
    // mismatch and redraws. A first run has no copies and takes the same path.
    const bool same = AreTargetsSameSize(f);
    if (!same)
        DeleteTargets(f);
    // Saving what the same run drops is wasted work, so 4 | 8 = 12 becomes 8. A restore refused
    // further down can still set the save bit again.
    if ((m & eRetainedSave) && (m & eRetainedDrop))
        m &= ~eRetainedSave;
    // Restored targets equal their copies, so saving them would change nothing: 5 becomes 1. With
    // the draw bit as well, 7 stays 7 and the new image is saved.
    if (m == (eRetainedRestore | eRetainedSave))
        m = eRetainedRestore;
    // With no target selected, mode 3 becomes 2 and still draws, while mode 1 becomes 0 and
    // returns below.
    if (!(f & (eRetainedColor | eRetainedDepthStencil)))
        m &= ~(eRetainedRestore | eRetainedSave | eRetainedDrop);
    if (m == 0)
        return true;
    // Sizes and camera can still match after a device restore, so the checks below would not
    // notice it. Mode 1 becomes 6 here. An empty mode has returned already and leaves the flag
    // set.
    if (mDeviceRestored)
    {
        mDeviceRestored = false;
        m = (m & ~eRetainedRestore) | eRetainedDraw | eRetainedSave;
    }
    if (m & eRetainedRestore)
    {
        if (same && IsBlitValid(f))
            BlitTargets(f);
        else
        {
            DeleteTargets(f);
            m |= eRetainedDraw | eRetainedSave;
        }
    }
    if (m & eRetainedDraw)
    {
        RunChildStage(mChild, time, data, run);
        RecordRenderState();
    }
    if (m & eRetainedSave)
    {
        AllocateRetainedTargets(f);
        SaveTargets(f);
    }
    // Dropping comes last so that a restore can still read the copies: mode 9 copies them back,
    // then lets them go.
    if (m & eRetainedDrop)
        DeleteTargets(f);
    return true;
}
} // namespace Graphics
} // namespace Vyx
