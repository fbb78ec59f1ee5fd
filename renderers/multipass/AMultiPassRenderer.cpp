/*
 * Drives the loop that builds one image from several passes. RenderPasses checks the parts, resets
 * the iterator, repeats RunPass until the iterator reports its end, and then has it write the
 * accumulated image. The pass position lives in the iterator, not here, so renderers that share an
 * iterator also share their progress. A subclass supplies RenderFrame and can reuse the protected
 * steps in a loop of its own.
 */
#include "renderers/multipass/AMultiPassRenderer.h"

namespace Vyx
{
namespace Graphics
{
AMultiPassRenderer::AMultiPassRenderer(Devices::AVirtualDevice* device) : mDevice(device) {}

AMultiPassRenderer::AMultiPassRenderer(Devices::AVirtualDevice* device, APassIterator* iterator,
                                       AFrameRenderer* renderer)
    : mDevice(device), mPassIterator(iterator), mFrameRenderer(renderer)
{
}

// The copy refers to the same iterator and inner renderer as its source; neither is cloned.
AMultiPassRenderer::AMultiPassRenderer(const AMultiPassRenderer& other)
    : Objects::IClone(), Objects::ARefCounted(other), NetObjectCountImpl<AMultiPassRenderer>(other),
      mDevice(other.mDevice), mPassIterator(other.mPassIterator), mFrameRenderer(other.mFrameRenderer),
      mCamera(other.mCamera), mWorld(other.mWorld)
{
}

AMultiPassRenderer& AMultiPassRenderer::operator=(const AMultiPassRenderer& other)
{
    Objects::ARefCounted::operator=(other);
    mDevice = other.mDevice;
    mPassIterator = other.mPassIterator;
    mFrameRenderer = other.mFrameRenderer;
    mCamera = other.mCamera;
    mWorld = other.mWorld;
    return *this;
}

AMultiPassRenderer::~AMultiPassRenderer()
{
    mWorld = nullptr;
    mCamera = nullptr;
    mFrameRenderer = nullptr;
    mPassIterator = nullptr;
    mDevice = nullptr;
}

Objects::UString* AMultiPassRenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"AMultiPassRenderer");
    return id;
}

void* AMultiPassRenderer::GetInterface(Objects::UString* id)
{
    // Ids are compared by address, so callers must pass the interned string. The result points to
    // this exact class and must be cast back to it before any base.
    return id == InterfaceID() ? this : Objects::ARefCounted::GetInterface(id);
}

Objects::UString* AMultiPassRenderer::ClassName()
{
    return InterfaceID();
}

void AMultiPassRenderer::KeepInputs(Devices::IRenderCamera* camera, Objects::IWorld* world)
{
    mCamera = camera;
    mWorld = world;
}

// Has to succeed before ResetPasses or RunPass, which use the iterator, and in ResetPasses its
// accumulator, without a null check.
bool AMultiPassRenderer::HasPieces(Devices::ATarget* target) const
{
    const APassIterator* iterator = mPassIterator.Get();
    return iterator && iterator->FrameAccumulator() && mFrameRenderer && target;
}

bool AMultiPassRenderer::ResetPasses()
{
    mPassIterator->Reset();
    // An accumulator that could not make its buffer (no size, no target from
    // the cache) would take every pass and give nothing back.
    return mPassIterator->FrameAccumulator()->AccumBuffer() != nullptr;
}

bool AMultiPassRenderer::RunPass()
{
    APassIterator& iterator = *mPassIterator;
    // The order matters: parameters must be set before the frame renders, and the frame must be
    // accumulated before NextPass moves the index on. After a failed frame the index stays on the
    // same pass.
    iterator.UpdatePassParameters(mFrameRenderer.Get());
    if (!RenderFrame())
        return false;
    iterator.Accumulate();
    iterator.NextPass();
    return true;
}

bool AMultiPassRenderer::RenderPasses(Devices::IRenderCamera* camera, Objects::IWorld* world,
                                      Devices::ATarget* target)
{
    // Kept before the checks, so Camera and World report the latest call even when it fails.
    KeepInputs(camera, world);
    if (!HasPieces(target))
        return false;
    if (!ResetPasses())
        return false;
    APassIterator& iterator = *mPassIterator;
    // The loop ends only through the iterator's state, as RunPass ignores what NextPass returns.
    // With no passes at all, UpdateTarget still runs.
    while (!iterator.IsTerminated())
        if (!RunPass())
            return false;
    iterator.UpdateTarget(target);
    return true;
}
} // namespace Graphics
} // namespace Vyx
