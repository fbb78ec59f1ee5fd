/*
 * Counts live wrappers and compares the data they point to. The base class never frees that data:
 * the derived template does so in its own destructor, which runs before this one.
 */
#include "platform/devices/StructWrapper.h"

#include <atomic>

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Atomic, so that wrappers may come and go on several threads without losing a count.
std::atomic<int> gLiveWrappers{0};
}

AStructWrapper::AStructWrapper(void* data, bool own, int count) : mData(data), mOwn(own), mCount(count)
{
    ++gLiveWrappers;
}

AStructWrapper::~AStructWrapper()
{
    --gLiveWrappers;
}

Vyx::Objects::UString* AStructWrapper::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AStructWrapper");
    return id;
}

void* AStructWrapper::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AStructWrapper::ClassName()
{
    return InterfaceID();
}

int AStructWrapper::CurObjectCount() const
{
    return gLiveWrappers.load();
}

bool AStructWrapper::ValueEquals(const AStructWrapper& other) const
{
    const size_t n = ByteSize();
    if (n != other.ByteSize())
        return false;
    // Also covers two null pointers; past the next check both are non-null, as memcmp needs.
    if (mData == other.mData)
        return true;
    if (!mData || !other.mData)
        return false;
    // Padding bytes count too, so records with equal fields can still differ.
    return std::memcmp(mData, other.mData, n) == 0;
}

} // namespace Vyx::Devices
