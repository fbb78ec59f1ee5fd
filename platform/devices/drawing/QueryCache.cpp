/*
 * Lends out device queries and takes them back by a mark, keeping its own reference to each until
 * the cache itself goes.
 */
#include "platform/devices/drawing/QueryCache.h"

#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

QueryCache::~QueryCache()
{
    for (ADeviceQuery* q : mQueries)
        q->ReleaseRef();
}

ADeviceQuery* QueryCache::Acquire()
{
    std::lock_guard<std::mutex> guard(mLock);
    // The first returned query is used again; a new one is made only when all are out, so the list
    // never shrinks.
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

// Only marks the query as free; no reference is dropped. A pointer that is not in the list, null
// included, changes nothing.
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
