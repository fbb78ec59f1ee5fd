#pragma once

#include "core/changes/IChangePacket.h"
#include "foundation/Export.h"

#include <tbb/concurrent_vector.h>
#include <tbb/spin_mutex.h>

#include <atomic>
#include <utility>

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// The pending packets in the order they arrived; many threads append at once.
using ListOfChangePacket = tbb::concurrent_vector<Objects::AutoPtr<IChangePacket>>;

struct NodePointerHash
{
    // The node's address, mixed so that aligned addresses spread over the buckets.
    static size_t hash(ARenderNode* node)
    {
        size_t h = reinterpret_cast<size_t>(node);
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    static bool equal(ARenderNode* a, ARenderNode* b) { return a == b; }
};

// The pending packets of one node, at most one per packet class. It is only
// touched under the index's write accessor, so it needs no locking of its own;
// the common case of one packet needs no allocation.
class VYX_GRAPHICS_API PendingPackets
{
public:
    PendingPackets() = default;
    PendingPackets(const PendingPackets& other);
    PendingPackets& operator=(const PendingPackets& other);
    PendingPackets(PendingPackets&& other) noexcept : mFirst(std::move(other.mFirst)), mMore(other.mMore)
    {
        other.mMore = nullptr;
    }
    PendingPackets& operator=(PendingPackets&& other) noexcept;
    ~PendingPackets() { delete mMore; }

    int Count() const { return (mFirst.Get() ? 1 : 0) + (mMore ? mMore->Count() : 0); }
    IChangePacket* At(int i) const { return i == 0 ? mFirst.Get() : (*mMore)[i - 1]; }
    void Set(int i, IChangePacket* packet);
    void Reset()
    {
        if (mFirst.Get())
            mFirst = nullptr;
        delete mMore;
        mMore = nullptr;
    }
    bool Add(IChangePacket* packet);
    // Drops the entry's reference on the packet; false when it does not hold it.
    bool Remove(IChangePacket* packet);

private:
    Objects::AutoPtr<IChangePacket> mFirst;
    Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>* mMore = nullptr;
};

// The object manager's per-node index of pending packets: a hash table split
// into shards, each guarded by its own spin lock, so that all work on one
// node's entry (merging included) is exclusive while other nodes proceed.
// Clearing keeps the storage for the next round of edits.
class VYX_GRAPHICS_API ChangeListHashTable
{
public:
    ChangeListHashTable() = default;
    ChangeListHashTable(const ChangeListHashTable& other);
    ChangeListHashTable& operator=(const ChangeListHashTable& other);
    ~ChangeListHashTable();

    // Calls fn(entry, inserted) with the node's entry, made when absent, while
    // holding the entry's shard exclusively. False when no entry can be made.
    template <class F> bool WithEntry(ARenderNode* node, F&& fn)
    {
        Shard& shard = mShards[ShardOf(node)];
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
        bool inserted = false;
        PendingPackets* entry = shard.FindOrInsert(node, inserted);
        if (!entry)
            return false;
        fn(*entry, inserted);
        return true;
    }
    bool Erase(ARenderNode* node);
    // Takes the packet out of the node's entry, and the entry out of the table
    // once it holds no packet. From then on nothing merges into the packet.
    // False when the entry does not hold it (a later packet replaced it).
    bool Detach(ARenderNode* node, IChangePacket* packet);
    // Asks for the memory where the node's entry would be, ahead of a Detach.
    // Takes no lock: it reads the shard's storage as last published.
    void Prefetch(ARenderNode* node) const
    {
        const Shard& shard = mShards[ShardOf(node)];
        const Slot* slots = shard.publishedSlots.load(std::memory_order_relaxed);
        if (slots)
            __builtin_prefetch(
                slots + (NodePointerHash::hash(node) & shard.publishedMask.load(std::memory_order_relaxed)));
    }
    // Drops every entry (their packets lose the index's references).
    void Clear();
    size_t Size() const;

private:
    static constexpr int kShards = 64;
    struct Slot
    {
        ARenderNode* key = nullptr;
        PendingPackets value;
    };
    struct Shard
    {
        tbb::spin_mutex mutex;
        Slot* slots = nullptr;
        size_t capacity = 0; // a power of two
        size_t count = 0;
        // Copies of slots and capacity - 1 for Prefetch, written with them.
        std::atomic<const Slot*> publishedSlots{nullptr};
        std::atomic<size_t> publishedMask{0};
        PendingPackets* FindOrInsert(ARenderNode* node, bool& inserted);
        Slot* Find(ARenderNode* node);
        // Empties the slot and closes the gap, so that later probes still
        // find their entries.
        void EraseAt(Slot* slot);
        bool Grow();
        void CopyFrom(const Shard& other);
        void Clear();
        ~Shard();
    };
    static size_t ShardOf(ARenderNode* node) { return (NodePointerHash::hash(node) >> 58) & (kShards - 1); }

    Shard mShards[kShards];
};
} // namespace Graphics
} // namespace Vyx
