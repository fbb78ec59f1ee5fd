/*
 * Creates, counts and destroys caches, and keeps each one listed in the shared resource manager
 * from construction to destruction.
 */
#include "core/nodes/AttributeCache.h"

#include "core/nodes/AttributeResourceManager.h"

#include <atomic>
#include <new>

namespace Vyx
{
namespace Graphics
{
namespace
{
std::atomic<int> gCacheCount{0};
} // namespace

static_assert(sizeof(AttributeCache) <= 24, "a cache is three words");

AttributeCache::AttributeCache() : mCacheIndex(-1)
{
    ++gCacheCount;
    AttributeResourceManager::Instance().Add(this);
}

AttributeCache::~AttributeCache()
{
    --gCacheCount;
    // The cache leaves the manager before its entries are released, so the manager does not list a
    // half-cleared one.
    AttributeResourceManager::Instance().Remove(this);
    ClearAll();
}

int AttributeCache::CurObjectCount()
{
    return gCacheCount.load();
}

AttributeCache* AttributeCache::New()
{
    return new (std::nothrow) AttributeCache();
}

AttributeCache* AttributeCache::MoveOut(AttributeCache& from)
{
    AttributeCache* made = New();
    // Only the entries change places; each cache keeps its own index and listing.
    if (made)
        made->Swap(from);
    return made;
}

void AttributeCache::Destroy(AttributeCache* cache)
{
    delete cache;
}
} // namespace Graphics
} // namespace Vyx
