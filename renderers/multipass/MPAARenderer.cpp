/*
 * Runs anti-aliasing passes either all in one call or one per call. RenderPasses points the
 * MPAAIterator at the caller's camera and target, passes the world to the inner renderer and then
 * takes one of the two paths. In incremental mode the sequence lives on between calls, in the
 * iterator's pass index and accumulator together with mIncrementalStarted.
 */
#include "renderers/multipass/MPAARenderer.h"

#include <new>

#include "platform/devices/Parameter.h"

namespace Vyx
{
namespace Graphics
{
MPAARenderer::MPAARenderer(Devices::AVirtualDevice* device) : AMultiPassRenderer(device) {}

MPAARenderer::MPAARenderer(Devices::AVirtualDevice* device, APassIterator* iterator, AFrameRenderer* renderer)
    : AMultiPassRenderer(device, iterator, renderer)
{
}

MPAARenderer::MPAARenderer(const MPAARenderer& other)
    : AMultiPassRenderer(other), NetObjectCountImpl<MPAARenderer>(other), mIncremental(other.mIncremental)
{
}

// Unlike the copy constructor, this also takes over the abort flag and the running sequence.
MPAARenderer& MPAARenderer::operator=(const MPAARenderer& other)
{
    AMultiPassRenderer::operator=(other);
    mIncremental = other.mIncremental;
    mSkip = other.mSkip;
    mIncrementalStarted = other.mIncrementalStarted;
    return *this;
}

Objects::UString* MPAARenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"MPAARenderer");
    return id;
}

void* MPAARenderer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : AMultiPassRenderer::GetInterface(id);
}

Objects::UString* MPAARenderer::ClassName()
{
    return InterfaceID();
}

Objects::IClone* MPAARenderer::Clone()
{
    return new (std::nothrow) MPAARenderer(*this);
}

MPAAIterator* MPAARenderer::Iterator() const
{
    APassIterator* iterator = PassIterator();
    // Compares the exact class name, which makes the cast below valid; an iterator class that
    // reports another name is refused.
    if (!iterator || iterator->ClassName() != MPAAIterator::InterfaceID())
        return nullptr;
    return static_cast<MPAAIterator*>(iterator);
}

bool MPAARenderer::RenderFrame()
{
    AFrameRenderer* inner = FrameRenderer();
    return inner && inner->RenderFrame();
}

bool MPAARenderer::SetJitterMode(Devices::EJitterMode mode, int count, const vec2<float>* offsets)
{
    MPAAIterator* iterator = Iterator();
    if (!iterator)
        return false;
    iterator->SetJitterMode(mode, count, offsets);
    return true;
}

bool MPAARenderer::RenderPasses(Devices::IRenderCamera* camera, Objects::IWorld* world, Devices::ATarget* target)
{
    KeepInputs(camera, world);
    MPAAIterator* iterator = Iterator();
    if (!iterator || !HasPieces(target))
        return false;
    iterator->SetOriginCamera(camera);
    iterator->SetOriginTarget(target);
    // Tested before any pass, because Accumulate does nothing without an origin target and the
    // passes would be lost.
    if (!iterator->OriginTarget())
        return false;
    static Objects::UString* const worldName = Objects::Intern(u"World");
    if (Devices::AParameter* p = FrameRenderer()->GetParameter(worldName))
        p->AsWorld(world);

    if (!mIncremental)
    {
        // An abort counts as success, but the caller's target keeps its old content.
        if (mSkip)
            return true;
        if (!ResetPasses())
            return false;
        while (!iterator->IsTerminated())
            if (!RunPass())
                return false;
        iterator->UpdateTarget(target);
        return true;
    }
    if (mSkip)
    {
        // Clearing the flag makes the next call without abort start again from pass 0.
        mIncrementalStarted = false;
        iterator->Reset();
        return true;
    }
    if (!mIncrementalStarted)
    {
        if (!ResetPasses())
            return false;
        // Set only once the reset has worked, so a failed one is tried again on the next call.
        mIncrementalStarted = true;
    }
    // With 4 samples, calls 1 to 4 render passes 0 to 3 and later calls only write the finished
    // mean again. A failed pass leaves the index alone, so the next call repeats it.
    if (!iterator->IsTerminated() && !RunPass())
        return false;
    iterator->UpdateTarget(target);
    return true;
}
} // namespace Graphics
} // namespace Vyx
