/*
 * Keeps owned key and bucket pairs in a fixed hash table whose entries can also be walked by
 * number. Find and Add reduce the key's hash by the same table size, so a key is looked for where
 * it was put. A removal renumbers the entries after it, and an Entry pointer holds only until its
 * list changes.
 */
#include "consolidation/world/ConsolidationBuckets.h"

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/world/ConsolidationBucket.h"

namespace Vyx
{
namespace Graphics
{
ConsolidationBuckets::ConsolidationBuckets(int hashBucketCount)
{
    try
    {
        // A zero or negative size becomes 1, so the modulo in Find and Add has a divisor.
        mHashBuckets.resize(static_cast<size_t>(hashBucketCount > 0 ? hashBucketCount : 1));
    }
    catch (...)
    {
        // Without memory the map keeps no bucket and finds nothing.
        mHashBuckets.clear();
    }
}

ConsolidationBuckets::~ConsolidationBuckets()
{
    Clear();
}

ConsolidationBuckets::Entry* ConsolidationBuckets::Find(const BaseBucketKey* key)
{
    if (!key || mHashBuckets.empty())
        return nullptr;
    std::vector<Entry>& list = mHashBuckets[key->HashCode() % mHashBuckets.size()];
    for (Entry& e : list)
        if (e.key->MatchKey(key))
            return &e;
    return nullptr;
}

bool ConsolidationBuckets::Add(BaseBucketKey* key, ConsolidationBucket* bucket)
{
    // Matching keys are not looked for: a second one would sit behind the first, out of Find's
    // reach.
    if (!key || !bucket || mHashBuckets.empty())
        return false;
    try
    {
        mHashBuckets[key->HashCode() % mHashBuckets.size()].push_back(Entry{key, bucket});
    }
    catch (...)
    {
        // The caller keeps the key and the bucket.
        return false;
    }
    ++mCount;
    return true;
}

ConsolidationBuckets::Entry& ConsolidationBuckets::EntryAt(int i)
{
    for (std::vector<Entry>& list : mHashBuckets)
    {
        // With lists of 2, 0 and 3 entries, i = 3 drops to 1 after the first two and picks the
        // third list's second entry.
        if (i < static_cast<int>(list.size()))
            return list[static_cast<size_t>(i)];
        i -= static_cast<int>(list.size());
    }
    // Only a bug asks past the last entry.
    static Entry none{nullptr, nullptr};
    return none;
}

void ConsolidationBuckets::RemoveAt(int i)
{
    for (std::vector<Entry>& list : mHashBuckets)
    {
        if (i < static_cast<int>(list.size()))
        {
            // Copied out first, because the erase overwrites or destroys this slot.
            Entry e = list[static_cast<size_t>(i)];
            list.erase(list.begin() + i);
            --mCount;
            e.key->Delete();
            e.bucket->Delete();
            return;
        }
        i -= static_cast<int>(list.size());
    }
}

void ConsolidationBuckets::Clear()
{
    for (std::vector<Entry>& list : mHashBuckets)
    {
        for (Entry& e : list)
        {
            e.key->Delete();
            e.bucket->Delete();
        }
        list.clear();
    }
    mCount = 0;
}
} // namespace Graphics
} // namespace Vyx
