#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/objects/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Vyx::Objects;
using VyxTest::Counted;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;
using VyxTest::Owned;

namespace
{
using IntList = _ArrayList<int>;
using RefList = _ArrayList<Counted*, RefCountedLifetime<Counted*>>;
using UnorderedRefList = _UnorderedList<Counted*, RefCountedLifetime<Counted*>>;

// A record with a default state (an empty box, as the foundation's boxes).
struct Box
{
    float lo = 2e30f, hi = -2e30f;
    bool operator==(const Box& o) const { return lo == o.lo && hi == o.hi; }
};

// A record that owns a resource.
struct Named
{
    std::string text;
    bool operator==(const Named& o) const { return text == o.text; }
};

std::vector<int> Items(const IntList& l)
{
    std::vector<int> v;
    for (int i = 0; i < l.Count(); ++i)
        v.push_back(l[i]);
    return v;
}

// Three shared objects named a, b, c; each log records destructions.
struct RefFixture : ::testing::Test
{
    std::vector<std::string> log;
    Counted* a = new Counted("a", &log);
    Counted* b = new Counted("b", &log);
    Counted* c = new Counted("c", &log);
    // The fixture's own references keep the objects alive between checks.
    AutoPtr<Counted> ha{a}, hb{b}, hc{c};
};
} // namespace

TEST(List, GrowsToTwiceTheCountPlusTwo)
{
    CountingAllocator alloc;
    IntList l;
    const int expected[] = {2, 2, 6, 6, 6, 6, 14};
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(l.Add(i));
        EXPECT_EQ(l.Capacity(), expected[i]) << "after add " << i + 1;
    }
    EXPECT_EQ(alloc.Allocations(), 3);

    // The current capacity allocates nothing; Clear keeps the storage.
    EXPECT_TRUE(l.SetCapacity(14));
    l.Clear();
    EXPECT_EQ(l.Capacity(), 14);
    for (int i = 0; i < 14; ++i)
        l.Add(i);
    EXPECT_EQ(alloc.Allocations(), 3);

    // Shrinking keeps the first elements.
    EXPECT_TRUE(l.SetCapacity(2));
    EXPECT_EQ(Items(l), (std::vector<int>{0, 1}));
}

TEST(List, AllocationFailureIsAFalseResultAndChangesNothing)
{
    CountingAllocator alloc;
    std::vector<std::string> log;
    Counted* x = new Counted("x", &log);
    AutoPtr<Counted> hold(x);
    RefList l;
    l.Add(x);
    l.Add(x); // full at capacity 2
    {
        FailingScope fail(alloc);
        EXPECT_FALSE(l.Add(x));
        EXPECT_FALSE(l.SetCapacity(10));
    }
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Capacity(), 2);
    EXPECT_EQ(x->Refs(), 3); // no reference taken by the failed add

    FailingScope fail(alloc);
    IntList sized(8);
    EXPECT_EQ(sized.Capacity(), 0);
    EXPECT_EQ(sized.Data(), nullptr);
    EXPECT_EQ(l.Clone(), nullptr);
    {
        // A clone that gets its object but not its storage is given back:
        // null, never an empty list standing for a full one.
        alloc.Fail(false);
        alloc.FailAfter(1);
        EXPECT_EQ(l.Clone(), nullptr);
        alloc.FailAfter(-1);
        EXPECT_EQ(x->Refs(), 3);
        alloc.Fail(true);
    }
    // A copy whose storage cannot be had is a valid empty list.
    RefList copy(l);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Capacity(), 0);
    EXPECT_EQ(x->Refs(), 3);
    // So is an assigned list.
    IntList target;
    IntList source;
    {
        alloc.Fail(false);
        source.SetCapacity(5);
        source.Add(1);
        alloc.Fail(true);
    }
    target = source;
    EXPECT_EQ(target.Count(), 0);
    // A byte size that overflows is refused like a failed allocation.
    alloc.Fail(false);
    _ArrayList<Named> huge;
    EXPECT_FALSE(huge.SetCapacity(std::numeric_limits<int>::max()));
}

