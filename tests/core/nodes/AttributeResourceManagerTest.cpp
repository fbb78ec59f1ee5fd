/*
 * Checks how cache indices are handed out and reused: caches created in a row get consecutive
 * indices, and destroying one hands its index to the cache that held the highest.
 */
#include "core/nodes/AttributeResourceManager.h"
#include "core/nodes/AttributeCache.h"

#include <gtest/gtest.h>

using namespace Vyx::Graphics;

TEST(AttributeResourceManager, RemovalMovesTheLastCacheIntoTheGap)
{
    AttributeCache* a = AttributeCache::New();
    AttributeCache* b = AttributeCache::New();
    AttributeCache* c = AttributeCache::New();
    int base = a->CacheIndex();
    ASSERT_GE(base, 0);
    EXPECT_EQ(b->CacheIndex(), base + 1);
    EXPECT_EQ(c->CacheIndex(), base + 2);
    int live = AttributeCache::CurObjectCount();

    AttributeCache::Destroy(a);
    // c held base + 2, the highest index, so it moves while b keeps its own.
    EXPECT_EQ(c->CacheIndex(), base);
    EXPECT_EQ(b->CacheIndex(), base + 1);
    EXPECT_EQ(AttributeCache::CurObjectCount(), live - 1);
    AttributeCache::Destroy(c);
    EXPECT_EQ(b->CacheIndex(), base);
    AttributeCache::Destroy(b);
}
