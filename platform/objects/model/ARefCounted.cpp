#include "platform/objects/model/ARefCounted.h"

#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{

UString* ARefCounted::InterfaceID()
{
    static UString* const id = Intern(u"Vyx.Objects.ARefCounted");
    return id;
}

void* ARefCounted::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return IBaseInterface::GetInterface(id);
}

UString* ARefCounted::ClassName()
{
    return InterfaceID();
}

void ARefCounted::Delete()
{
    delete this;
}

int ARefCounted::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int ARefCounted::DropRef()
{
    int current = mRefCount.load(std::memory_order_relaxed);
    do
    {
        if (current <= 0)
            return -1;
    } while (!mRefCount.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed));
    return current - 1;
}

int ARefCounted::ReleaseRef()
{
    // A release without a reference to give up (count already 0) changes
    // nothing, so an unbalanced release can never destroy an object twice.
    const int count = DropRef();
    if (count < 0)
        return 0;
    if (count == 0)
        delete this;
    return count;
}

void ARefCounted::RefCount(int count)
{
    mRefCount.store(count, std::memory_order_release);
}

int ARefCounted::RefCount()
{
    return mRefCount.load(std::memory_order_acquire);
}
} // namespace Vyx::Objects
