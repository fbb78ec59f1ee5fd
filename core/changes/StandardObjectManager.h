#pragma once

#include "core/CoreTypes.h"
#include "core/changes/ChangeListHashTable.h"
#include "core/changes/IObjectManager.h"
#include "foundation/Export.h"

#include <tbb/spin_rw_mutex.h>

#include <atomic>

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class NotifierList;

// The object manager of one world.
class VYX_GRAPHICS_API StandardObjectManager : public IObjectManager
{
public:
    explicit StandardObjectManager(Objects::IWorld* world);
    // A copy keeps the callbacks, the mode and the world, and starts with its
    // own empty queue and index: two managers never share pending packets.
    StandardObjectManager(const StandardObjectManager& other);
    StandardObjectManager& operator=(const StandardObjectManager& other);
    ~StandardObjectManager() override;

    void World(Objects::IWorld* world) override;
    Objects::IWorld* World() const override { return mWorld.Get(); }
    int ChangePacketCount() const override;
    void SyncChanges() override;
    void AddNode(ARenderNode* node) override;
    void RemoveNode(ARenderNode* node) override;
    void ChangeNode(IChangePacket* packet) override;
    void RegisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context) override;
    bool UnregisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context) override;
    Bexlar::IBexlarObjectManager* IBexlarObjectManager() override { return nullptr; }

    bool ReplaceMode() const { return mReplaceMode.load() != 0; }

protected:
    virtual void AddToWorld(ARenderNode* node, ARenderNode* drawOrderNode, bool placement);
    virtual void AddToWorld(ARenderNode* node);
    virtual void RemoveFromWorld(ARenderNode* node);
    virtual void WorldAboutToChange(IChangePacket* packet);
    virtual void WorldChanged(IChangePacket* packet);
    void CallChangedCallbacks();

private:
    struct Callback
    {
        ChangedCallback fn;
        Objects::IBaseInterface* context;
    };

    void AddChangePacket(IChangePacket* packet);
    // Appends the packet to the queue, which takes a reference, and gives its
    // place; false when the queue cannot grow.
    bool Enqueue(IChangePacket* packet, size_t& position);
    // Folds the packet into a packet of its class that SyncChanges took but
    // has not reached yet; false when there is none.
    bool MergeIntoWaiting(ARenderNode* node, IChangePacket* packet);
    void ApplyPacket(IChangePacket* packet);
    // The node's notifier list. While a packet is applied, the list found for
    // the about-to-change walk serves the changed walk too: a node's list,
    // once made, stays the same object for as long as the node has it.
    NotifierList* NotifiersOf(ARenderNode* node);
    bool GrowCallbacks();

    // Producers queue and index under a shared lock; SyncChanges takes queue
    // and index over under the exclusive lock, leaving empty ones in their
    // place, and applies what it took. A packet that arrives while a taken
    // packet of its class waits for its turn merges into that one: a taken
    // packet is open to merging until the sync reaches it, which it marks by
    // raising mTakenStarted and then holding the index shard of the packet's
    // node for a moment, so that a merge begun before has ended.
    ListOfChangePacket* mPacketQueue;
    ChangeListHashTable* mPacketIndex;
    ListOfChangePacket* mTakenQueue;
    ChangeListHashTable* mTakenIndex;
    // Taken packets whose application has begun, and those not applied yet.
    std::atomic<size_t> mTakenStarted{0};
    std::atomic<int> mTakenRemaining{0};
    mutable tbb::spin_rw_mutex mSwapLock;
    Callback* mCallbacks = nullptr;
    int mCallbackCount = 0;
    int mCallbackCapacity = 0;
    std::atomic<unsigned char> mReplaceMode{0};
    // Set while SyncChanges applies packets: a second call, from another thread
    // or from inside an update, returns at once instead of taking over the
    // containers being walked.
    std::atomic<bool> mSyncing{false};
    // The node whose packet is being applied, and its notifier list once
    // found (mListNode is that node then, else null).
    ARenderNode* mApplying = nullptr;
    ARenderNode* mListNode = nullptr;
    NotifierList* mList = nullptr;
    Objects::AutoPtr<Objects::IWorld> mWorld;
};
} // namespace Graphics
} // namespace Vyx
