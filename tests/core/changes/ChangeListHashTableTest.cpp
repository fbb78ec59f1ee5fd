#include "tests/core/SceneFixtures.h"

#include "core/changes/ChangeListHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Fixtures;

TEST(ChangeListHashTable, DetachingInAnyOrderKeepsEveryOtherEntryFindable)
{
    // Enough nodes that every shard holds runs of colliding entries, so that
    // closing the gap after a removal is exercised.
    constexpr int kNodes = 3000;
    std::vector<Ref<TestNode>> nodes(kNodes);
    std::vector<Objects::AutoPtr<IChangePacket>> packets;
    ChangeListHashTable table;
    for (auto& n : nodes)
    {
        IChangePacket* packet = new CountingPacket(n);
        packets.emplace_back(packet);
        table.WithEntry(n,
                        [&](PendingPackets& entry, bool inserted)
                        {
                            EXPECT_TRUE(inserted);
                            entry.Add(packet);
                        });
    }
    EXPECT_EQ(table.Size(), size_t(kNodes));

    std::vector<int> order(kNodes);
    for (int i = 0; i < kNodes; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<bool> detached(kNodes, false);
    for (int step = 0; step < kNodes; ++step)
    {
        const int i = order[step];
        // A packet the entry does not hold is not detached.
        EXPECT_FALSE(table.Detach(nodes[i], packets[(i + 1) % kNodes].Get()));
        EXPECT_TRUE(table.Detach(nodes[i], packets[i].Get()));
        detached[i] = true;
        if (step % 250 != 0)
            continue;
        for (int j = 0; j < kNodes; ++j)
        {
            bool made = false;
            table.WithEntry(nodes[j],
                            [&](PendingPackets& entry, bool inserted)
                            {
                                made = inserted;
                                if (!inserted)
                                {
                                    EXPECT_EQ(entry.At(0), packets[j].Get()) << j;
                                }
                            });
            // A detached node has no entry left; the one just made goes again.
            EXPECT_EQ(made, bool(detached[j])) << j;
            if (made)
            {
                EXPECT_TRUE(table.Erase(nodes[j]));
            }
        }
        EXPECT_EQ(table.Size(), size_t(kNodes - step - 1));
    }
    EXPECT_EQ(table.Size(), 0u);
    // Only the test holds the packets now.
    for (auto& p : packets)
        EXPECT_EQ(p->RefCount(), 1);
}

TEST(ChangeListHashTable, DetachingOneOfSeveralPacketsOfANodeKeepsTheOthers)
{
    Ref<TestNode> node;
    Objects::AutoPtr<IChangePacket> a(new CountingPacket(node));
    Objects::AutoPtr<IChangePacket> b(new ChangePacket(node));
    Objects::AutoPtr<IChangePacket> c(node->NewChangePacket());
    ChangeListHashTable table;
    table.WithEntry(node,
                    [&](PendingPackets& entry, bool)
                    {
                        entry.Add(a.Get());
                        entry.Add(b.Get());
                        entry.Add(c.Get());
                    });
    EXPECT_TRUE(table.Detach(node, a.Get()));
    table.WithEntry(node,
                    [&](PendingPackets& entry, bool inserted)
                    {
                        EXPECT_FALSE(inserted);
                        ASSERT_EQ(entry.Count(), 2);
                        EXPECT_TRUE((entry.At(0) == b.Get() && entry.At(1) == c.Get()) ||
                                    (entry.At(0) == c.Get() && entry.At(1) == b.Get()));
                    });
    EXPECT_TRUE(table.Detach(node, c.Get()));
    EXPECT_TRUE(table.Detach(node, b.Get()));
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_FALSE(table.Detach(node, b.Get()));
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_EQ(c->RefCount(), 1);
}
