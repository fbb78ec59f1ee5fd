/*
 * Exercises the path of change packets through StandardObjectManager: AddNode, RemoveNode and
 * ChangeNode queue packets, and SyncChanges applies them to the nodes and the world. The effect is
 * read from three places: the manager's count of waiting packets, the node counters mApplied (sum
 * of increments) and mUpdates (counted updates), and the events or revision count of the world.
 * Merging makes the two node counters differ, since a merged packet carries the increments of
 * several edits but updates its node once. The threaded tests run producers against one host
 * thread that syncs; they join the producers first, then stop the host, then sync once more for
 * what is left.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GroupNode.h"
#include "core/worlds/ListWorld.h"
#include "core/worlds/SingleNodeWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <thread>

using namespace Fixtures;

namespace
{
// The callers pass the raw pointer straight to ChangeNode and do not release it themselves. The
// increments make lost or doubled edits visible, because they add up when packets merge: 2 and 3
// for one node arrive as 5 in one update.
CountingPacket* Counting(TestNode* node, unsigned int flags, long increments = 1)
{
    CountingPacket* p = new CountingPacket(node, increments);
    p->ChangeType(flags);
    return p;
}
} // namespace

// Runs two rounds on the same nodes. In the first a host syncs while edits arrive, so the number
// of packets per node depends on timing and just the sums can be checked. In the second nothing
// syncs until the producers end, so the packet count is exact.
TEST(ObjectManager, EditsFromEightThreadsAreAppliedOnceEach)
{
    constexpr int kNodes = 64;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 4000;
    Ref<RecordingWorld> world;
    world->SupportsNotification(true);
    StandardObjectManager manager(world);
    std::vector<Ref<TestNode>> nodes(kNodes);
    for (auto& n : nodes)
        manager.AddNode(n);
    // The nodes have to be in the world before the edits start, so that the event and revision
    // checks at the end see changes of known nodes.
    manager.SyncChanges();
    ASSERT_EQ(world->Count(), kNodes);
    unsigned int revision = world->WorldBoxInvalidateCount();
    // Applying an add counts as an update of its node but gives no 'a' or 'c' event. This baseline
    // is subtracted at the end, so that the remaining updates can be compared with the events.
    int addUpdates = 0;
    for (auto& n : nodes)
        addUpdates += n->mUpdates;

    // Written by the test thread while the host thread polls it, hence atomic.
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&, t]
            {
                // A fixed seed per thread repeats the same choice of nodes on each run; the
                // interleaving of the threads still varies.
                std::mt19937 random(1234 + t);
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Eight threads draw from the same 64 nodes, so several of them often edit one
                    // node at a time and their packets compete for the same merge.
                    TestNode* node = nodes[random() % kNodes];
                    // Half the edits also touch a node flag, so that merged packets differ.
                    unsigned int flags = (i & 1) ? ChangeFlag::SetNotDrawn : ChangeFlag::ClearNotDrawn;
                    manager.ChangeNode(Counting(node, flags));
                }
            });
    // The host applies changes while the producers are still busy.
    std::thread host(
        [&]
        {
            while (!done.load())
                manager.SyncChanges();
        });
    // The producers end before the flag is set, so the host keeps syncing for as long as edits can
    // arrive. Edits queued after its last pass are picked up by the SyncChanges that follows the
    // join.
    for (auto& p : producers)
        p.join();
    done = true;
    host.join();
    manager.SyncChanges();

    EXPECT_EQ(manager.ChangePacketCount(), 0);

    // Without a sync in between, the edits of all threads merge into one
    // packet per node.
    std::vector<std::thread> more;
    for (int t = 0; t < kThreads; ++t)
        more.emplace_back(
            [&, t]
            {
                // 7 and 64 have no common factor, so 64 successive values of i reach each of the
                // 64 nodes once. With 4000 edits per thread no node is left out, which is why
                // exactly kNodes packets must be waiting afterwards.
                for (int i = 0; i < kPerThread; ++i)
                    manager.ChangeNode(Counting(nodes[(i * 7 + t) % kNodes], ChangeFlag::SetNotDrawn));
            });
    for (auto& p : more)
        p.join();
    EXPECT_EQ(manager.ChangePacketCount(), kNodes);
    manager.SyncChanges();

    long total = 0;
    int updates = 0;
    for (auto& n : nodes)
    {
        total += n->mApplied;
        updates += n->mUpdates;
        // Both flags must be clear again once a node has no packet waiting or being applied.
        EXPECT_FALSE(n->Test(ItemFlag::InTransition | ItemFlag::GroupChanging));
    }
    // Two rounds of 8 * 4000 edits with one increment each give 64000. The add packets contribute
    // no increments, so no baseline is needed here, unlike for the updates.
    EXPECT_EQ(total, 2L * kThreads * kPerThread);
    // Every applied packet is announced and reported once, in pairs.
    EXPECT_EQ(world->CountOf('a'), updates - addUpdates);
    EXPECT_EQ(world->CountOf('c'), updates - addUpdates);
    // The edits set or clear NotDrawn and nothing else, which leaves the world box alone, so the
    // revision taken after the adds still holds.
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision);
    // A change of node flags only is no structural change.
    EXPECT_EQ(world->Count(), kNodes);
}

// The same producer and host pattern, but with edits that do affect the box and with one of the
// two nodes outside the world. Both nodes must receive their edits, while the world may count
// those of its own node alone.
TEST(ObjectManager, EditsFromEightThreadsReachASingleNodeWorld)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    Ref<SingleNodeWorld> world;
    world->SupportsNotification(true);
    StandardObjectManager manager(world);
    Ref<TestNode> held, other;
    manager.AddNode(held);
    manager.SyncChanges();
    // Taken after the add was applied. That add already gave the held node one update, which is
    // why the comparison at the end uses mUpdates - 1.
    unsigned int revision = world->WorldBoxInvalidateCount();
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&, t]
            {
                // Two of three values of i + t pick the held node and the third picks the other,
                // so packets of both wait side by side.
                for (int i = 0; i < kPerThread; ++i)
                    manager.ChangeNode(
                        Counting((i + t) % 3 ? held.get() : other.get(), ChangeFlag::NewMatrix));
            });
    std::thread host(
        [&]
        {
            while (!done.load())
                manager.SyncChanges();
        });
    for (auto& p : producers)
        p.join();
    done = true;
    host.join();
    manager.SyncChanges();
    // The manager updates a node whether or not the world holds it, so the increments of both
    // nodes together make 8 * 2000 = 16000.
    EXPECT_EQ(held->mApplied + other->mApplied, long(kThreads) * kPerThread);
    // Every applied change of the held node revised the world once; the other node is not in it.
    EXPECT_EQ(world->WorldBoxInvalidateCount() - revision, static_cast<unsigned int>(held->mUpdates - 1));
    EXPECT_EQ(world->Node(), static_cast<ARenderNode*>(held.get()));
}

// Packets are merged by node and packet class together: two counting packets for a node become
// one, while a plain packet for that node stays separate.
TEST(ObjectManager, PacketsOfOneClassForOneNodeMergeBeforeSync)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    Ref<TestNode> node;
    manager.ChangeNode(Counting(node, ChangeFlag::SetNotDrawn, 2));
    manager.ChangeNode(Counting(node, ChangeFlag::SetSelectionOff, 3));
    EXPECT_EQ(manager.ChangePacketCount(), 1);
    // A packet of another class for the same node is queued on its own.
    ChangePacket* plain = new ChangePacket(node);
    plain->ChangeType(ChangeFlag::SetHostBit2);
    manager.ChangeNode(plain);
    EXPECT_EQ(manager.ChangePacketCount(), 2);

    manager.SyncChanges();
    // 2 + 3 from the two merged edits.
    EXPECT_EQ(node->mApplied, 5);
    // Two packets were applied, but the plain one does not add to this counter.
    EXPECT_EQ(node->mUpdates, 1);
    EXPECT_TRUE(node->TestAll(ItemFlag::NotDrawn | ItemFlag::SelectionOff | ItemFlag::HostBit2));
}

namespace
{
// A packet whose update runs a step of the test while SyncChanges applies it,
// as a producer thread might queue at that moment.
struct DuringSyncPacket : CountingPacket
{
    // The step usually captures locals of the test by reference, so the sync that applies the
    // packet has to run while those locals are alive.
    DuringSyncPacket(TestNode* node, std::function<void()> step)
        : CountingPacket(node), mStep(std::move(step))
    {
    }
    bool UpdateNode() override
    {
        // The step comes before the base update, so while it runs this packet's own increment is
        // not yet on the node and the manager still counts the packet as waiting.
        mStep();
        return CountingPacket::UpdateNode();
    }
    std::function<void()> mStep;
};
} // namespace

TEST(ObjectManager, APacketQueuedDuringSyncMergesIntoItsNodesWaitingPacket)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    Ref<TestNode> first, waiting;
    // Starts at a value no count can have, so a step that never ran fails the check.
    int countDuringSync = -1;
    manager.ChangeNode(new DuringSyncPacket(first,
                                            [&]
                                            {
                                                // This packet and the waiting node's are taken but
                                                // not applied yet.
                                                countDuringSync = manager.ChangePacketCount();
                                                manager.ChangeNode(
                                                    Counting(waiting, ChangeFlag::SetNotDrawn, 5));
                                            }));
    // Queued after the packet with the step, so it is still waiting when the step runs. In the
    // opposite order it would already be applied and the new edit would need a packet of its own.
    manager.ChangeNode(Counting(waiting, ChangeFlag::ClearNotDrawn, 2));
    manager.SyncChanges();

    EXPECT_EQ(countDuringSync, 2);
    // One packet for the node, applied once, carrying both edits.
    EXPECT_EQ(waiting->mUpdates, 1);
    // 2 from the edit queued before the sync and 5 from the one queued during it.
    EXPECT_EQ(waiting->mApplied, 7);
    // The waiting packet said ClearNotDrawn and the later edit SetNotDrawn; in a merge the later
    // request wins.
    EXPECT_TRUE(waiting->Test(ItemFlag::NotDrawn));
    EXPECT_EQ(manager.ChangePacketCount(), 0);
}

// Being applied is a state of one packet, not of its node. An edit made at that moment still
// merges into the node's waiting packet of another class, but an edit of the class being applied
// needs a new packet.
TEST(ObjectManager, WhileOnePacketOfANodeIsAppliedItsPacketOfAnotherClassStillTakesEdits)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    Ref<TestNode> node;
    ChangePacket* plain = new ChangePacket(node);
    plain->ChangeType(ChangeFlag::SetNotDrawn);
    manager.ChangeNode(new DuringSyncPacket(node,
                                            [&]
                                            {
                                                // The plain packet waits behind this one.
                                                ChangePacket* later = new ChangePacket(node);
                                                later->ChangeType(ChangeFlag::SetHostBit2);
                                                manager.ChangeNode(later);
                                                // This packet's own class: it is being applied,
                                                // so the edit waits for the next call.
                                                manager.ChangeNode(new DuringSyncPacket(node, [] {}));
                                                // The three are the packet being applied, the plain
                                                // one with the later edit merged in, and the new
                                                // packet of this class.
                                                EXPECT_EQ(manager.ChangePacketCount(), 3);
                                            }));
    manager.ChangeNode(plain);
    manager.SyncChanges();
    // Both flags after one sync show that the edit made during the sync travelled with the plain
    // packet.
    EXPECT_TRUE(node->TestAll(ItemFlag::NotDrawn | ItemFlag::HostBit2));
    // The second packet of the applied class has not run yet; it brings the count to 2 in the next
    // call.
    EXPECT_EQ(node->mApplied, 1);
    EXPECT_EQ(manager.ChangePacketCount(), 1);
    manager.SyncChanges();
    EXPECT_EQ(node->mApplied, 2);
    EXPECT_EQ(manager.ChangePacketCount(), 0);
}

TEST(ObjectManager, SyncAppliesWhatWasQueuedWhenCalledAndReturns)
{
    // Every applied packet queues a new one for another node, as producers
    // that keep queuing would: each call applies one generation and returns.
    constexpr int kGenerations = 50;
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    std::vector<Ref<TestNode>> nodes(4);
    // The function refers to itself through the captured reference, so it has to outlive the syncs
    // that run the steps.
    std::function<void(int)> queue = [&](int generation)
    {
        // The limit ends the chain. A sync that kept draining the queue would return with 50
        // updates and fail the check below, instead of never returning.
        if (generation < kGenerations)
            manager.ChangeNode(new DuringSyncPacket(nodes[generation % nodes.size()],
                                                    [&, generation] { queue(generation + 1); }));
    };
    // Queues generation 0 for node 0. The first sync applies it, and its step queues generation 1
    // for node 1, which waits for the second sync.
    queue(0);
    for (int call = 1; call <= 3; ++call)
    {
        manager.SyncChanges();
        int applied = 0;
        for (auto& n : nodes)
            applied += n->mUpdates;
        // One generation per call: after call 3, generations 0 to 2 are applied and generation 3
        // waits.
        EXPECT_EQ(applied, call);
        EXPECT_EQ(manager.ChangePacketCount(), 1);
    }

    // An edit of a node whose packet was applied in this call is a new
    // packet, applied by the next call.
    Ref<TestNode> node;
    // Generation 3 is still waiting as well, so the next sync applies two packets and each of them
    // queues a successor.
    manager.ChangeNode(new DuringSyncPacket(node, [&] { manager.ChangeNode(Counting(node, 0, 3)); }));
    manager.SyncChanges();
    EXPECT_EQ(node->mUpdates, 1);
    EXPECT_EQ(manager.ChangePacketCount(), 2); // the new one and the next generation
    manager.SyncChanges();
    EXPECT_EQ(node->mUpdates, 2);
    // 1 from the packet with the step and 3 from the edit it queued.
    EXPECT_EQ(node->mApplied, 4);
}

TEST(ObjectManager, SyncOrderIsRemoveAboutToChangeUpdateAddChanged)
{
    Ref<RecordingWorld> world;
    world->SupportsNotification(true);
    StandardObjectManager manager(world);
    Ref<TestNode> staying, leaving, arriving;
    manager.AddNode(staying);
    manager.AddNode(leaving);
    manager.SyncChanges();
    // The first sync has already recorded events for the two adds; the comparison starts behind
    // them.
    size_t before = world->Events().size();

    manager.RemoveNode(leaving);
    manager.ChangeNode(Counting(staying, ChangeFlag::NewMatrix));
    manager.AddNode(arriving);
    manager.SyncChanges();

    std::vector<RecordingWorld::Event> events = world->Events();
    std::vector<std::pair<char, ARenderNode*>> seen;
    for (size_t i = before; i < events.size(); ++i)
        seen.push_back({events[i].kind, events[i].node});
    // The remove comes first and the add last. The changed node has its 'a' and 'c' events between
    // them, so the world hears that the change is complete before the new node arrives.
    std::vector<std::pair<char, ARenderNode*>> expected = {
        {'-', leaving.get()}, {'a', staying.get()}, {'c', staying.get()}, {'+', arriving.get()}};
    EXPECT_EQ(seen, expected);
    // The notifier a node gets when it enters a notifying world is taken off again when it leaves.
    EXPECT_EQ(NotifierCount(leaving), 0);
    EXPECT_EQ(NotifierCount(arriving), 1);
}

TEST(ObjectManager, AddThenRemoveBeforeSyncCancels)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    Ref<TestNode> node;
    manager.AddNode(node);
    manager.RemoveNode(node);
    // The remove merges into the waiting add and cancels it, but the packet itself stays queued.
    EXPECT_EQ(manager.ChangePacketCount(), 1);
    manager.SyncChanges();
    EXPECT_FALSE(world->Holds(node));
    // The cancelled packet is still applied, as a change with no flags.
    std::vector<RecordingWorld::Event> events = world->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 'a');
    EXPECT_EQ(events[0].flags, 0u);
    EXPECT_EQ(events[1].kind, 'c');
}

TEST(ObjectManager, ReplaceModeQueuesRemoveAndAddSeparately)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    Ref<TestNode> node;
    manager.AddNode(node);
    manager.SyncChanges();

    // Remove together with DrawOrderInsert announces that the node will be added again. From then
    // until the next sync the manager does not merge an add into the waiting remove, which would
    // otherwise cancel both.
    ChangePacket* remove = static_cast<ChangePacket*>(node->NewChangePacket());
    remove->ChangeType(ChangeFlag::Remove | ChangeFlag::DrawOrderInsert);
    manager.ChangeNode(remove);
    EXPECT_TRUE(manager.ReplaceMode());
    manager.AddNode(node);
    EXPECT_EQ(manager.ChangePacketCount(), 2);
    manager.SyncChanges();
    EXPECT_FALSE(manager.ReplaceMode());
    EXPECT_TRUE(world->Holds(node));
    std::vector<RecordingWorld::Event> events = world->Events();
    // The first add and the later pair make at least three events; the check also guards the index
    // size() - 2 below.
    ASSERT_GE(events.size(), 3u);
    // The remove must reach the world before the add, or the node would end up outside it.
    EXPECT_EQ(events[events.size() - 2].kind, '-');
    EXPECT_EQ(events.back().kind, '+');
}

TEST(ObjectManager, CallbacksRunOncePerNonEmptySync)
{
    static int calls;
    // The counter is static because the callback captures nothing, and it is reset here because a
    // static keeps its value when the test is repeated in one process.
    calls = 0;
    auto callback = [](Objects::IBaseInterface*) { ++calls; };
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    manager.RegisterChangedCallback(callback, nullptr);
    // Registering the same pair again has no effect: the sync below calls it once, and a second
    // unregister finds nothing.
    manager.RegisterChangedCallback(callback, nullptr);
    // A null callback must do no harm when a later sync runs the callbacks.
    manager.RegisterChangedCallback(nullptr, nullptr);
    manager.SyncChanges();
    EXPECT_EQ(calls, 0);
    Ref<TestNode> a, b;
    manager.AddNode(a);
    manager.AddNode(b);
    manager.SyncChanges();
    // Two packets in one sync still make one call.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(manager.UnregisterChangedCallback(callback, nullptr));
    EXPECT_FALSE(manager.UnregisterChangedCallback(callback, nullptr));
}

TEST(ObjectManager, GroupsReachANonNotifyingWorldOnlyThroughTheirChildren)
{
    Ref<RecordingWorld> world; // notification off
    StandardObjectManager manager(world);
    Ref<GroupNode> group;
    Ref<TestNode> leaf;
    manager.AddNode(group);
    manager.AddNode(leaf);
    manager.SyncChanges();
    size_t before = world->Events().size();
    ChangePacket* packet = static_cast<ChangePacket*>(group->NewChangePacket());
    packet->ChangeType(ChangeFlag::SetNotDrawn);
    manager.ChangeNode(packet);
    manager.ChangeNode(Counting(leaf, ChangeFlag::SetNotDrawn));
    manager.SyncChanges();
    std::vector<RecordingWorld::Event> events = world->Events();
    // Both packets were applied, but just the leaf's gave events, its 'a' and 'c'. The group still
    // takes its flag, as the last check shows.
    ASSERT_EQ(events.size() - before, 2u);
    EXPECT_EQ(events[before].node, static_cast<ARenderNode*>(leaf.get()));
    EXPECT_TRUE(group->Test(ItemFlag::NotDrawn));
}

TEST(ObjectManager, AppliesPacketsToSingleNodeAndListWorlds)
{
    Ref<SingleNodeWorld> single;
    single->SupportsNotification(true);
    StandardObjectManager manager(single);
    Ref<TestNode> first, second;
    manager.AddNode(first);
    manager.SyncChanges();
    EXPECT_EQ(single->Node(), static_cast<ARenderNode*>(first.get()));
    unsigned int revision = single->WorldBoxInvalidateCount();
    manager.ChangeNode(Counting(first, ChangeFlag::NewMatrix));
    manager.SyncChanges();
    // A change that affects the box counts as a revision of the world.
    EXPECT_EQ(single->WorldBoxInvalidateCount(), revision + 1);
    EXPECT_EQ(first->mApplied, 1);

    // Nodes of a list world are updated; the view itself never changes.
    ARenderNode* list[] = {first.get(), second.get()};
    ListWorld view(list, 0, 2);
    StandardObjectManager listManager(&view);
    listManager.ChangeNode(Counting(second, ChangeFlag::SetNotDrawn, 4));
    // The node is already in the list. The add must not lengthen the view, and it must not disturb
    // the 4 increments queued before it.
    listManager.AddNode(second);
    listManager.SyncChanges();
    EXPECT_EQ(second->mApplied, 4);
    EXPECT_TRUE(second->Test(ItemFlag::NotDrawn));
    EXPECT_EQ(view.Count(), 2);
}

TEST(ObjectManager, RefusesPacketsWithoutANodeAndNestedSyncs)
{
    Ref<RecordingWorld> world;
    StandardObjectManager manager(world);
    // A packet without a node has nothing to be applied to, so it is not queued.
    manager.ChangeNode(new ChangePacket(nullptr));
    EXPECT_EQ(manager.ChangePacketCount(), 0);

    // A packet whose update asks for another sync does not disturb the running one.
    struct NestedPacket : CountingPacket
    {
        NestedPacket(TestNode* node, StandardObjectManager& m) : CountingPacket(node), manager(m) {}
        bool UpdateNode() override
        {
            // Runs in the middle of the outer sync. The nested call has to return without applying
            // anything, since the outer one is still working through its packets.
            manager.SyncChanges();
            return CountingPacket::UpdateNode();
        }
        StandardObjectManager& manager;
    };
    Ref<TestNode> a, b;
    // Queued ahead of b, so b's packet is still waiting when the nested sync is requested. An
    // increment of 1 on each node shows that neither packet was lost or applied twice.
    manager.ChangeNode(new NestedPacket(a, manager));
    manager.ChangeNode(Counting(b, ChangeFlag::SetNotDrawn));
    manager.SyncChanges();
    EXPECT_EQ(a->mApplied, 1);
    EXPECT_EQ(b->mApplied, 1);
    EXPECT_EQ(manager.ChangePacketCount(), 0);
}

TEST(ObjectManager, PacketsAHostStillHoldsStayIntactWhileFreedOnesAreReused)
{
    // Standard packets come from a pool and go back to it when the manager
    // drops the last reference. Packets made on several threads are synced
    // while they arrive; the host holds some of them across the syncs, and
    // their blocks must not be handed out again while it does.
    constexpr int kNodes = 32;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    Ref<RecordingWorld> world;
    world->SupportsNotification(true);
    StandardObjectManager manager(world);
    std::vector<Ref<TestNode>> nodes(kNodes);
    for (auto& n : nodes)
        manager.AddNode(n);
    manager.SyncChanges();

    struct Held
    {
        ChangePacket* packet;
        TestNode* node;
    };
    std::vector<std::vector<Held>> held(kThreads);
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    TestNode* node = nodes[(i * 5 + t) % kNodes];
                    ChangePacket* packet = new ChangePacket(node);
                    ASSERT_NE(packet, nullptr);
                    packet->ChangeType((i & 1) ? ChangeFlag::SetNotDrawn : ChangeFlag::ClearNotDrawn);
                    // The reference has to be taken before ChangeNode, because afterwards the host
                    // thread may apply and drop the packet at any moment. One in 50 is held: 60
                    // per thread, 240 in all.
                    if (i % 50 == 0)
                    {
                        packet->AddRef();
                        // Each thread appends to its own list and the outer vector was sized
                        // beforehand, so no lock is needed.
                        held[t].push_back({packet, node});
                    }
                    manager.ChangeNode(packet);
                }
            });
    std::thread host(
        [&]
        {
            while (!done.load())
                manager.SyncChanges();
        });
    for (auto& p : producers)
        p.join();
    done = true;
    host.join();
    manager.SyncChanges();
    EXPECT_EQ(manager.ChangePacketCount(), 0);

    // New packets take the freed blocks, never a held one.
    std::set<ChangePacket*> heldPackets;
    for (auto& list : held)
        for (const Held& h : list)
            heldPackets.insert(h.packet);
    std::vector<ChangePacket*> fresh;
    // As many packets as the producers made, 12000, and all kept alive at once, so a block wrongly
    // returned to the pool would very likely come up here.
    for (int i = 0; i < kThreads * kPerThread; ++i)
    {
        ChangePacket* packet = new ChangePacket(nodes[i % kNodes]);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(heldPackets.count(packet), 0u);
        packet->AddRef();
        // No producer uses this flag, so it marks the new packets: if it turned up in a held
        // packet, the two would share a block.
        packet->ChangeType(ChangeFlag::SetHostBit2);
        fresh.push_back(packet);
    }
    for (auto& list : held)
        for (const Held& h : list)
        {
            // The manager has dropped its references, so just the one taken by the producer is
            // left, and it is given back below.
            EXPECT_EQ(h.packet->RefCount(), 1);
            EXPECT_EQ(h.packet->Node(), h.node);
            EXPECT_EQ(h.packet->ChangeType() & ChangeFlag::SetHostBit2, 0u);
            h.packet->ReleaseRef();
        }
    for (ChangePacket* packet : fresh)
    {
        // The flags must still be exactly those set above, now that the held packets have been
        // released too.
        EXPECT_EQ(packet->ChangeType(), ChangeFlag::SetHostBit2);
        packet->ReleaseRef();
    }
    for (auto& n : nodes)
        EXPECT_FALSE(n->Test(ItemFlag::InTransition | ItemFlag::GroupChanging));
}
