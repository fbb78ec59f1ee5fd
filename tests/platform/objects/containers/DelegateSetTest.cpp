/*
 * Exercises a set of function and context pairs: adding, removing, the operators, copying, walking
 * while it grows, and running out of memory. Two callbacks log their calls to a shared list, and
 * Pairs turns a set into a vector so that contents and order can be compared in one step. The
 * failure test installs a counting allocator that refuses requests on demand.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/objects/containers/DelegateSet.h"
#include "tests/platform/objects/TestSupport.h"

using Vyx::Devices::_Delegate;
using Vyx::Devices::_DelegateSet;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;

namespace
{
// A number for the function that ran (1 for F, 2 for G, 3 for the growing callback) and the
// context it was given.
std::vector<std::pair<int, void*>> gCalls;
void F(void* ctx, void* item)
{
    gCalls.push_back({1, ctx});
    (void)item;
}
void G(void* ctx, void*)
{
    gCalls.push_back({2, ctx});
}
using Fn = void (*)(void*, void*);
using Set = _DelegateSet<Fn>;

std::vector<std::pair<Fn, void*>> Pairs(const Set& s)
{
    std::vector<std::pair<Fn, void*>> out;
    for (int i = 0; i < s.Count(); ++i)
        out.push_back({s[i].mFunction, s[i].mContext});
    return out;
}

// Walks a set as its owners do: the count once, the array re-read per call.
void Walk(Set& s, void* item)
{
    const int n = s.Count();
    for (int i = 0; i < n; ++i)
        s[i].mFunction(s[i].mContext, item);
}

// Only the addresses matter, as distinct contexts; the values are not read.
int c1, c2, c3;
} // namespace

TEST(DelegateSet, AddRemoveAndOperators)
{
    Set s;
    EXPECT_TRUE(s.IsNull());
    // A null function is ignored by Add.
    s.Add(nullptr, &c1);
    EXPECT_EQ(s.Count(), 0);
    s.Add(F, &c1);
    // The same function and context again is dropped, while the same function with another context
    // below counts as a new entry.
    s.Add(F, &c1);
    s.Add(F, &c2);
    s.Add(_Delegate<Fn>(G, &c3));
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {F, &c2}, {G, &c3}}));
    // Both halves must match: G is present with c3, not with c1.
    EXPECT_FALSE(s.Remove(G, &c1));
    EXPECT_TRUE(s.Remove(F, &c2));
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {G, &c3}}));

    // Unlike Add, the operator appends without looking for duplicates or null functions, so the
    // count goes from 2 to 4.
    s += _Delegate<Fn>(F, &c1);
    s += _Delegate<Fn>(nullptr, nullptr);
    EXPECT_EQ(s.Count(), 4);
    // Takes out the null entry, leaving three; the repeated F with c1 is now last, and RemoveAt
    // drops it.
    s -= _Delegate<Fn>(nullptr, nullptr);
    s.RemoveAt(5); // past the end removes the last
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {G, &c3}}));

    const Set one(_Delegate<Fn>(G, &c2));
    EXPECT_EQ(one.Count(), 1);
    // Storage for a single delegate already has room for two.
    EXPECT_EQ(one.Capacity(), 2);

    Set five;
    for (int* c : {&c1, &c2, &c3})
        five += _Delegate<Fn>(F, c);
    five += _Delegate<Fn>(G, &c1);
    five += _Delegate<Fn>(G, &c2);
    const int capacity = five.Capacity();
    // Assigning one delegate replaces the five entries but reuses their storage, so the capacity
    // stays.
    five = _Delegate<Fn>(G, &c3);
    EXPECT_EQ(Pairs(five), (std::vector<std::pair<Fn, void*>>{{G, &c3}}));
    EXPECT_EQ(five.Capacity(), capacity);

    // Copies and self-assignment.
    Set copy(s);
    EXPECT_EQ(Pairs(copy), Pairs(s));
    Set& same = copy;
    // Assigns the set to itself through the alias; the contents must survive.
    copy = same;
    EXPECT_EQ(Pairs(copy), Pairs(s));
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.Capacity(), s.Capacity());
}

TEST(DelegateSet, WalkCallsOnlyTheEntriesPresentAtItsStart)
{
    Set s;
    Walk(s, nullptr);
    gCalls.clear();
    struct Adder
    {
        static void Call(void* ctx, void*)
        {
            gCalls.push_back({3, ctx});
            // Two entries fill the first storage, so this add needs more room while Walk is still
            // indexing the set.
            static_cast<Set*>(ctx)->Add(G, &c1); // grows the set mid-walk
            static_cast<Set*>(ctx)->Add(G, &c2);
        }
    };
    s.Add(F, &c1);
    s.Add(Adder::Call, &s);
    Walk(s, nullptr);
    // Walk read a count of 2 before the first call, so the two G entries added on the way are
    // stored but not called.
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, void*>>{{1, &c1}, {3, &s}}));
    EXPECT_EQ(s.Count(), 4);
}

TEST(DelegateSet, FailedStorageLeavesTheSetEmpty)
{
    CountingAllocator alloc;
    Set source;
    // Filled before requests are refused, so the copies below have something to fail on.
    source.Add(F, &c1);
    FailingScope fail(alloc);
    const Set single(_Delegate<Fn>(F, &c1));
    EXPECT_TRUE(single.IsNull());
    Set copy(source);
    EXPECT_TRUE(copy.IsNull());
    Set empty;
    empty = _Delegate<Fn>(F, &c1);
    EXPECT_TRUE(empty.IsNull());
    Set target;
    target = source;
    EXPECT_TRUE(target.IsNull());
    // Fits the storage obtained by the first Add; the next one needs more and is dropped, leaving
    // the two entries in place.
    source.Add(G, &c1);
    source.Add(G, &c2); // cannot grow
    EXPECT_EQ(source.Count(), 2);
}
