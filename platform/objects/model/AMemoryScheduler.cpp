#include "platform/objects/model/AMemoryScheduler.h"

#include <algorithm>
#include <new>

#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
AMemoryScheduler gScheduler;
} // namespace

AMemoryScheduler* ObjModel::mMemoryScheduler = &gScheduler;

bool AMemoryScheduler::Add(const void* key, IFreeCrawlable* owner)
{
    if (!owner)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const auto entry = std::make_pair(key, owner);
    if (std::find(mOwners.begin(), mOwners.end(), entry) != mOwners.end())
        return false;
    try
    {
        mOwners.push_back(entry);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool AMemoryScheduler::Remove(const void* key, IFreeCrawlable* owner)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const auto found = std::find(mOwners.begin(), mOwners.end(), std::make_pair(key, owner));
    if (found == mOwners.end())
        return false;
    mOwners.erase(found);
    return true;
}

void AMemoryScheduler::Crawl(float percent)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const float share = std::clamp(percent, 0.0f, 100.0f);
    for (const auto& entry : mOwners)
        entry.second->FreeCrawl(share);
}

int AMemoryScheduler::Count() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return int(mOwners.size());
}

float AMemoryScheduler::AgeScale() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mAgeScale;
}

void AMemoryScheduler::AgeScale(float scale)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (scale > 0.0f)
        mAgeScale = scale;
}

} // namespace Vyx::Objects
