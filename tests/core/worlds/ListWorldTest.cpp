/*
 * Exercises a world laid over a plain array of render nodes, where the world object also serves as
 * its own iterator. One test walks part of an array and restarts; the other lets two threads ask
 * for the iterator at once and expects one of them to get null and one error report to be raised.
 * A pass runs GetIterator, MoveFirst, MoveNext until null, then Delete, and only after Delete does
 * the world hand itself out again.
 */
#include "tests/core/SceneFixtures.h"

#include "core/worlds/ListWorld.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"
#include "tests/support/AtOnce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Fixtures;

TEST(ListWorld, IteratesItsRangeAndRestarts)
{
    Ref<TestNode> a, b, c;
    ARenderNode* nodes[] = {a.get(), b.get(), c.get()};
    // The numbers are a start index and a count: 1 and 2 over {a, b, c} give b, c and then null,
    // while 0 and 3 would give all three.
    ListWorld world(nodes, 1, 2);
    Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterAll);
    EXPECT_EQ(it, static_cast<Objects::IWorldIterator*>(&world));
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(b.get()));
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(c.get()));
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(b.get()));
    EXPECT_FALSE(world.Add(a));

    ListWorld empty(nodes, 0, 0);
    EXPECT_EQ(empty.MoveNext(), nullptr);
}

TEST(ListWorld, ASecondPassAtOnceGetsAnErrorAndNoIteratorWhileTheFirstWalksAll)
{
    // Both passes ask for an iterator before either walks or ends: the world
    // is its own iterator, so one pass has it and the other is refused.
    Ref<TestNode> a, b, c;
    ARenderNode* nodes[] = {a.get(), b.get(), c.get()};
    ListWorld world(nodes, 0, 3);
    struct Reports
    {
        std::vector<std::string> messages;
        static void Collect(const Objects::ErrorReport& r, void* self)
        {
            static_cast<Reports*>(self)->messages.push_back(OS::Utf16ToUtf8(r.message));
        }
    } reports;
    Devices::Sys::ReportSink previous = Devices::Sys::SetReportSink(&Reports::Collect, &reports);
    std::vector<std::vector<Objects::ISpatialNode*>> seen(2);
    std::atomic<int> asked{0};
    VyxTest::RunAtOnce(2,
                       [&world, &seen, &asked](int pass)
                       {
                           std::vector<Objects::ISpatialNode*>& s = seen[size_t(pass)];
                           Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterOriginal);
                           asked.fetch_add(1);
                           // Neither pass goes on until both have asked. Without this wait one
                           // pass could walk and Delete before the other called GetIterator, and
                           // then both would be served.
                           while (asked.load() < 2)
                               std::this_thread::yield();
                           if (!it)
                               return;
                           it->MoveFirst({0, 0, 0});
                           while (Objects::ISpatialNode* n = it->MoveNext())
                               s.push_back(n);
                           it->Delete();
                       });
    Devices::Sys::SetReportSink(previous, nullptr);
    const std::vector<Objects::ISpatialNode*> all{a.get(), b.get(), c.get()};
    // Scheduling decides which thread gets the iterator, so either outcome passes, but a split or
    // doubled walk does not.
    EXPECT_TRUE((seen[0] == all && seen[1].empty()) || (seen[1] == all && seen[0].empty()));
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_NE(reports.messages[0].find("ListWorld"), std::string::npos) << reports.messages[0];

    // Once the pass has ended, the next one walks the world again.
    Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterOriginal);
    ASSERT_EQ(it, static_cast<Objects::IWorldIterator*>(&world));
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(a.get()));
    it->Delete();
}
