/*
 * Steps through the samples of a jittered camera and averages the frames rendered with them. The
 * pass index ties the parts together: it selects the camera's sample, sets the blend weight and
 * decides when the run ends. SetOriginCamera and SetOriginTarget must come before the passes,
 * since UpdatePassParameters hands that camera and target to the inner renderer and Accumulate
 * reads the same target back.
 */
#include "renderers/multipass/MPAAIterator.h"

#include <new>

#include "platform/devices/Parameter.h"
#include "renderers/frames/AFrameRenderer.h"

namespace Vyx
{
namespace Graphics
{
// The allocation may yield null; SampleCount is then 0 and the iterator counts as terminated from
// the start.
MPAAIterator::MPAAIterator(Devices::AVirtualDevice* device)
    : APassIterator(device), mCamera(new (std::nothrow) Devices::JitteredCamera())
{
}

MPAAIterator::MPAAIterator(Devices::AVirtualDevice* device, AFrameAccumulator* accumulator)
    : APassIterator(device, accumulator), mCamera(new (std::nothrow) Devices::JitteredCamera())
{
}

MPAAIterator::MPAAIterator(const MPAAIterator& other)
    : APassIterator(other), NetObjectCountImpl<MPAAIterator>(other), mPass(other.mPass)
{
    // A clone of its own lets the copy select samples without moving the source's camera. If
    // cloning fails the copy has no camera and no passes.
    if (other.mCamera)
        if (Objects::IClone* copy = other.mCamera->Clone())
            mCamera = static_cast<Devices::JitteredCamera*>(copy);
}

MPAAIterator& MPAAIterator::operator=(const MPAAIterator& other)
{
    APassIterator::operator=(other);
    mPass = other.mPass;
    mCamera = other.mCamera;
    // Shared: the target goes back to the cache with the last iterator holding it.
    mOriginTarget = other.mOriginTarget;
    return *this;
}

MPAAIterator::~MPAAIterator()
{
    mOriginTarget = nullptr;
    mCamera = nullptr;
}

Objects::UString* MPAAIterator::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"MPAAIterator");
    return id;
}

void* MPAAIterator::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : APassIterator::GetInterface(id);
}

Objects::UString* MPAAIterator::ClassName()
{
    return InterfaceID();
}

Objects::IClone* MPAAIterator::Clone()
{
    return new (std::nothrow) MPAAIterator(*this);
}

void MPAAIterator::StoreSample()
{
    if (mCamera)
        mCamera->CurrentSample(mPass);
}

bool MPAAIterator::IsTerminated()
{
    return mPass >= SampleCount();
}

bool MPAAIterator::NextPass()
{
    // With 4 samples, the call at pass 3 moves to 4 and returns true, though the iterator is then
    // terminated; the next call returns false.
    if (mPass >= SampleCount())
        return false;
    ++mPass;
    StoreSample();
    return true;
}

bool MPAAIterator::PrevPass()
{
    if (mPass < 1)
        return false;
    --mPass;
    StoreSample();
    return true;
}

void MPAAIterator::Reset()
{
    mPass = 0;
    StoreSample();
    if (AFrameAccumulator* accumulator = FrameAccumulator())
        accumulator->ResetAccumBuffer();
}

void MPAAIterator::Stop()
{
    // The accumulation is left alone, so UpdateTarget can still deliver the mean of the passes
    // done.
    mPass = SampleCount();
    StoreSample();
}

void MPAAIterator::Accumulate()
{
    AFrameAccumulator* accumulator = FrameAccumulator();
    Devices::ATarget* origin = OriginTarget();
    if (!accumulator || !origin)
        return;
    accumulator->AccumOperation(0, Devices::eBlendOpAdd);
    // Weights 1, 1/2, 1/3 give a running mean: passes of 6, 3 and 0 leave 6, then 4.5, then 3.
    // Operation and factor must be set before the targets are accumulated.
    accumulator->AccumFactor(0, 1.0f / static_cast<float>(mPass + 1));
    Devices::ATarget* targets[1] = {origin};
    accumulator->AccumulateTargets(targets, 1);
}

void MPAAIterator::UpdatePassParameters(AFrameRenderer* renderer)
{
    if (IsTerminated() || !renderer)
        return;
    // Selected again here because the camera may be shared after an assignment, and the other
    // iterator may have moved it to another sample.
    StoreSample();
    static Objects::UString* const target = Objects::Intern(u"Target");
    static Objects::UString* const finalDesc = Objects::Intern(u"finalDesc");
    static Objects::UString* const camera = Objects::Intern(u"Camera");
    // Both target parameters get the origin target, so each pass lands in the intermediate image
    // and not in the caller's.
    if (Devices::AParameter* p = renderer->GetParameter(target))
        p->AsTarget(OriginTarget());
    if (Devices::AParameter* p = renderer->GetParameter(finalDesc))
        p->AsTarget(OriginTarget());
    if (Devices::AParameter* p = renderer->GetParameter(camera))
        p->AsCamera(mCamera.Get());
}

void MPAAIterator::UpdateTarget(Devices::ATarget* target)
{
    if (AFrameAccumulator* accumulator = FrameAccumulator())
        accumulator->ReadAccumBuffer(target);
}

void MPAAIterator::SetJitterMode(Devices::EJitterMode mode, int count, const vec2<float>* offsets)
{
    if (mCamera)
        mCamera->SetJitterMode(mode, count, offsets);
}

void MPAAIterator::SetOriginTarget(Devices::ATarget* final)
{
    if (!final)
        return;
    // A target that no longer fits is dropped before a new one is acquired. If none can be had the
    // pointer stays null, which MPAARenderer::RenderPasses checks through OriginTarget.
    if (mOriginTarget &&
        !mOriginTarget->Matches(final->Width(), final->Height(), final->Format(), final->SampleCount()))
        mOriginTarget = nullptr;
    if (!mOriginTarget)
        if (Devices::AVirtualDevice* device = VirtualDevice())
            mOriginTarget =
                CachedTarget::Acquire(*device, final->Width(), final->Height(), final->Format(), final->SampleCount());
}

void MPAAIterator::SetOriginCamera(Devices::IRenderCamera* camera)
{
    auto* view = camera ? static_cast<Devices::ARenderCamera*>(
                              camera->GetInterface(Devices::ARenderCamera::InterfaceID()))
                        : nullptr;
    // Without an ARenderCamera interface the jittered camera keeps the view it had.
    if (!view || !mCamera)
        return;
    mCamera->CopyView(*view);
    // The passes see what the caller's camera sees: its projection too.
    mCamera->ProjectionMatrix(view->ProjectionMatrix());
}
} // namespace Graphics
} // namespace Vyx
