/*
 * Pins down how the hash containers place, order, grow and copy their entries. Layout and Keys
 * read a table in iteration order, bucket by bucket and by insertion within a bucket, and most
 * checks compare those lists with positions worked out by hand. Shared holders as values show that
 * references are counted correctly through growth and cloning, and exclusive holders show when
 * values move. A counting allocator cuts off memory at chosen points to prove that a failed
 * operation leaves the table as it was.
 */
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/objects/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vyx::Objects;
using VyxTest::Counted;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;
using VyxTest::Owned;

namespace
{
using IntMap = _HashMap<int, int>;

// The hardware-pick colour hasher: 37 x second + first, in 64 bits.
struct PairHasher
{
    uint64_t Hash(const _KeyValue<int, int>& p) const
    {
        return uint64_t(37 * int64_t(p.mValue) + int64_t(p.mKey));
    }
    // Compares both halves, since different pairs can have the same hash: (1, 2) and (38, 1) both
    // give 75.
    bool Equals(const _KeyValue<int, int>& a, const _KeyValue<int, int>& b) const
    {
        return a.mKey == b.mKey && a.mValue == b.mValue;
    }
};

// The bucket each entry sits in, in iteration order.
template <class Table> std::vector<std::pair<int, int>> Layout(Table& t)
{
    std::vector<std::pair<int, int>> out;
    auto it = t.GetIterator();
    // The iterator starts before the first entry, so MoveNext has to succeed before Bucket or
    // Current is read.
    while (it.MoveNext())
        out.push_back({it.Bucket(), it.Current().mKey});
    return out;
}

std::vector<int> Keys(const IntMap& m)
{
    std::vector<int> keys;
    for (int i = 0; i < m.Count(); ++i)
        keys.push_back(*m.KeyAt(i));
    return keys;
}
} // namespace

TEST(Hash, IntegerKeysLandInTheirBucketAndIterateBucketByBucket)
{
    IntMap m;
    EXPECT_EQ(m.Capacity(), 41);
    m.Add(46, 460);
    m.Add(5, 50);
    m.Add(-1, -10);
    m.Add(-2, -20);
    // The bucket is the key as an unsigned 64-bit number modulo 41. 46 and 5 both give 5 and keep
    // their insertion order; -1 is 2^64 - 1, which gives 15, and -2 gives 14.
    EXPECT_EQ(Layout(m), (std::vector<std::pair<int, int>>{{5, 46}, {5, 5}, {14, -2}, {15, -1}}));
    EXPECT_EQ(Keys(m), (std::vector<int>{46, 5, -2, -1}));
    // Running positions follow the iteration order, not the order of adding, so position 2 is key
    // -2.
    EXPECT_EQ(*m.ValueAt(2), -20);
    // With an argument, Count gives the entries in that bucket rather than in the table.
    EXPECT_EQ(m.Count(5), 2);
    // Out of range running positions.
    EXPECT_EQ(m.ValueAt(-1), nullptr);
    EXPECT_EQ(m.ValueAt(4), nullptr);
    EXPECT_EQ(m.KeyAt(4), nullptr);

    _HashSet<_KeyValue<int, int>, PairHasher> colours(199);
    colours.Add({1, 2}, {1, 2});
    colours.Add({-1, -1}, {-1, -1});
    // 37 x 2 + 1 = 75 for the first pair. The second gives -38, which wraps to 2^64 - 38 and
    // leaves 88 modulo 199.
    EXPECT_EQ(Layout(colours), (std::vector<std::pair<int, int>>{{75, 1}, {88, -1}}));
    EXPECT_TRUE(colours.Contains({-1, -1}));
    EXPECT_FALSE(colours.Contains({-1, 0}));
}

TEST(Hash, DuplicatesAreKeptAndTheFirstWins)
{
    IntMap m;
    m.Add(7, 1);
    m.Add(7, 2);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(*m.Find(7), 1);
    // The key exists, so its first value comes back and 99 is not stored.
    EXPECT_EQ(m.FindOrAdd(7, 99), 1);
    EXPECT_EQ(m.Count(), 2);
    // Removes just the first of the two entries, which uncovers the second.
    EXPECT_TRUE(m.Remove(7));
    EXPECT_EQ(*m.Find(7), 2);
    EXPECT_FALSE(m.Remove(8));
    EXPECT_EQ(m.Find(8), nullptr);

    _HashMap<Counted*, int> pointers;
    // Indexing with a missing key adds an entry with a null value and returns a reference to it.
    Counted*& slot = pointers[3];
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(pointers.Count(), 1);
}

TEST(Hash, RemovalFromTheMiddleKeepsTheBucketOrder)
{
    IntMap m;
    for (int k : {1, 42, 83, 124}) // all in bucket 1
        m.Add(k, k);
    EXPECT_TRUE(m.Remove(42));
    // The later entries keep their order; moving the last one into the gap would give 1, 124, 83.
    EXPECT_EQ(Keys(m), (std::vector<int>{1, 83, 124}));
}

