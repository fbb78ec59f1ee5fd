/*
 * Exercises the owning holder, the stack and the delegate set. The holder adapts to what it points
 * at: counted objects are shared by reference, others have one owner and move on copy, and a type
 * with its own Delete is given back through that. Test objects write to a log or counter when they
 * die, so the checks can tell when destruction happens and that it happens once. Stack and
 * delegate tests also run with allocations refused, where a value may be dropped but existing
 * contents must stay.
 */
#include "platform/objects/containers/DelegateSet.h"
#include "platform/objects/containers/SimplePair.h"
#include "platform/objects/containers/Stack.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/objects/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Vyx::Objects;
using Vyx::Devices::_Delegate;
using Vyx::Devices::_DelegateSet;
using VyxTest::Counted;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;
using VyxTest::Owned;

namespace
{
// An uncounted object given back through Delete.
class Deletable : public IDelete
{
public:
    explicit Deletable(int* deletes) : mDeletes(deletes) {}
    // The counter is updated first, because no member may be touched after the object deletes
    // itself.
    void Delete() override
    {
        ++*mDeletes;
        delete this;
    }

private:
    int* mDeletes;
};

ReturnPtr<Counted> MakeCounted(std::vector<std::string>* log)
{
    // The new object has no references yet; the return pointer takes the first and passes it on,
    // or releases it if nobody claims it.
    return ReturnPtr<Counted>(new Counted("made", log));
}

// Atomic because objects are created and destroyed on several threads at once.
std::atomic<int> gLive{0};
class Live : public ARefCounted
{
public:
    Live() { gLive.fetch_add(1); }
    ~Live() override { gLive.fetch_sub(1); }
};
} // namespace

TEST(AutoPtr, SharedHoldersCountReferences)
{
    std::vector<std::string> log;
    Counted* a = new Counted("a", &log);
    Counted* b = new Counted("b", &log);
    {
        AutoPtr<Counted> h(a);
        EXPECT_EQ(a->Refs(), 1);
        AutoPtr<Counted> copy(h);
        EXPECT_EQ(a->Refs(), 2);
        EXPECT_EQ(h.Get(), a); // sharing leaves the source as it was
        // Takes a reference on b and gives back the one on a.
        copy = b;
        EXPECT_EQ(a->Refs(), 1);
        EXPECT_EQ(b->Refs(), 1);
        h = h; // self-assignment adds a reference and releases it again
        EXPECT_EQ(a->Refs(), 1);
        // Assigns the raw pointer the holder already has. With a count of 1, releasing before
        // adding would destroy the object during the assignment.
        h = static_cast<Counted*>(h);
        EXPECT_EQ(a->Refs(), 1);
        EXPECT_EQ(h->tag, 7); // the counted base is not the first base
        EXPECT_TRUE(log.empty());
        // copy held the last reference to b, so b dies here while a goes up to 2.
        copy = h;
        EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    // A returned pointer carries one reference, which the holder adopts.
    log.clear();
    {
        AutoPtr<Counted> made = MakeCounted(&log);
        // Adopted, not added: a second reference taken here would never be released.
        EXPECT_EQ(made->Refs(), 1);
        made = MakeCounted(&log);
        EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(log.size(), 2u);
    MakeCounted(&log); // dropped unclaimed
    EXPECT_EQ(log.size(), 3u);

    // Moving a holder over another that shares the same object gives one of
    // the two references back.
    log.clear();
    Counted* m = new Counted("m", &log);
    {
        AutoPtr<Counted> x(m), y(m);
        // The cast makes y a source to move from. x gives up its own reference and takes over that
        // of y, so the count goes from 2 to 1.
        x = static_cast<AutoPtr<Counted>&&>(y);
        EXPECT_TRUE(y.IsNull());
        EXPECT_EQ(m->Refs(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"m"}));
}

TEST(AutoPtr, ExclusiveHoldersMoveAndDestroy)
{
    // Declared before the holders so that it outlives them; the objects write to it as they are
    // destroyed.
    std::vector<int> log;
    {
        AutoPtr<Owned> a(new Owned(1, &log));
        // Copying an exclusive holder transfers the object and empties the source.
        AutoPtr<Owned> b(a);
        EXPECT_TRUE(a.IsNull());
        EXPECT_EQ(b->Id(), 1);
        a = new Owned(2, &log);
        b = a; // the outgoing object dies, the incoming one moves
        EXPECT_EQ(log, (std::vector<int>{1}));
        EXPECT_TRUE(a.IsNull());
        // Self-assignment must neither destroy the object nor leave the holder empty.
        b = b;
        EXPECT_EQ(b->Id(), 2);
        EXPECT_EQ(log, (std::vector<int>{1}));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    int deletes = 0;
    {
        AutoPtr<Deletable> d(new Deletable(&deletes));
        d = new Deletable(&deletes);
        // The count rises in Delete alone, so this shows that the replaced object was given back
        // that way and not by a plain delete.
        EXPECT_EQ(deletes, 1);
    }
    EXPECT_EQ(deletes, 2);

    // A pair holding an exclusive holder moves it with the copy.
    using Pair = Vyx::Text::_SimplePair<int, AutoPtr<Owned>>;
    Pair p(4, AutoPtr<Owned>(new Owned(4, &log)));
    Pair q = p;
    EXPECT_TRUE(p.second.IsNull());
    EXPECT_EQ(q.second->Id(), 4);
}

TEST(AutoPtr, ConcurrentAssignmentsReleaseEveryObjectOnce)
{
    // All threads assign to this one holder, so each replaced object must be released by exactly
    // one of them.
    AutoPtr<Live> shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 2000; ++i)
                    shared = new Live();
            });
    for (auto& t : threads)
        t.join();
    // Of 8 x 2000 = 16000 objects, 15999 were replaced and destroyed. A lost one would leave the
    // number higher.
    EXPECT_EQ(gLive.load(), 1);
    EXPECT_EQ(shared->RefCount(), 1);
    shared = nullptr;
    EXPECT_EQ(gLive.load(), 0);
}

