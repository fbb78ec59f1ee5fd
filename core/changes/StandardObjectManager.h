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
    void ApplyPacket(IChangePacket* packet);
    bool GrowCallbacks();

    // Producers queue under a shared lock; SyncChanges takes the queue over
    // under the exclusive lock, leaving an empty one in its place, and applies
    // what it took. The index is shared by both: a packet that arrives while
    // its node's packet waits among the taken ones still merges into it, and
    // each packet leaves the index just before it is applied, so that no
    // merge reaches a packet being applied.
    ListOfChangePacket* mPacketQueue;
    ChangeListHashTable* mPacketIndex;
    ListOfChangePacket* mTakenQueue;
    // Taken packets not applied yet.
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
    Objects::AutoPtr<Objects::IWorld> mWorld;
};
} // namespace Graphics
} // namespace Vyx
