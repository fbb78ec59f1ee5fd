#pragma once

#include <vector>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;
class ConsolidationBucket;

// The buckets of a world by key: a fixed number of hash buckets (41 by
// default) of (key, bucket) entries, both owned by the map. A key is found by
// value: its HashCode picks the hash bucket, and the first entry there whose
// stored key's MatchKey accepts it is the one. Entries are numbered in hash-
// bucket order, then in entry order.
class VYX_GRAPHICS_API ConsolidationBuckets
{
public:
    struct Entry
    {
        BaseBucketKey* key;
        ConsolidationBucket* bucket;
    };

    explicit ConsolidationBuckets(int hashBucketCount = 41);
    virtual ~ConsolidationBuckets();
    ConsolidationBuckets(const ConsolidationBuckets&) = delete;
    ConsolidationBuckets& operator=(const ConsolidationBuckets&) = delete;

    int Count() const { return mCount; }
    int HashBucketCount() const { return static_cast<int>(mHashBuckets.size()); }
    // The entry of a key matching the given one, or null.
    Entry* Find(const BaseBucketKey* key);
    bool Contains(const BaseBucketKey* key) { return Find(key) != nullptr; }
    // Appends an entry (the map takes both over); false when memory is short.
    bool Add(BaseBucketKey* key, ConsolidationBucket* bucket);
    // Entry i in map order.
    Entry& EntryAt(int i);
    // Removes entry i, deleting its key and bucket.
    void RemoveAt(int i);
    // Deletes every key and bucket.
    void Clear();

private:
    std::vector<std::vector<Entry>> mHashBuckets;
    int mCount = 0;
};

// The map of the per-LOD buckets.
class VYX_GRAPHICS_API ConsolidationLodBuckets : public ConsolidationBuckets
{
public:
    explicit ConsolidationLodBuckets(int hashBucketCount = 41) : ConsolidationBuckets(hashBucketCount) {}
};
} // namespace Graphics
} // namespace Vyx
