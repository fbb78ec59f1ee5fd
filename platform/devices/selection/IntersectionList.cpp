/*
 * Collects the hit records of a query, either all of them through Add or just the nearest through
 * AddIfShortestDistance. Records come from a replaceable creator and gain the list's reference
 * when they are stored. One mutex guards the vector, and an atomic flag mirrors whether it is
 * empty so that distance queries can skip the lock. Removed records are released after the mutex
 * is unlocked.
 */
#include "platform/devices/selection/IntersectionList.h"

#include <cassert>

#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionCreator.h"
#include "platform/devices/system/Sys.h"

namespace Vyx::Devices
{

namespace
{
// The device's own record kinds.
class DeviceIntersectionCreator : public IIntersectionCreator
{
public:
    IIntersection* NewItemIntersection() override { return new ItemIntersection(); }
    IIntersection* NewVertexIntersection() override { return new VertexIntersection(); }
    IIntersection* NewFacetIntersection() override { return new FacetIntersection(); }
    IIntersection* NewEdgeIntersection() override { return new EdgeIntersection(); }
};

DeviceIntersectionCreator gDeviceCreator;
} // namespace

IIntersectionCreator* IIntersectionList::mDefaultCreator = &gDeviceCreator;

// Shares the records instead of cloning them. References are taken once the whole vector is
// copied, so a failed copy has none to undo and leaves the flag false, matching the empty list.
IIntersectionList::IIntersectionList(const IIntersectionList& other) : mCreator(other.mCreator)
{
    std::lock_guard<std::mutex> guard(other.mLock);
    try
    {
        mRecords = other.mRecords;
    }
    catch (...)
    {
        // The copy is left without records, which is said.
        Sys::Error("Out of memory: the intersection records are not copied.", "IIntersectionList");
        return;
    }
    for (IIntersection* r : mRecords)
        r->AddRef();
    mHolds.store(!mRecords.empty(), std::memory_order_release);
}

IIntersectionList::~IIntersectionList()
{
    Clear();
}

IIntersectionCreator* IIntersectionList::Creator() const
{
    return mCreator ? mCreator : mDefaultCreator;
}

IIntersection* IIntersectionList::NewItemIntersection()
{
    // Null results only when neither the list nor the default has a creator.
    return Creator() ? Creator()->NewItemIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewVertexIntersection()
{
    return Creator() ? Creator()->NewVertexIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewFacetIntersection()
{
    return Creator() ? Creator()->NewFacetIntersection() : nullptr;
}

IIntersection* IIntersectionList::NewEdgeIntersection()
{
    return Creator() ? Creator()->NewEdgeIntersection() : nullptr;
}

bool IIntersectionList::Add(IIntersection* record)
{
    if (!record)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    try
    {
        mRecords.push_back(record);
    }
    catch (...)
    {
        // Out of memory: the record is not added (nor held) and the caller hears false.
        return false;
    }
    // Comes after push_back, so a failed insertion leaves the count untouched and the record with
    // the caller.
    record->AddRef();
    mHolds.store(true, std::memory_order_release);
    return true;
}

bool IIntersectionList::AddIfShortestDistance(IIntersection* record, bool)
{
    if (!record)
        return false;
    std::vector<IIntersection*> dropped;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Ties go to the held record: with 0.4 held, a new 0.4 is refused and a new 0.3 replaces
        // it.
        for (IIntersection* r : mRecords)
            if (r->Distance() <= record->Distance())
                return false;
        try
        {
            // Allocates before anything changes. The swap then gives this empty storage to
            // mRecords and the old records to dropped, so the push_back below needs no allocation.
            dropped.reserve(mRecords.size() > 0 ? mRecords.size() : 1);
        }
        catch (...)
        {
            // Out of memory: the records held stay as they were and the caller hears false.
            return false;
        }
        dropped.swap(mRecords);
        assert(mRecords.capacity() > mRecords.size());
        mRecords.push_back(record); // cannot fail: the swapped-in storage has room
        record->AddRef();
        mHolds.store(true, std::memory_order_release);
    }
    // Releasing may destroy a record, so it waits until the lock is gone; the mutex is not
    // recursive, and a destructor that reached this list would block.
    for (IIntersection* r : dropped)
        r->ReleaseRef();
    return true;
}

bool IIntersectionList::TryGetMinimumDistance(float& limit, bool) const
{
    // Asked for every box a nearest-only pick tests, mostly before its first
    // hit.
    if (!mHolds.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    // Checked again because another thread may have cleared the list between the flag test and the
    // lock.
    if (mRecords.empty())
        return false;
    float m = mRecords[0]->Distance();
    for (IIntersection* r : mRecords)
        if (r->Distance() < m)
            m = r->Distance();
    limit = m;
    return true;
}

int IIntersectionList::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mRecords.size());
}

// Out-of-range indices give null, which also covers a list that shrank after Count was read. Take
// a reference to keep the record beyond a later Clear or replacement.
IIntersection* IIntersectionList::operator[](int index) const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (index < 0 || index >= static_cast<int>(mRecords.size()))
        return nullptr;
    return mRecords[static_cast<size_t>(index)];
}

// Reads the record added first, not the nearest one. An empty list gives 1.0, the distance a new
// record starts with.
float IIntersectionList::FirstDistance() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRecords.empty() ? 1.0f : mRecords[0]->Distance();
}

void IIntersectionList::Clear()
{
    std::vector<IIntersection*> all;
    {
        std::lock_guard<std::mutex> guard(mLock);
        all.swap(mRecords);
        mHolds.store(false, std::memory_order_release);
    }
    for (IIntersection* r : all)
        r->ReleaseRef();
}

} // namespace Vyx::Devices