TEST(Stack, PushPopTopAndGrowth)
{
    CountingAllocator alloc;
    _Stack<Counted*> s;
    // Popping or peeking at an empty stack returns the null value and leaves the count at 0.
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    EXPECT_EQ(s.Count(), 0);

    _Stack<unsigned int> styles;
    styles.Push(1);
    styles.Push(2);
    EXPECT_EQ(styles.Capacity(), 2);
    styles.Push(3);
    // The first storage holds two values; the third push raises the capacity to 6.
    EXPECT_EQ(styles.Capacity(), 6);
    EXPECT_EQ(styles.Top(), 3u);
    EXPECT_EQ(styles.Pop(), 3u);
    EXPECT_EQ(styles.Pop(), 2u);
    // Taken after two pops, so the next two pushes have free slots and must not allocate.
    const int allocations = alloc.Allocations();
    styles.Push(7);
    styles.Push(8);
    EXPECT_EQ(alloc.Allocations(), allocations); // freed slots are reused

    IClone* c = styles.Clone();
    auto* copy = dynamic_cast<_Stack<unsigned int>*>(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Capacity(), 6);
    EXPECT_EQ(copy->Count(), 3);
    // The values come off in reverse order of pushing, which shows that the clone kept the order
    // and not just the contents.
    EXPECT_EQ(copy->Pop(), 8u);
    EXPECT_EQ(copy->Pop(), 7u);
    EXPECT_EQ(copy->Pop(), 1u);
    EXPECT_FALSE(copy->IsSynchronized());
    delete c;

    _Stack<int> full;
    full.Push(1);
    full.Push(2);
    {
        FailingScope fail(alloc);
        // Two values fill the first storage, so this push has to grow it and cannot.
        full.Push(3); // dropped
        EXPECT_EQ(styles.Clone(), nullptr);
    }
    EXPECT_EQ(full.Count(), 2);
    EXPECT_EQ(full.Top(), 2);
}

TEST(Stack, SetCapacityRefusesANegativeCountAndKeepsTheValues)
{
    _Stack<int> s;
    s.Push(1);
    s.Push(2);
    s.Push(3);
    // Refused before anything changes, so count, capacity and top are as the three pushes left
    // them.
    EXPECT_FALSE(s.SetCapacity(-1));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Capacity(), 6);
    EXPECT_EQ(s.Top(), 3);
    // Shrinking below the count keeps the bottom values; zero empties the stack.
    EXPECT_TRUE(s.SetCapacity(2));
    EXPECT_EQ(s.Count(), 2);
    // The value 3 was cut off, which makes 2 the top.
    EXPECT_EQ(s.Pop(), 2);
    EXPECT_TRUE(s.SetCapacity(0));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Capacity(), 0);
    // A stack shrunk to no storage at all can still be used: the push obtains new storage.
    s.Push(5);
    EXPECT_EQ(s.Top(), 5);
}

