#pragma once

#include "core/changes/IChangePacket.h"
#include "foundation/Export.h"
#include "platform/objects/Memory.h"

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

// One packet of a node's entry and its place in the queue it was put in.
struct PendingPacket
{
    IChangePacket* packet;
    size_t position;
};

// The pending packets of one node, at most one per packet class. It is only
// touched under the index's write accessor, so it needs no locking of its own;
// the common case of one packet needs no allocation. It holds no references:
// every packet it names is also in the manager's queue, which holds one.
class VYX_GRAPHICS_API PendingPackets
{
public:
    PendingPackets() = default;
    // Copying is whole or nothing: when memory runs out, an entry made as a
    // copy is empty and an assigned one keeps what it held, and CopyFailed
    // says so.
    PendingPackets(const PendingPackets& other);
    PendingPackets& operator=(const PendingPackets& other);
    bool CopyFailed() const { return mCopyFailed; }
    PendingPackets(PendingPackets&& other) noexcept : mFirst(other.mFirst), mMore(other.mMore)
    {
        other.mFirst = {nullptr, 0};
        other.mMore = nullptr;
    }
    PendingPackets& operator=(PendingPackets&& other) noexcept;
    ~PendingPackets() { delete mMore; }

    int Count() const { return (mFirst.packet ? 1 : 0) + (mMore ? mMore->Count() : 0); }
    IChangePacket* At(int i) const { return Entry(i).packet; }
    // The place of packet i in the queue it was put in.
    size_t PositionAt(int i) const { return Entry(i).position; }
    void Set(int i, IChangePacket* packet, size_t position);
    void Reset()
    {
        mFirst = {nullptr, 0};
        delete mMore;
        mMore = nullptr;
    }
    bool Add(IChangePacket* packet, size_t position);

private:
    const PendingPacket& Entry(int i) const { return i == 0 ? mFirst : mMore->Data()[i - 1]; }
    // False, with the entry unchanged, when memory runs out.
    bool CopyFrom(const PendingPackets& other);

    PendingPacket mFirst{nullptr, 0};
    Objects::_ArrayList<PendingPacket>* mMore = nullptr;
    bool mCopyFailed = false;
};

// The object manager's per-node index of pending packets: a hash table split
// into shards, each guarded by its own spin lock, so that all work on one
// node's entry (merging included) is exclusive while other nodes proceed.
// Clearing keeps the storage for the next round of edits. Like its entries,
// the table holds no references, and neither does a copy of it.
class VYX_GRAPHICS_API ChangeListHashTable
{
public:
    ChangeListHashTable() = default;
    // Copying is whole or nothing: when memory runs out part of the way, a
    // table made as a copy is empty and an assigned one keeps what it held,
    // and CopyFailed says so.
    ChangeListHashTable(const ChangeListHashTable& other);
    ChangeListHashTable& operator=(const ChangeListHashTable& other);
    ~ChangeListHashTable();
    bool CopyFailed() const { return mCopyFailed; }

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
    // Calls fn(entry) with the node's entry, when there is one, while holding
    // its shard exclusively. False when there is none.
    template <class F> bool WithExisting(ARenderNode* node, F&& fn)
    {
        Shard& shard = mShards[ShardOf(node)];
        if (!shard.occupied.load(std::memory_order_relaxed))
            return false;
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
        Slot* slot = shard.Find(node);
        if (!slot)
            return false;
        fn(slot->value);
        return true;
    }
    // Waits until no call holds the node's shard.
    void Synchronize(ARenderNode* node)
    {
        Shard& shard = mShards[ShardOf(node)];
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
    }
    bool Erase(ARenderNode* node);
    // Drops every entry.
    void Clear();
    size_t Size() const;

private:
    static constexpr int kShards = 64;
    // Slots come from the foundation allocator, as the library's objects do.
    struct Slot : Objects::HeapOperators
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
        // Whether count is above 0, readable without the lock.
        std::atomic<bool> occupied{false};
        PendingPackets* FindOrInsert(ARenderNode* node, bool& inserted);
        Slot* Find(ARenderNode* node);
        // Empties the slot and closes the gap, so that later probes still
        // find their entries.
        void EraseAt(Slot* slot);
        bool Grow();
        // False, with the shard unchanged, when memory runs out.
        bool CopyFrom(const Shard& other);
        void Swap(Shard& other) noexcept;
        void Clear();
        ~Shard();
    };
    static size_t ShardOf(ARenderNode* node) { return (NodePointerHash::hash(node) >> 58) & (kShards - 1); }

    // False, with the table unchanged, when memory runs out.
    bool CopyFrom(const ChangeListHashTable& other);

    Shard mShards[kShards];
    bool mCopyFailed = false;
};
} // namespace Graphics
} // namespace Vyx
