/*
 * Hands each worker thread its own copy of a main draw context, so that threads can record without
 * sharing one. Acquire fills the calling thread's slot from the main context on first use and
 * returns that copy until Release marks it stale or drops it. Release walks the slots of all
 * threads, so call it only when no thread is still acquiring or using a copy.
 */
#include "pipeline/traversal/DrawContextPool.h"

#include <cassert>

#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* Dx11Name()
{
    static Objects::UString* name = Objects::Intern(u"VirtualDeviceDx11");
    return name;
}
Objects::UString* Dx12Name()
{
    static Objects::UString* name = Objects::Intern(u"VirtualDeviceDx12");
    return name;
}
} // namespace

DrawContextPool::DrawContextPool(Devices::ADrawContext& dc)
{
    TakeMain(dc);
    if (mSupportsContexts)
        PrepareDevice();
}

DrawContextPool::~DrawContextPool()
{
    Release(true);
    for (Slot& slot : mSlots)
        slot.context = nullptr;
    DropMain();
}

void DrawContextPool::TakeMain(Devices::ADrawContext& dc)
{
    // A context with a zero count is borrowed, neither referenced nor released here, so the caller
    // must keep it alive while the pool uses it.
    Devices::ADrawContext* main = &dc;
    bool counted = dc.RefCount() > 0;
    if (dc.IsMultiThreaded())
    {
        if (Objects::IClone* clone = dc.Clone())
        {
            main = static_cast<Devices::ADrawContext*>(clone);
            counted = true;
        }
    }
    // Reference the new context before dropping the old one: if both are the same object, the
    // reverse order could destroy it.
    if (counted)
        main->AddRef();
    DropMain();
    mMain = main;
    mMainCounted = counted;
    mSupportsContexts = dc.IsMultiThreaded();
    mPerThread = dc.IsMultiThreaded();
    mDx12 = false;
}

void DrawContextPool::DropMain()
{
    if (mMain && mMainCounted)
        mMain->ReleaseRef();
    mMain = nullptr;
    mMainCounted = false;
}

void DrawContextPool::PrepareDevice()
{
    Devices::AVirtualDevice* device = mMain->VirtualDevice();
    if (!device)
    {
        mSupportsContexts = false;
        return;
    }
    Objects::UString* name = device->ClassName();
    // Compared by pointer, so this relies on ClassName returning the interned string.
    mDx12 = name == Dx12Name();
    if (name == Dx11Name())
    {
        if (mMain->IsDrawing())
            device->CommandMode(Devices::eCommandModeDrawn);
    }
    else if (name == Dx12Name())
    {
        if (mMain->IsDrawing() && mMain->IsMultiThreaded())
            device->CommandMode(Devices::eCommandModeThreaded);
    }
    else
        mSupportsContexts = false;
}

void DrawContextPool::SetDrawContext(Devices::ADrawContext& dc)
{
    // Must come before TakeMain, which overwrites the flags that Release reads to decide between
    // keeping and dropping the copies.
    Release(true);
    TakeMain(dc);
    if (mSupportsContexts)
        PrepareDevice();
}

Devices::ADrawContext* DrawContextPool::Acquire()
{
    // The pool always holds the context it was made or last set with.
    assert(mMain);
    // This tests mPerThread, not mSupportsContexts, so threads still get their own copies on a
    // device that PrepareDevice doesn't recognise.
    if (!mPerThread)
        return mMain;
    Slot& slot = mSlots.local();
    if (slot.context && slot.valid)
        return slot.context;
    if (!slot.context)
    {
        Objects::IClone* clone = mMain->Clone();
        if (!clone)
            return mMain;
        // The slot's holder takes the copy's first reference.
        slot.context = static_cast<Devices::ADrawContext*>(clone);
    }
    else
        *slot.context = *mMain;
    slot.valid = true;
    // Clearing both flags makes the next Release process the slots again instead of returning
    // early.
    mReleased = false;
    mFlushed = false;
    // The device layer has no per-thread device contexts yet: every thread
    // records on the main device, so there is no device state to replay.
    slot.context->VirtualDevice(mMain->VirtualDevice());
    return slot.context;
}

Devices::ADrawContext* DrawContextPool::Release(bool keep)
{
    const bool dx12 = mSupportsContexts && mDx12;
    if (mReleased)
        return mMain;
    if (mFlushed && keep && !dx12)
        return mMain;
    if (mPerThread)
    {
        if (dx12 || !mFlushed)
        {
            ++mFlushCount;
            for (Slot& slot : mSlots)
            {
                if (!slot.context)
                    continue;
                // Off Dx12 a kept copy is only marked stale, and Acquire later assigns the main
                // context over it, which saves a new clone.
                if (keep && !dx12)
                    slot.valid = false;
                else
                {
                    slot.context = nullptr;
                    slot.valid = false;
                }
            }
        }
    }
    mFlushed = true;
    mReleased = !keep;
    return mMain;
}

// Stale copies count too: after two threads acquire, Release(true) leaves 2, but 0 on Dx12.
int DrawContextPool::ThreadContextCount() const
{
    int n = 0;
    for (const Slot& slot : mSlots)
        if (slot.context)
            ++n;
    return n;
}
} // namespace Graphics
} // namespace Vyx
