/*
 * Exercises a sharded hash table that maps a node to its pending packets, each kept with a
 * position number. Entries are reached through callbacks: WithEntry makes the entry if it is
 * absent and says whether it did, while WithExisting runs the callback only for an entry that is
 * there and returns whether it was. The tests keep their packets in AutoPtr holders, so the
 * pointers they compare stay valid after an entry is erased or the table cleared. Copies are
 * checked for independence and for their behaviour when memory runs out.
 */
#include "tests/core/RefusedAllocations.h"
#include "tests/core/SceneFixtures.h"

#include "core/changes/ChangeListHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Fixtures;

TEST(ChangeListHashTable, ErasingInAnyOrderKeepsEveryOtherEntryFindable)
{
    // Enough nodes that every shard holds runs of colliding entries, so that
    // closing the gap after a removal is exercised.
    constexpr int kNodes = 3000;
    std::vector<Ref<TestNode>> nodes(kNodes);
    std::vector<Objects::AutoPtr<IChangePacket>> packets;
    ChangeListHashTable table;
    for (int i = 0; i < kNodes; ++i)
    {
        IChangePacket* packet = new CountingPacket(nodes[i]);
        packets.emplace_back(packet);
        table.WithEntry(nodes[i],
                        [&](PendingPackets& entry, bool inserted)
                        {
                            // Each node is added once, so every call must make a new entry.
                            EXPECT_TRUE(inserted);
                            entry.Add(packet, size_t(i));
                        });
    }
    EXPECT_EQ(table.Size(), size_t(kNodes));

    std::vector<int> order(kNodes);
    for (int i = 0; i < kNodes; ++i)
        order[i] = i;
    // The fixed seed repeats the same order on each run with the same library, so a failure can be
    // reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<bool> erased(kNodes, false);
    for (int step = 0; step < kNodes; ++step)
    {
        const int i = order[step];
        EXPECT_TRUE(table.Erase(nodes[i]));
        EXPECT_FALSE(table.Erase(nodes[i]));
        erased[i] = true;
        // A full sweep looks up all 3000 nodes, so it is done only at steps 0, 250 and so on to
        // 2750, and after the last removal: 13 sweeps instead of 3000.
        if (step % 250 != 0 && step != kNodes - 1)
            continue;
        for (int j = 0; j < kNodes; ++j)
        {
            const bool found = table.WithExisting(nodes[j],
                                                  [&](PendingPackets& entry)
                                                  {
                                                      // A failed ASSERT leaves only this callback, not the
                                                      // test; it keeps the reads of slot 0 from running on
                                                      // an entry of another size.
                                                      ASSERT_EQ(entry.Count(), 1);
                                                      EXPECT_EQ(entry.At(0), packets[j].Get()) << j;
                                                      EXPECT_EQ(entry.PositionAt(0), size_t(j)) << j;
                                                  });
            // Fails both when a removal loses a neighbouring entry and when an erased one can
            // still be reached.
            EXPECT_EQ(found, !erased[j]) << j;
        }
        EXPECT_EQ(table.Size(), size_t(kNodes - step - 1));
    }
}

