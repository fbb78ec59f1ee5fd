#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class IIntersection;
class IIntersectionCreator;

// The hits of a query, each held by one reference. Every operation locks the list:
// parallel passes add to one list from many threads.
class VYX_DEVICES_API IIntersectionList
{
public:
    IIntersectionList() = default;
    // A list holding the records of another (taking references).
    IIntersectionList(const IIntersectionList& other);
    IIntersectionList& operator=(const IIntersectionList&) = delete;
    virtual ~IIntersectionList();

    // The creator of new records (the default creator unless set; never owned).
    IIntersectionCreator* Creator() const;
    void Creator(IIntersectionCreator* creator) { mCreator = creator; }
    static IIntersectionCreator* mDefaultCreator;

    // New records (count 0) from the creator.
    IIntersection* NewItemIntersection();
    IIntersection* NewVertexIntersection();
    IIntersection* NewFacetIntersection();
    IIntersection* NewEdgeIntersection();

    bool Add(IIntersection* record);
    // Keeps only the nearest record: adds when the list is empty or the record is
    // nearer than every held one, which it then replaces; false when not added.
    bool AddIfShortestDistance(IIntersection* record, bool parallel = false);
    // The smallest distance held; false (limit unchanged) for an empty list,
    // which answers without taking the lock.
    bool TryGetMinimumDistance(float& limit, bool parallel = false) const;
    int Count() const;
    // The record at i (no reference is taken), or null.
    IIntersection* operator[](int index) const;
    float FirstDistance() const;
    void Clear();

private:
    mutable std::mutex mLock;
    std::vector<IIntersection*> mRecords;
    // Whether mRecords holds any record, written under the lock and read
    // without it: a list that holds none answers so without locking.
    std::atomic<bool> mHolds{false};
    IIntersectionCreator* mCreator = nullptr;
};

} // namespace Vyx::Devices
