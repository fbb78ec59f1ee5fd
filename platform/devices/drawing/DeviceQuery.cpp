#include "platform/devices/drawing/DeviceQuery.h"

#include <cstring>

#include "platform/devices/VirtualDevice.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ADeviceQuery::~ADeviceQuery()
{
    mGpu.Release();
}

Vyx::Objects::UString* ADeviceQuery::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ADeviceQuery");
    return id;
}

void* ADeviceQuery::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

bool ADeviceQuery::Begin(ADrawContext&)
{
    if (!mDevice || mActive || !mDevice->BeginQuery(*this))
        return false;
    mActive = true;
    return true;
}

void ADeviceQuery::End(ADrawContext&)
{
    if (!mActive)
        return;
    mDevice->EndQuery(*this);
    mActive = false;
}

bool ADeviceQuery::GetData(void* result, int size, bool flush)
{
    if (!result || (size != 4 && size != 8) || !mDevice)
        return false;
    uint64_t samples = 0;
    if (!mDevice->QueryResult(*this, samples, flush))
        return false;
    if (size == 8)
        std::memcpy(result, &samples, 8);
    else
    {
        const uint32_t narrow = samples > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(samples);
        std::memcpy(result, &narrow, 4);
    }
    return true;
}

QueryCache::~QueryCache()
{
    for (ADeviceQuery* q : mQueries)
        q->ReleaseRef();
}

ADeviceQuery* QueryCache::Acquire()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (ADeviceQuery* q : mQueries)
        if (q->mInCache)
        {
            q->mInCache = false;
            return q;
        }
    Vyx::Objects::ReturnPtr<ADeviceQuery> q = Vyx::Objects::MakeShared<ADeviceQuery>(mDevice);
    if (q.IsNull())
        return nullptr;
    try
    {
        mQueries.push_back(q.Get());
    }
    catch (...)
    {
        // Out of memory: the new query goes with its only reference.
        return nullptr;
    }
    // The cache keeps the query's reference.
    return q.Detach();
}

void QueryCache::Release(ADeviceQuery* query)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (ADeviceQuery* q : mQueries)
        if (q == query)
        {
            q->mInCache = true;
            q->mActive = false;
        }
}

int QueryCache::Outstanding() const
{
    std::lock_guard<std::mutex> guard(mLock);
    int n = 0;
    for (const ADeviceQuery* q : mQueries)
        n += q->mInCache ? 0 : 1;
    return n;
}

} // namespace Vyx::Devices