TEST(ChangeListHashTable, EntriesKeepEveryPacketWithItsPlaceUntilCleared)
{
    Ref<TestNode> node, other;
    Objects::AutoPtr<IChangePacket> a(new CountingPacket(node));
    Objects::AutoPtr<IChangePacket> b(new ChangePacket(node));
    Objects::AutoPtr<IChangePacket> c(node->NewChangePacket());
    ChangeListHashTable table;
    // FAIL in the callback proves that it is not run for a node without an entry.
    EXPECT_FALSE(table.WithExisting(node, [](PendingPackets&) { FAIL(); }));
    table.WithEntry(node,
                    [&](PendingPackets& entry, bool)
                    {
                        entry.Add(a.Get(), 4);
                        entry.Add(b.Get(), 9);
                        entry.Add(c.Get(), 2);
                        // Slot 1 held the second packet at 9 and now holds the third at 11. The
                        // count stays 3, the third packet is in two slots, and the places 4, 11, 2
                        // show that slots are not sorted by position.
                        entry.Set(1, c.Get(), 11); // a later packet takes a slot over
                    });
    EXPECT_FALSE(table.WithExisting(other, [](PendingPackets&) { FAIL(); }));
    EXPECT_TRUE(table.WithExisting(node,
                                   [&](PendingPackets& entry)
                                   {
                                       ASSERT_EQ(entry.Count(), 3);
                                       EXPECT_EQ(entry.At(0), a.Get());
                                       EXPECT_EQ(entry.PositionAt(0), 4u);
                                       EXPECT_EQ(entry.At(1), c.Get());
                                       EXPECT_EQ(entry.PositionAt(1), 11u);
                                       EXPECT_EQ(entry.PositionAt(2), 2u);
                                   }));
    // A copy names the same packets.
    ChangeListHashTable copy(table);
    EXPECT_TRUE(copy.WithExisting(node, [&](PendingPackets& entry) { EXPECT_EQ(entry.Count(), 3); }));
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_FALSE(table.WithExisting(node, [](PendingPackets&) { FAIL(); }));
    // Clearing the source must not reach the copy, which still has its one node.
    EXPECT_EQ(copy.Size(), 1u);
}

TEST(ChangeListHashTable, ACopyThatRunsOutOfMemoryIsWholeOrNothing)
{
    // Entries in many shards, some with more than one packet.
    constexpr int kNodes = 200;
    std::vector<Ref<TestNode>> nodes(kNodes);
    std::vector<Objects::AutoPtr<IChangePacket>> packets;
    ChangeListHashTable source;
    // Node i gets 1 + i % 3 packets, so nodes 0, 1 and 2 have one, two and three, and the pattern
    // repeats.
    for (int i = 0; i < kNodes; ++i)
        for (int k = 0; k < 1 + i % 3; ++k)
        {
            IChangePacket* packet = new CountingPacket(nodes[i]);
            packets.emplace_back(packet);
            source.WithEntry(nodes[i], [&](PendingPackets& entry, bool) { entry.Add(packet, size_t(k)); });
        }
    auto packetsOf = [](ChangeListHashTable& table, TestNode* node)
    {
        // Stays -1 when the node has no entry, which sets that apart from an entry with no
        // packets.
        int n = -1;
        table.WithExisting(node, [&](PendingPackets& entry) { n = entry.Count(); });
        return n;
    };

    const int madeFailures = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            // Only the copy runs between refuse and serve, so the checks and their messages can
            // allocate normally. The returned bool tells the helper whether the copy got through.
            refuse();
            ChangeListHashTable made(source);
            serve();
            if (made.CopyFailed())
            {
                // A failed copy construction must leave an empty table, not the shards copied so
                // far.
                EXPECT_EQ(made.Size(), 0u);
                return false;
            }
            EXPECT_EQ(made.Size(), size_t(kNodes));
            for (int i = 0; i < kNodes; ++i)
                EXPECT_EQ(packetsOf(made, nodes[i]), 1 + i % 3) << i;
            return true;
        });
    EXPECT_GT(madeFailures, 3);

    Ref<TestNode> own;
    CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            // Made afresh on each run, so that every attempt starts from a table holding just its
            // own node.
            ChangeListHashTable target;
            target.WithEntry(own, [&](PendingPackets& entry, bool) { entry.Add(packets[0].Get(), 0); });
            refuse();
            target = source;
            serve();
            if (target.CopyFailed())
            {
                // A failed assignment leaves the target as it was: its own entry remains and
                // nothing of the source has come in.
                EXPECT_EQ(target.Size(), 1u);
                EXPECT_EQ(packetsOf(target, own), 1);
                EXPECT_EQ(packetsOf(target, nodes[0]), -1);
                return false;
            }
            EXPECT_EQ(target.Size(), size_t(kNodes));
            // Assignment replaces the contents and does not merge them, so the target's earlier
            // node is gone.
            EXPECT_EQ(packetsOf(target, own), -1);
            return true;
        });
}
