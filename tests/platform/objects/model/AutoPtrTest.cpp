#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objects/Memory.h"
#include "platform/objects/containers/SimplePair.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IDelete.h"
#include "tests/platform/objects/TestSupport.h"

using namespace Vyx::Objects;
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
    return ReturnPtr<Counted>(new Counted("made", log));
}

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
        copy = b;
        EXPECT_EQ(a->Refs(), 1);
        EXPECT_EQ(b->Refs(), 1);
        AutoPtr<Counted>& self = h;
        h = self; // self-assignment adds a reference and releases it again
        EXPECT_EQ(a->Refs(), 1);
        h = static_cast<Counted*>(h);
        EXPECT_EQ(a->Refs(), 1);
        EXPECT_EQ(h->tag, 7); // the counted base is not the first base
        EXPECT_TRUE(log.empty());
        copy = h;
        EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    // A returned pointer carries one reference, which the holder adopts.
    log.clear();
    {
        AutoPtr<Counted> made = MakeCounted(&log);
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
        x = static_cast<AutoPtr<Counted>&&>(y);
        EXPECT_TRUE(y.IsNull());
        EXPECT_EQ(m->Refs(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"m"}));
}

TEST(AutoPtr, ExclusiveHoldersMoveAndDestroy)
{
    std::vector<int> log;
    {
        AutoPtr<Owned> a(new Owned(1, &log));
        AutoPtr<Owned> b(a);
        EXPECT_TRUE(a.IsNull());
        EXPECT_EQ(b->Id(), 1);
        a = new Owned(2, &log);
        b = a; // the outgoing object dies, the incoming one moves
        EXPECT_EQ(log, (std::vector<int>{1}));
        EXPECT_TRUE(a.IsNull());
        AutoPtr<Owned>& same = b;
        b = same;
        EXPECT_EQ(b->Id(), 2);
        EXPECT_EQ(log, (std::vector<int>{1}));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    int deletes = 0;
    {
        AutoPtr<Deletable> d(new Deletable(&deletes));
        d = new Deletable(&deletes);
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
    EXPECT_EQ(gLive.load(), 1);
    EXPECT_EQ(shared->RefCount(), 1);
    shared = nullptr;
    EXPECT_EQ(gLive.load(), 0);
}