TEST_F(RefFixture, ReferencesFollowTheElements)
{
    {
        RefList l;
        l.Add(a);
        l.Add(nullptr);
        l.Add(b);
        EXPECT_EQ(a->Refs(), 2);

        // Setting the element a slot already holds keeps its count.
        l.SetAt(0, a);
        EXPECT_EQ(a->Refs(), 2);
        l.SetAt(0, c);
        EXPECT_EQ(a->Refs(), 1);
        EXPECT_EQ(c->Refs(), 2);

        // Assignment: the other's capacity and count, one more reference
        // per non-null element, nulls copied as null.
        RefList big(10);
        big = l;
        EXPECT_EQ(big.Capacity(), l.Capacity());
        RefList wide(10);
        wide.Add(a);
        RefList other;
        other = wide;
        EXPECT_EQ(other.Capacity(), 10);
        EXPECT_EQ(other.Count(), 1);
        EXPECT_EQ(big[1].Get(), nullptr);
        EXPECT_EQ(c->Refs(), 3);

        // Counting past the count within the capacity gives null slots.
        RefList grown(6);
        grown.Add(a);
        grown.SetCount(4);
        EXPECT_EQ(grown[3].Get(), nullptr);
        EXPECT_EQ(a->Refs(), 4);
        grown.SetCount(0);
        EXPECT_EQ(a->Refs(), 3);
    }
    EXPECT_EQ(a->Refs(), 1);
    EXPECT_EQ(b->Refs(), 1);
    EXPECT_EQ(c->Refs(), 1);
}

TEST_F(RefFixture, ElementsAreReleasedLastFirstAndAfterTheListLetsGo)
{
    RefList l;
    l.Add(a);
    l.Add(b);
    l.Add(c);
    ha = nullptr;
    hb = nullptr;
    hc = nullptr;
    // Shrinking gives up the elements beyond the new capacity, the last first.
    std::vector<std::string> cut;
    RefList five;
    for (const char* name : {"k0", "k1", "k2", "k3", "k4"})
        five.Add(new Counted(name, &cut));
    EXPECT_TRUE(five.SetCapacity(2));
    EXPECT_EQ(cut, (std::vector<std::string>{"k4", "k3", "k2"}));
    EXPECT_EQ(five.Count(), 2);
    EXPECT_EQ(five[1]->Name(), "k1");
    five.SetCount(1);
    EXPECT_EQ(cut.back(), "k1");

    EXPECT_TRUE(l.SetCapacity(0));
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(l.Data(), nullptr);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 0);

    // RemoveAt of an ordered list releases after the count has dropped.
    struct Watcher : Counted
    {
        Watcher(RefList* list, int* seen) : Counted("w", nullptr), mList(list), mSeen(seen) {}
        ~Watcher() override { *mSeen = mList->Count(); }
        RefList* mList;
        int* mSeen;
    };
    int seen = -1;
    RefList m;
    m.Add(new Watcher(&m, &seen));
    m.Add(nullptr);
    m.RemoveAt(0);
    EXPECT_EQ(seen, 1);
}

TEST_F(RefFixture, RemovalKeepsOrderOrMovesTheLast)
{
    RefList ordered;
    UnorderedRefList unordered;
    for (Counted* p : {a, b, c})
    {
        ordered.Add(p);
        unordered.Add(p);
    }
    ordered.RemoveAt(0);
    unordered.RemoveAt(0);
    EXPECT_EQ(ordered[0].Get(), b);
    EXPECT_EQ(ordered[1].Get(), c);
    EXPECT_EQ(unordered[0].Get(), c);
    EXPECT_EQ(unordered[1].Get(), b);
    EXPECT_EQ(a->Refs(), 1);
    EXPECT_TRUE(unordered.Remove(b));
    EXPECT_FALSE(unordered.Remove(a));
    EXPECT_EQ(unordered.Count(), 1);
    EXPECT_EQ(b->Refs(), 2);
}

TEST(List, RemoveTakesTheFirstEqualValue)
{
    IntList l;
    for (int v : {4, 5, 4, 6})
        l.Add(v);
    EXPECT_FALSE(l.Remove(9));
    EXPECT_EQ(Items(l), (std::vector<int>{4, 5, 4, 6}));
    EXPECT_TRUE(l.Remove(4));
    EXPECT_EQ(Items(l), (std::vector<int>{5, 4, 6}));
    EXPECT_TRUE(l.Insert(0, 1));
    EXPECT_TRUE(l.Insert(4, 9));
    EXPECT_EQ(Items(l), (std::vector<int>{1, 5, 4, 6, 9}));
    EXPECT_TRUE(l.Contains(6));
    EXPECT_EQ(l.IndexOf(7), -1);
}

TEST(List, VectorsCompareExactly)
{
    _ArrayList<Vyx::vec3<float>> l;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    l.Add({0, 0, 0});
    l.Add({1, nan, 2});
    EXPECT_EQ(l.IndexOf({0, 0, -0.0f}), 0);
    EXPECT_EQ(l.IndexOf({1, nan, 2}), -1);
    EXPECT_EQ(l.IndexOf({0, 0, 1e-30f}), -1);
}