namespace
{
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
    // Copies each entry into a plain pair, since vectors of pairs can be compared directly.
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

// Stand-alone addresses to tell contexts apart.
int c1, c2, c3;
} // namespace

TEST(DelegateSet, AddRemoveAndOperators)
{
    Set s;
    EXPECT_TRUE(s.IsNull());
    s.Add(nullptr, &c1);
    EXPECT_EQ(s.Count(), 0);
    s.Add(F, &c1);
    s.Add(F, &c1);
    s.Add(F, &c2);
    s.Add(_Delegate<Fn>(G, &c3));
    // The null function and the repeated F with c1 were not stored; the rest keep the order of
    // adding.
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {F, &c2}, {G, &c3}}));
    EXPECT_FALSE(s.Remove(G, &c1));
    EXPECT_TRUE(s.Remove(F, &c2));
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {G, &c3}}));

    s += _Delegate<Fn>(F, &c1);
    // The operator stores even a null function, which Add refuses.
    s += _Delegate<Fn>(nullptr, nullptr);
    EXPECT_EQ(s.Count(), 4);
    s -= _Delegate<Fn>(nullptr, nullptr);
    // Three entries are left at this point, so index 5 falls back to the last, the second F with
    // c1.
    s.RemoveAt(5); // past the end removes the last
    EXPECT_EQ(Pairs(s), (std::vector<std::pair<Fn, void*>>{{F, &c1}, {G, &c3}}));

    const Set one(_Delegate<Fn>(G, &c2));
    EXPECT_EQ(one.Count(), 1);
    EXPECT_EQ(one.Capacity(), 2);

    Set five;
    for (int* c : {&c1, &c2, &c3})
        five += _Delegate<Fn>(F, c);
    five += _Delegate<Fn>(G, &c1);
    five += _Delegate<Fn>(G, &c2);
    const int capacity = five.Capacity();
    five = _Delegate<Fn>(G, &c3);
    EXPECT_EQ(Pairs(five), (std::vector<std::pair<Fn, void*>>{{G, &c3}}));
    // The old storage is reused for the single new entry.
    EXPECT_EQ(five.Capacity(), capacity);

    // Copies and self-assignment.
    Set copy(s);
    EXPECT_EQ(Pairs(copy), Pairs(s));
    Set& same = copy;
    copy = same;
    EXPECT_EQ(Pairs(copy), Pairs(s));
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
    // Clear drops the entries but not the storage, and the copy had been given the same capacity
    // as s.
    EXPECT_EQ(copy.Capacity(), s.Capacity());
}

TEST(DelegateSet, WalkCallsOnlyTheEntriesPresentAtItsStart)
{
    Set s;
    // An empty set is walked without a call.
    Walk(s, nullptr);
    gCalls.clear();
    struct Adder
    {
        static void Call(void* ctx, void*)
        {
            gCalls.push_back({3, ctx});
            // The context is the set itself, which lets the callback add to the set being walked.
            // Growth may move the entries, so Walk indexes the set afresh for each call.
            static_cast<Set*>(ctx)->Add(G, &c1); // grows the set mid-walk
            static_cast<Set*>(ctx)->Add(G, &c2);
        }
    };
    s.Add(F, &c1);
    s.Add(Adder::Call, &s);
    Walk(s, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, void*>>{{1, &c1}, {3, &s}}));
    // Both additions are in the set and would be called by the next walk.
    EXPECT_EQ(s.Count(), 4);
}

TEST(DelegateSet, FailedStorageLeavesTheSetEmpty)
{
    CountingAllocator alloc;
    Set source;
    source.Add(F, &c1);
    // From here on new storage is refused, while freeing still works, so the sets can be destroyed
    // normally.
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
    source.Add(G, &c1);
    source.Add(G, &c2); // cannot grow
    // The third entry is dropped and the first two stay usable.
    EXPECT_EQ(source.Count(), 2);
}
