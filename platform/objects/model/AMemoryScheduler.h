#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "platform/os/ObjectsExport.h"
#include "platform/objects/model/IFreeCrawlable.h"

namespace Vyx::Objects
{

// The process's memory scheduler (ObjModel::mMemoryScheduler): owners of
// memory register under a key (a device, say) and are asked to trim when the
// host or the library crawls. Its age scale stretches the age limits of the
// caches that age their entries.
//
// Threads: any thread may add, remove and crawl. A crawl holds the
// scheduler's lock while it calls the owners, so once Remove has returned no
// FreeCrawl reaches the owner removed (an owner must not add or remove from
// inside its FreeCrawl).
class VYX_OBJECTS_API AMemoryScheduler
{
public:
    AMemoryScheduler() = default;
    virtual ~AMemoryScheduler() = default;
    AMemoryScheduler(const AMemoryScheduler&) = delete;
    AMemoryScheduler& operator=(const AMemoryScheduler&) = delete;

    // False for a null owner, one already registered under the key, or when
    // out of memory.
    virtual bool Add(const void* key, IFreeCrawlable* owner);
    // False when the owner is not registered under the key.
    virtual bool Remove(const void* key, IFreeCrawlable* owner);
    // Asks every owner to trim `percent` of what it holds.
    virtual void Crawl(float percent);
    int Count() const;

    float AgeScale() const;
    void AgeScale(float scale);

private:
    mutable std::recursive_mutex mLock;
    std::vector<std::pair<const void*, IFreeCrawlable*>> mOwners;
    float mAgeScale = 1.0f;
};

} // namespace Vyx::Objects
