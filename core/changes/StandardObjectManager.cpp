/*
 * Queues packets from many producers and applies them in queue order on one syncing thread. There
 * are two pairs of queue and index: producers fill one, and SyncChanges swaps it with the emptied
 * other under the exclusive mSwapLock before working through it. The index finds a node's queued
 * packets, so a new edit of the same class merges into one that has not started. Applying a packet
 * then warns the world or the node's notifiers, updates the node and reports the change.
 */
#include "core/changes/StandardObjectManager.h"

#include "core/changes/ChangePacket.h"
#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/WorldBoxStamp.h"

#include <cstring>
#include <new>
#include <typeinfo>

namespace Vyx
{
namespace Graphics
{
namespace
{
bool IsGroup(ARenderNode* node)
{
    return node && node->GetInterface(BaseGroupNode::InterfaceID()) != nullptr;
}
} // namespace

StandardObjectManager::StandardObjectManager(Objects::IWorld* world)
    : mPacketQueue(new ListOfChangePacket()), mPacketIndex(new ChangeListHashTable()),
      mTakenQueue(new ListOfChangePacket()), mTakenIndex(new ChangeListHashTable()), mWorld(world)
{
}

// A copy takes over the callbacks, the replace mode and the world, but not the queued packets:
// those stay with the original manager, and the copy starts with empty queues.
StandardObjectManager::StandardObjectManager(const StandardObjectManager& other)
    : IObjectManager(), mPacketQueue(new ListOfChangePacket()), mPacketIndex(new ChangeListHashTable()),
      mTakenQueue(new ListOfChangePacket()), mTakenIndex(new ChangeListHashTable()),
      mReplaceMode(other.mReplaceMode.load()), mWorld(other.mWorld.Get())
{
    for (int i = 0; i < other.mCallbackCount; ++i)
        RegisterChangedCallback(other.mCallbacks[i].fn, other.mCallbacks[i].context);
}

StandardObjectManager& StandardObjectManager::operator=(const StandardObjectManager& other)
{
    // Without this test, self-assignment would set the callback count to 0 and lose every
    // registration.
    if (this == &other)
        return *this;
    mCallbackCount = 0;
    for (int i = 0; i < other.mCallbackCount; ++i)
        RegisterChangedCallback(other.mCallbacks[i].fn, other.mCallbacks[i].context);
    mReplaceMode.store(other.mReplaceMode.load());
    mWorld = other.mWorld.Get();
    return *this;
}

// Packets still queued are released without being applied.
StandardObjectManager::~StandardObjectManager()
{
    delete mPacketQueue;
    delete mPacketIndex;
    delete mTakenQueue;
    delete mTakenIndex;
    delete[] mCallbacks;
}

void StandardObjectManager::World(Objects::IWorld* world)
{
    // Packets read the world when they are applied, so those already waiting go to the new one.
    mWorld = world;
}

int StandardObjectManager::ChangePacketCount() const
{
    // The shared lock keeps the swap from falling between the two reads. With 10 packets taken, 3
    // of them applied and 2 queued since, the count is 2 + 7 = 9.
    tbb::spin_rw_mutex::scoped_lock lock(mSwapLock, false);
    const size_t size = mPacketQueue->size() + static_cast<size_t>(mTakenRemaining.load());
    return static_cast<int>(size);
}

void StandardObjectManager::AddNode(ARenderNode* node)
{
    if (!node)
        return;
    IChangePacket* packet = node->NewChangePacket();
    if (!packet)
        return;
    // Overwrites whatever bits the fresh packet came with.
    packet->ChangeType(ChangeFlag::Add);
    AddChangePacket(packet);
}

void StandardObjectManager::RemoveNode(ARenderNode* node)
{
    if (!node)
        return;
    IChangePacket* packet = node->NewChangePacket();
    if (!packet)
        return;
    packet->ChangeType(ChangeFlag::Remove);
    AddChangePacket(packet);
}

void StandardObjectManager::ChangeNode(IChangePacket* packet)
{
    if (packet)
        AddChangePacket(packet);
}

bool StandardObjectManager::Enqueue(IChangePacket* packet, size_t& position)
{
    try
    {
        auto at = mPacketQueue->push_back(Objects::AutoPtr<IChangePacket>(packet));
        // The place in the queue is kept with the index entry, so that a later merge can tell
        // whether SyncChanges has reached the packet.
        position = static_cast<size_t>(at - mPacketQueue->begin());
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // The edit is lost in this case; false keeps the caller from putting the packet in the
        // index.
        Devices::Sys::Warning(u"A change packet was not queued: out of memory.");
        return false;
    }
}

bool StandardObjectManager::MergeIntoWaiting(ARenderNode* node, IChangePacket* packet)
{
    bool merged = false;
    mTakenIndex->WithExisting(node,
                              [&](PendingPackets& taken)
                              {
                                  // Read while the node's shard is held. SyncChanges raises this
                                  // mark and then passes through the same shard before it applies
                                  // the packet, so a merge that saw the old mark finishes first.
                                  // With a mark of 3, position 2 is closed and position 3 still
                                  // takes edits.
                                  const size_t started = mTakenStarted.load();
                                  for (int i = 0; i < taken.Count(); ++i)
                                  {
                                      IChangePacket* waiting = taken.At(i);
                                      // The position must be tested before the type: a packet
                                      // below the mark may already be released, and its pointer
                                      // must not be read through.
                                      if (taken.PositionAt(i) < started ||
                                          typeid(*waiting) != typeid(*packet))
                                          continue;
                                      waiting->MergeChanges(*packet);
                                      merged = true;
                                      return;
                                  }
                              });
    return merged;
}

void StandardObjectManager::AddChangePacket(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    // Holds the packet for the whole call. If its edit is merged into another packet it is never
    // queued, and this reference is then dropped on return.
    Objects::AutoPtr<IChangePacket> hold(packet);
    if (!node)
    {
        Devices::Sys::Warning(u"A change packet without a node was not queued.");
        return;
    }
    unsigned int flags = packet->ChangeType();
    // Producers share this lock and run side by side; it only keeps SyncChanges from swapping the
    // queues and indexes while they are in use.
    tbb::spin_rw_mutex::scoped_lock shared(mSwapLock, false);
    if (flags & ChangeFlag::DrawOrderInsert)
        mReplaceMode.store(1);
    // In replace mode a packet with a trigger bit keeps its own place at the back of the queue
    // instead of being folded into an earlier one.
    const bool replace = mReplaceMode.load() && (flags & ChangeFlag::ReplaceModeTrigger);
    // A packet is queued before the index names it: the index holds no
    // reference and relies on the queue's. A packet the index cannot take is
    // still queued and applied; only later edits do not merge into it.
    size_t position = 0;
    const bool indexed =
        mPacketIndex->WithEntry(node,
                                [&](PendingPackets& packets, bool inserted)
                                {
                                    if (!inserted)
                                    {
                                        for (int i = 0; i < packets.Count(); ++i)
                                        {
                                            // The exact class must match: a packet of a derived
                                            // class may carry data that the other one's merge does
                                            // not know.
                                            IChangePacket* queued = packets.At(i);
                                            if (!queued || typeid(*queued) != typeid(*packet))
                                                continue;
                                            if (!replace)
                                                queued->MergeChanges(*packet);
                                            else if (Enqueue(packet, position))
                                                packets.Set(i, packet, position);
                                            return;
                                        }
                                    }
                                    // In replace mode a new packet of the class is queued behind a
                                    // taken one; otherwise it merges into it while it waits.
                                    if (!replace && MergeIntoWaiting(node, packet))
                                        return;
                                    if (Enqueue(packet, position))
                                        packets.Add(packet, position);
                                });
    // No entry could be made: the packet still merges into a waiting one, or
    // is queued on its own.
    if (!indexed && (replace || !MergeIntoWaiting(node, packet)))
        Enqueue(packet, position);
}

void StandardObjectManager::SyncChanges()
{
    bool expected = false;
    // A second caller, or a nested call from a callback, returns at once. So a return does not
    // promise that the queued edits have been applied.
    if (!mSyncing.compare_exchange_strong(expected, true))
        return;
    // Clears the flag on every way out, including the early return below and an exception;
    // otherwise no later sync could start.
    struct EndOfSync
    {
        std::atomic<bool>& flag;
        ~EndOfSync() { flag.store(false); }
    } end{mSyncing};
    {
        // Take what is queued now; packets queued from here on wait for the
        // next call, unless they merge into one taken here. So a call ends
        // even while producers keep queuing.
        tbb::spin_rw_mutex::scoped_lock exclusive(mSwapLock, true);
        // With nothing queued the callbacks are not called either.
        if (mPacketQueue->empty())
        {
            mReplaceMode.store(0);
            return;
        }
        // The taken pair was emptied at the end of the previous sync, so producers get an empty
        // queue and index.
        std::swap(mPacketQueue, mTakenQueue);
        std::swap(mPacketIndex, mTakenIndex);
        // Reset together with the swap, so that no producer can measure the new queue against the
        // old mark.
        mTakenStarted.store(0);
        mTakenRemaining.store(static_cast<int>(mTakenQueue->size()));
    }
    // Runs after the lock is released, because a callback may queue edits and that needs the
    // shared lock. Such edits merge into a packet taken above or wait for the next sync.
    CallChangedCallbacks();
    // The packets a few places ahead are asked for early, and the nodes of
    // packets asked for earlier still: each lies anywhere in memory.
    constexpr size_t kPacketLookahead = 16;
    constexpr size_t kNodeLookahead = 8;
    ListOfChangePacket& queue = *mTakenQueue;
    const size_t taken = queue.size();
    for (size_t i = 0; i < taken; ++i)
    {
        if (i + kPacketLookahead < taken)
            __builtin_prefetch(queue[i + kPacketLookahead].Get());
        if (i + kNodeLookahead < taken)
            if (IChangePacket* ahead = queue[i + kNodeLookahead].Get())
                __builtin_prefetch(ahead->Node());
        IChangePacket* packet = queue[i].Get();
        // From here on nothing merges into the packet; a merge begun before
        // ends while the node's shard is held here.
        // Producers read mTakenStarted only under the shard lock taken here,
        // so the lock orders the two and a plain store is enough; likewise
        // only this thread writes mTakenRemaining.
        mTakenStarted.store(i + 1, std::memory_order_relaxed);
        if (ARenderNode* node = packet ? packet->Node() : nullptr)
            mTakenIndex->Synchronize(node);
        ApplyPacket(packet);
        // Drops the queue's reference right after use. The index still names the packet, but its
        // position is now below mTakenStarted.
        queue[i] = nullptr;
        mTakenRemaining.store(static_cast<int>(taken - i - 1), std::memory_order_relaxed);
    }
    // Every taken position is below the mark by now, so a producer that still finds an entry here
    // merges nothing into it.
    mTakenIndex->Clear();
    mTakenQueue->clear();
    // The exclusive lock keeps a producer from queuing between the test and the reset. Packets
    // that came in during the sync keep replace mode on.
    tbb::spin_rw_mutex::scoped_lock exclusive(mSwapLock, true);
    if (mPacketQueue->empty())
        mReplaceMode.store(0);
}

void StandardObjectManager::ApplyPacket(IChangePacket* packet)
{
    ARenderNode* node = packet ? packet->Node() : nullptr;
    if (!node)
        return;
    // The packet holds the node for as long as it is applied.
    struct Applying
    {
        StandardObjectManager& manager;
        ~Applying() { manager.mApplying = manager.mListNode = nullptr; }
    } applying{*this};
    // Lets NotifiersOf remember this node's list for the length of the packet, so that the two
    // notification passes can share one lookup.
    mApplying = node;
    mListNode = nullptr;
    unsigned int flags = packet->ChangeType();
    // World boxes kept under parent matrices may rest on what this edit
    // changes.
    if (IChangePacket::AffectsWorldBox(flags))
        WorldBoxStamp::Bump();
    // True for a group whose packet carries no bit of NotChildrenMask; such a packet marks the
    // group GroupChanging instead of InTransition.
    bool groupChildren = (flags & ChangeFlag::NotChildrenMask) == 0 && IsGroup(node);
    node->SetFlags(groupChildren ? ItemFlag::GroupChanging : ItemFlag::InTransition, true);
    // Removal comes first and excludes the rest: UpdateNode is not called, so other edits in the
    // packet have no effect.
    if (flags & ChangeFlag::Remove)
    {
        RemoveFromWorld(node);
    }
    else
    {
        // Notifiers must hear of a change while the node still has its old state, hence before
        // UpdateNode. A node being added skips both notices, as the world learns of it through
        // Add.
        if (!(flags & ChangeFlag::Add))
            WorldAboutToChange(packet);
        if (groupChildren)
            node->SetFlags(ItemFlag::GroupChanging, false);
        packet->UpdateNode();
        if (groupChildren)
            node->SetFlags(ItemFlag::GroupChanging, true);
        if (flags & ChangeFlag::Add)
        {
            ChangePacket* standard =
                (flags & ChangeFlag::DrawOrderInsert) ? dynamic_cast<ChangePacket*>(packet) : nullptr;
            if (standard)
                AddToWorld(node, standard->DrawOrderNode(), (flags & ChangeFlag::DrawOrderPlacement) != 0);
            else
                AddToWorld(node);
        }
        else
        {
            WorldChanged(packet);
        }
    }
    node->SetFlags(ItemFlag::ApplyingPacket, false);
}

void StandardObjectManager::AddToWorld(ARenderNode* node, ARenderNode*, bool)
{
    if (Objects::IWorld* world = mWorld.Get())
        world->Add(node);
}

void StandardObjectManager::AddToWorld(ARenderNode* node)
{
    if (Objects::IWorld* world = mWorld.Get())
        world->Add(node);
}

void StandardObjectManager::RemoveFromWorld(ARenderNode* node)
{
    if (Objects::IWorld* world = mWorld.Get())
        world->Remove(node);
}

void StandardObjectManager::WorldAboutToChange(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    unsigned int flags = packet->ChangeType();
    Objects::IWorld* world = mWorld.Get();
    // A world that does not support notification is told directly, and groups are left out. With
    // no world at all, the notifiers are still walked.
    if (world && !world->SupportsNotification())
    {
        if (!IsGroup(node))
            world->NodeAboutToChange(node, flags);
        return;
    }
    NotifierList* list = NotifiersOf(node);
    if (!list)
        return;
    NotifierList::Iterator it(list); // the walk's end deletes completed notifiers
    while (it.MoveNext())
    {
        DependencyNotifier* notifier = it.Current();
        notifier->NodeAboutToChange(node, flags);
        if (notifier->SourceKind() == DependencyNotifier::eGroupNode && flags != 0)
        {
            BaseGroupNode* group = notifier->Group();
            // A group already marked GroupChanging is not told again.
            if (group && !group->Test(ItemFlag::GroupChanging))
                DependencyNotifier::GroupAboutToChange(group, flags);
        }
    }
}

void StandardObjectManager::WorldChanged(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    unsigned int flags = packet->ChangeType();
    Objects::IWorld* world = mWorld.Get();
    if (world && !world->SupportsNotification())
    {
        if (!IsGroup(node))
            world->NodeChanged(node, flags);
        return;
    }
    NotifierList* list = NotifiersOf(node);
    if (!list)
        return;
    NotifierList::Iterator it(list); // the walk's end deletes completed notifiers
    while (it.MoveNext())
    {
        DependencyNotifier* notifier = it.Current();
        // The group is fetched and held before NodeChanged, since that call may change who refers
        // to it and the group is still used afterwards.
        BaseGroupNode* group = notifier->Group();
        Objects::AutoPtr<ARenderNode> holdGroup(group);
        notifier->NodeChanged(node, flags);
        // The counterpart of the test in WorldAboutToChange: here only groups that are marked
        // GroupChanging are told.
        if (group && flags != 0 && group->Test(ItemFlag::GroupChanging))
            DependencyNotifier::GroupChanged(group, flags, false);
    }
}

NotifierList* StandardObjectManager::NotifiersOf(ARenderNode* node)
{
    // mList counts only while mListNode names a node; ApplyPacket clears that name before and
    // after each packet.
    if (node && node == mListNode)
        return mList;
    NotifierList* list = NotifierList::GetFromNode(node, false);
    // Only a list that was found is remembered. A node without one is looked up again, as
    // UpdateNode may lead to one being attached between the two passes.
    if (list && node == mApplying)
    {
        mListNode = node;
        mList = list;
    }
    return list;
}

bool StandardObjectManager::GrowCallbacks()
{
    // When the array is full, its capacity goes 0, 2, 6, 14 and so on; the added 2 gets it off
    // zero.
    int capacity = mCallbackCount * 2 + 2;
    Callback* grown = new (std::nothrow) Callback[capacity];
    // The old array is still in place here, so a failed growth loses no registration.
    if (!grown)
        return false;
    if (mCallbackCount > 0)
        std::memcpy(grown, mCallbacks, sizeof(Callback) * mCallbackCount);
    delete[] mCallbacks;
    mCallbacks = grown;
    mCallbackCapacity = capacity;
    return true;
}

void StandardObjectManager::RegisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context)
{
    if (!fn)
        return;
    // A pair already registered is ignored, so it is called once per sync; the same function with
    // another context counts as a new one.
    for (int i = 0; i < mCallbackCount; ++i)
        if (mCallbacks[i].fn == fn && mCallbacks[i].context == context)
            return;
    // If the array cannot grow, the callback is dropped without a message.
    if (mCallbackCount >= mCallbackCapacity && !GrowCallbacks())
        return;
    mCallbacks[mCallbackCount++] = {fn, context};
}

bool StandardObjectManager::UnregisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context)
{
    for (int i = 0; i < mCallbackCount; ++i)
    {
        if (mCallbacks[i].fn != fn || mCallbacks[i].context != context)
            continue;
        // Closes the gap and keeps the order of the rest: with 4 entries and i = 1, the 4 - 1 - 1
        // = 2 entries behind it move down one.
        std::memmove(mCallbacks + i, mCallbacks + i + 1, sizeof(Callback) * (mCallbackCount - i - 1));
        --mCallbackCount;
        return true;
    }
    return false;
}

void StandardObjectManager::CallChangedCallbacks()
{
    // Calls go in order of registration. The count is read on each pass, so a callback registered
    // by another callback is called in the same round.
    for (int i = 0; i < mCallbackCount; ++i)
        mCallbacks[i].fn(mCallbacks[i].context);
}
} // namespace Graphics
} // namespace Vyx