TEST(Hash, SetCapacityRebucketsAndKeepsRelativeOrder)
{
    IntMap m;
    for (int k = 0; k < 300; k += 7)
        m.Add(k, k * 10);
    const auto before = Layout(m);
    EXPECT_TRUE(m.SetCapacity(41));
    // Setting the capacity it already has must not disturb a single entry.
    EXPECT_EQ(Layout(m), before);

    EXPECT_TRUE(m.SetCapacity(199));
    EXPECT_EQ(m.Capacity(), 199);
    EXPECT_EQ(m.Count(), int(before.size()));
    for (int k = 0; k < 300; k += 7)
        ASSERT_EQ(*m.Find(k), k * 10) << k;
    // 0 and 199 meet again in bucket 0, in their old order.
    m.Add(199 * 2, 0);
    // At 41 buckets key 0 is in bucket 0 and 398 in bucket 29, so they are apart here. Going back
    // to 199 brings both into bucket 0, where 0 must still come first.
    m.SetCapacity(41);
    m.SetCapacity(199);
    const auto after = Layout(m);
    std::vector<int> bucket0;
    for (auto [b, k] : after)
        if (b == 0)
            bucket0.push_back(k);
    EXPECT_EQ(bucket0, (std::vector<int>{0, 398}));

    // A negative capacity is refused and the table keeps its buckets.
    EXPECT_FALSE(m.SetCapacity(-3));
    EXPECT_EQ(m.Capacity(), 199);

    // Rehash is the same operation.
    EXPECT_TRUE(m.Rehash(41));
    EXPECT_EQ(m.Capacity(), 41);
    EXPECT_EQ(*m.Find(398), 0);
    EXPECT_FALSE(m.Rehash(-1));
}

TEST(Hash, FailedAllocationsStoreNothing)
{
    CountingAllocator alloc;
    IntMap m;
    m.Add(1, 1);
    m.Add(42, 2); // bucket 1 full at capacity 2
    const auto before = Layout(m);
    {
        FailingScope fail(alloc);
        EXPECT_FALSE(m.SetCapacity(199));
        // 83 also belongs in bucket 1, which would have to grow. TryAdd reports the failure as
        // null, while Add below drops the entry silently.
        EXPECT_EQ(m.TryAdd(83, {83, 3}), nullptr);
        m.Add(83, 3);
        // The operator must return a reference even though nothing can be stored; the value
        // written to it is not kept, as the lookup of 124 at the end confirms.
        m[124] = 4;
        EXPECT_EQ(m.Clone(), nullptr);
        // A map whose bucket array could not be allocated has capacity 0, and lookups and adds on
        // it must do nothing instead of choosing a bucket.
        IntMap unbuilt;
        EXPECT_EQ(unbuilt.Capacity(), 0);
        EXPECT_FALSE(unbuilt.Contains(1));
        unbuilt.Add(1, 1);
        EXPECT_EQ(unbuilt.Count(), 0);
    }
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Capacity(), 41);
    EXPECT_EQ(Layout(m), before);
    EXPECT_EQ(m.Find(124), nullptr);
}

TEST(Hash, ClearKeepsBucketsAndTheirStorage)
{
    CountingAllocator alloc;
    IntMap m;
    for (int k = 0; k < 10; ++k)
        m.Add(k, k);
    const int allocations = alloc.Allocations();
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Capacity(), 41);
    for (int k = 0; k < 10; ++k)
        m.Add(k, k);
    // The second fill uses the same keys and so the same buckets, whose storage Clear left in
    // place.
    EXPECT_EQ(alloc.Allocations(), allocations);
}

TEST(Hash, CloneKeepsLayoutAndCountsReferences)
{
    std::vector<std::string> log;
    Counted* a = new Counted("a", &log);
    // Keeps the object alive past the table, so the count can still be read after the table is
    // destroyed.
    AutoPtr<Counted> hold(a);
    using SharedMap = _HashMap<AutoPtr<Counted>, int>;
    {
        SharedMap m;
        m.Add(5, AutoPtr<Counted>(a));
        m.Add(46, AutoPtr<Counted>(a));
        EXPECT_EQ(a->Refs(), 3);
        m.SetCapacity(199); // references move, counts stay
        m.SetCapacity(41);
        // Keys 87, 128 and so on all fall in bucket 5 next to 5 and 46. The bucket grows to 22
        // entries, and moving the old ones must not change the count.
        for (int k = 0; k < 20; ++k) // bucket growth, with copies
            m.Add(5 + 41 * (k + 2), AutoPtr<Counted>());
        EXPECT_EQ(a->Refs(), 3);

        IClone* c = m.Clone();
        auto* copy = dynamic_cast<SharedMap*>(c);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Capacity(), 41);
        EXPECT_EQ(copy->Count(), m.Count());
        EXPECT_EQ(Layout(*copy), Layout(m));
        // The clone holds its own reference for each of the two entries: 3 + 2 = 5.
        EXPECT_EQ(a->Refs(), 5);
        delete c;
        EXPECT_EQ(a->Refs(), 3);
        EXPECT_TRUE(m.Remove(46));
        EXPECT_EQ(a->Refs(), 2);
        m.Clear();
        EXPECT_EQ(a->Refs(), 1);
        // Added back so that the table's destructor has a reference to release when the block
        // ends.
        m.Add(1, AutoPtr<Counted>(a));
    }
    EXPECT_EQ(a->Refs(), 1);
    EXPECT_TRUE(log.empty());
}