TEST(List, SlotsBeyondTheCountFollowTheElementKind)
{
    _ArrayList<Box> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.Add(Box{float(i), float(i)});
    ASSERT_TRUE(boxes.SetCapacity(8));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(boxes.Data()[i], Box{}) << i;
    boxes.SetCount(5);
    EXPECT_EQ(boxes[4], Box{});
    boxes.RemoveAt(0);
    EXPECT_EQ(boxes[0].lo, 1.0f);
    EXPECT_EQ(boxes.Data()[4], Box{}); // the vacated last slot is reset

    // The foundation's boxes start empty.
    _ArrayList<Box3> real(4);
    real.SetCount(3);
    EXPECT_TRUE(real[2].IsEmpty());
    EXPECT_EQ(real[2].mMin.x, 2e30f);

    // Integer vectors start at zero; plain data is left as it was.
    _ArrayList<Vyx::vec3<int>> cells(4);
    cells.SetCount(2);
    EXPECT_EQ(cells[1].z, 0);
    IntList plain(4);
    plain.Add(1);
    plain.Add(2);
    plain.SetCount(0);
    plain.SetCount(2);
    EXPECT_EQ(plain[1], 2);

    // Owning records: removal resets the vacated slot, Clear every slot.
    _ArrayList<Named> names;
    names.Add({"one"});
    names.Add({"two"});
    names.RemoveAt(0);
    EXPECT_EQ(names[0].text, "two");
    EXPECT_EQ(names.Data()[1].text, "");
    names.Clear();
    EXPECT_EQ(names.Data()[0].text, "");
}

TEST(List, ExclusiveHoldersMoveWithEveryCopy)
{
    std::vector<int> log;
    using HolderList = _ArrayList<AutoPtr<Owned>>;
    HolderList l;
    AutoPtr<Owned> h(new Owned(1, &log));
    l.Add(h);
    EXPECT_TRUE(h.IsNull());
    l.Add(AutoPtr<Owned>(new Owned(2, &log)));
    l.Add(AutoPtr<Owned>(new Owned(3, &log))); // grows: elements move
    EXPECT_EQ(l[0]->Id(), 1);
    EXPECT_TRUE(log.empty());

    IClone* cloned = l.Clone();
    ASSERT_NE(cloned, nullptr);
    auto* copy = dynamic_cast<_ListBase<AutoPtr<Owned>>*>(cloned);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<HolderList*>(cloned), nullptr); // a plain list base
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ((*copy)[2]->Id(), 3);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_TRUE(l[0].IsNull());
    EXPECT_TRUE(log.empty());

    copy->SetAt(0, AutoPtr<Owned>());
    EXPECT_EQ(log, (std::vector<int>{1}));
    delete cloned;
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2})); // every slot destroyed, the last first
}

TEST(List, SelfAssignmentAndAliasedAddsKeepTheElements)
{
    IntList l;
    l.Add(1);
    l.Add(2);
    IntList& same = l;
    l = same;
    EXPECT_EQ(Items(l), (std::vector<int>{1, 2}));

    // Adding an element of the list itself while the list must grow.
    l.Add(l[0]);
    l.Insert(0, l[2]);
    EXPECT_EQ(Items(l), (std::vector<int>{1, 1, 2, 1}));

    _ArrayList<Named> names;
    names.Add({"keep"});
    names.Add({"me"});
    names.Add(names[0]);
    EXPECT_EQ(names[2].text, "keep");
}

TEST(List, IteratorStartsBeforeTheFirstElement)
{
    IntList l;
    for (int v : {3, 1, 2})
        l.Add(v);
    auto it = l.GetIterator();
    EXPECT_EQ(it.Index(), -1);
    std::vector<int> seen;
    while (it.MoveNext())
        seen.push_back(it.Current());
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(IntList().GetIterator().MoveNext());
}

TEST(List, ListsOfListsCopyDeeply)
{
    // Plane sets as a clip polyline caches them: a list of plane lists.
    using Planes = _ListBase<Vyx::vec4<float>>;
    struct PlaneSets : _ArrayList<Planes>
    {
        void* locale = nullptr;
    };
    CountingAllocator alloc;
    {
        PlaneSets sets;
        Planes p;
        p.Add({0, 0, 1, 0});
        p.Add({1, 0, 0, -2});
        sets.Add(p);
        sets.Add(p);
        sets.Add(p); // grows: the element lists are assigned over
        p.Add({0, 1, 0, 0});
        EXPECT_EQ(sets.Count(), 3);
        EXPECT_EQ(sets[2].Count(), 2);
        EXPECT_EQ(sets[0][1].w, -2.0f);
        EXPECT_EQ(sets.Data()[5].Count(), 0); // unused slots are empty lists
        sets.RemoveAt(0);
        EXPECT_EQ(sets[1].Count(), 2);
    }
    EXPECT_EQ(alloc.Allocations(), alloc.Frees());
}