TEST(Hash, ExclusiveValuesMoveToTheClone)
{
    std::vector<int> log;
    using OwningMap = _HashMap<AutoPtr<Owned>, int>;
    OwningMap m;
    m.Add(1, AutoPtr<Owned>(new Owned(1, &log)));
    m.Add(42, AutoPtr<Owned>(new Owned(2, &log)));
    m.Add(3, AutoPtr<Owned>(new Owned(3, &log)));
    // With 7 buckets the keys 1, 42 and 3 go to buckets 1, 0 and 3, one each. The clone loop below
    // relies on this for its number of allocations.
    EXPECT_TRUE(m.SetCapacity(7)); // objects move to their new buckets
    EXPECT_TRUE(log.empty());
    {
        // Re-bucketing that runs out of memory half way leaves the table,
        // and the objects it owns, as they were.
        CountingAllocator alloc;
        // Three buckets need three allocations, the array plus storage for buckets 0 and 1, so the
        // last one is refused.
        alloc.FailAfter(2); // the bucket array and one bucket's storage
        const bool grown = m.SetCapacity(3);
        // Lifted before the checks so that the limit covers just the call under test.
        alloc.FailAfter(-1);
        EXPECT_FALSE(grown);
    }
    EXPECT_EQ(m.Capacity(), 7);
    EXPECT_EQ(m.Count(), 3);
    for (int k : {1, 42, 3})
        EXPECT_FALSE(m.Find(k)->IsNull()) << k;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ((*m.Find(42))->Id(), 2);

    // A clone that runs out of memory at any of its allocations (the table,
    // the bucket array, each bucket) is null and moves nothing out of the
    // table: values move only once the copy has room for all of them.
    for (int refused = 0; refused < 5; ++refused)
    {
        // A fresh allocator in each pass starts its counters at zero, and the storage of m, made
        // earlier, is not in them.
        CountingAllocator alloc;
        alloc.FailAfter(refused);
        IClone* partial = m.Clone();
        alloc.FailAfter(-1);
        EXPECT_EQ(partial, nullptr) << "allocation " << refused << " refused";
        // Whatever the partial copy had obtained before the refusal has been given back.
        EXPECT_EQ(alloc.Allocations(), alloc.Frees());
        EXPECT_EQ(m.Count(), 3);
        for (int k : {1, 42, 3})
            EXPECT_FALSE(m.Find(k)->IsNull()) << k << " with allocation " << refused << " refused";
        EXPECT_TRUE(log.empty());
    }

    IClone* c = m.Clone();
    ASSERT_NE(c, nullptr);
    auto* copy = static_cast<OwningMap*>(c);
    // The source keeps its three entries, but their holders are now empty because an exclusive
    // object has one owner.
    EXPECT_EQ(m.Count(), 3);
    EXPECT_TRUE(m.Find(1)->IsNull());
    EXPECT_EQ((*copy->Find(3))->Id(), 3);
    EXPECT_TRUE(log.empty());
    copy->Remove(3);
    EXPECT_EQ(log, (std::vector<int>{3}));
    delete c;
    // The clone destroys the two objects it still owned, and the emptied source adds nothing.
    EXPECT_EQ(log.size(), 3u);
}

TEST(Hash, NullStringKeysAreOrdinaryExceptForFind)
{
    _HashMap<int, UString*> m;
    UString* one = Intern(u"one");
    m.Add(one, 1);
    m.Add(nullptr, 0);
    // The null key is placed in bucket 0.
    EXPECT_EQ(m.Count(0), 1);
    EXPECT_TRUE(m.Contains(nullptr));
    EXPECT_EQ(m[nullptr], 0);
    EXPECT_EQ(m.Count(), 2);
    // Find treats a null key as absent, although Contains, indexing and Remove accept it.
    EXPECT_EQ(m.Find(nullptr), nullptr);
    EXPECT_EQ(*m.Find(Intern(u"one")), 1);
    EXPECT_EQ(m.Count(int(uint64_t(one->Hash()) % 41)), 1);
    EXPECT_TRUE(m.Remove(nullptr));
    EXPECT_FALSE(m.Contains(nullptr));
}
