/*
 * Keeps pending change packets per render node in a hash table split into shards, each with its
 * own mutex and slot array. A node's shard is chosen first, then linear probing finds its slot; a
 * null key marks a free slot and ends a probe. Shard methods take no lock themselves: Erase and
 * Clear of the table take the shard's mutex around them. PendingPackets holds a node's first
 * packet in place and further ones in a list made when needed. Copies are built aside and put in
 * place only when complete, so running out of memory leaves the target's entries as they were.
 */
#include "core/changes/ChangeListHashTable.h"

#include <new>
#include <utility>

namespace Vyx
{
namespace Graphics
{
// ---------------------------------------------------------------------------
// PendingPackets

PendingPackets::PendingPackets(const PendingPackets& other)
{
    // A constructor has no result to return, so a failed copy is recorded in a flag for the owner
    // to check.
    if (!CopyFrom(other))
        mCopyFailed = true;
}

PendingPackets& PendingPackets::operator=(const PendingPackets& other)
{
    if (this != &other)
        mCopyFailed = !CopyFrom(other);
    return *this;
}

bool PendingPackets::CopyFrom(const PendingPackets& other)
{
    Objects::_ArrayList<PendingPacket>* more = nullptr;
    if (other.mMore)
    {
        more = new (std::nothrow) Objects::_ArrayList<PendingPacket>(*other.mMore);
        // A list that came out shorter than its source counts as a failed copy too.
        if (!more || more->Count() != other.mMore->Count())
        {
            delete more;
            return false;
        }
    }
    // The old list goes only now that nothing can fail any more.
    delete mMore;
    mMore = more;
    mFirst = other.mFirst;
    return true;
}

PendingPackets& PendingPackets::operator=(PendingPackets&& other) noexcept
{
    if (this == &other)
        return *this;
    delete mMore;
    mFirst = other.mFirst;
    mMore = other.mMore;
    // The source must end up empty: Grow and EraseAt move values out of slots and rely on nothing
    // staying behind.
    other.mFirst = {nullptr, 0};
    other.mMore = nullptr;
    return *this;
}

// Replaces an existing entry and never extends the list. Index 0 is the entry held in place, so
// index 3 is element 2 of the list.
void PendingPackets::Set(int i, IChangePacket* packet, size_t position)
{
    if (i == 0)
        mFirst = {packet, position};
    else
        mMore->Data()[i - 1] = {packet, position};
}

bool PendingPackets::Add(IChangePacket* packet, size_t position)
{
    // A null first packet means that nothing is held, so the packets added must not be null.
    if (!mFirst.packet)
    {
        mFirst = {packet, position};
        return true;
    }
    if (!mMore)
        mMore = new (std::nothrow) Objects::_ArrayList<PendingPacket>();
    return mMore && mMore->Add({packet, position});
}

// ---------------------------------------------------------------------------
// ChangeListHashTable

ChangeListHashTable::Shard::~Shard()
{
    delete[] slots;
}

// Doubles the slot array, from 64 at first, so the capacity stays a power of two and capacity - 1
// works as the probe mask. Entries are placed anew because their home slot depends on the
// capacity. On failure the old array is untouched.
bool ChangeListHashTable::Shard::Grow()
{
    size_t grownCapacity = capacity ? capacity * 2 : 64;
    Slot* grown = new (std::nothrow) Slot[grownCapacity];
    if (!grown)
        return false;
    for (size_t i = 0; i < capacity; ++i)
    {
        if (!slots[i].key)
            continue;
        size_t at = NodePointerHash::hash(slots[i].key) & (grownCapacity - 1);
        while (grown[at].key)
            at = (at + 1) & (grownCapacity - 1);
        grown[at].key = slots[i].key;
        grown[at].value = std::move(slots[i].value);
    }
    delete[] slots;
    slots = grown;
    capacity = grownCapacity;
    return true;
}

// Returns the node's packets, adding an empty entry if there is none, or null without memory. The
// pointer goes stale when a later insert grows the shard or an erase shifts its entries.
PendingPackets* ChangeListHashTable::Shard::FindOrInsert(ARenderNode* node, bool& inserted)
{
    inserted = false;
    // Looks for the node before any growth, so an existing entry is found even when memory has run
    // out.
    if (capacity)
    {
        size_t at = NodePointerHash::hash(node) & (capacity - 1);
        while (slots[at].key)
        {
            if (slots[at].key == node)
                return &slots[at].value;
            at = (at + 1) & (capacity - 1);
        }
    }
    // Keeps at least half of the slots free, so every probe meets a null key and ends. With 64
    // slots the 32nd entry still fits (64 > 64 is false); the 33rd grows the array to 128.
    if ((count + 1) * 2 > capacity && !Grow())
        return nullptr;
    // The home is computed again, since Grow may have changed the capacity.
    size_t at = NodePointerHash::hash(node) & (capacity - 1);
    while (slots[at].key)
        at = (at + 1) & (capacity - 1);
    slots[at].key = node;
    ++count;
    occupied.store(true, std::memory_order_relaxed);
    inserted = true;
    return &slots[at].value;
}

ChangeListHashTable::Slot* ChangeListHashTable::Shard::Find(ARenderNode* node)
{
    if (!capacity)
        return nullptr;
    const size_t mask = capacity - 1;
    for (size_t at = NodePointerHash::hash(node) & mask; slots[at].key; at = (at + 1) & mask)
        if (slots[at].key == node)
            return &slots[at];
    return nullptr;
}

// Frees the slot and closes the gap, because a null key in the middle of a run would hide the
// entries behind it from Find. For homes 5, 5, 6 in slots 5, 6, 7, erasing slot 5 moves the other
// two to 5 and 6 and frees 7.
void ChangeListHashTable::Shard::EraseAt(Slot* slot)
{
    const size_t mask = capacity - 1;
    size_t hole = static_cast<size_t>(slot - slots);
    slots[hole].key = nullptr;
    slots[hole].value.Reset();
    if (--count == 0)
        occupied.store(false, std::memory_order_relaxed);
    // Backward shift: an entry further along the run moves into the hole
    // unless its home lies cyclically after the hole, where a probe for it
    // starts past the hole anyway.
    for (size_t next = (hole + 1) & mask; slots[next].key; next = (next + 1) & mask)
    {
        const size_t home = NodePointerHash::hash(slots[next].key) & mask;
        // The second form serves a run that wraps past the end. With the hole at 63 and the entry
        // at 1, home 0 stays where it is, while home 63 moves into the hole.
        const bool homeAfterHole =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (homeAfterHole)
            continue;
        slots[hole].key = slots[next].key;
        slots[hole].value = std::move(slots[next].value);
        // The move has already emptied the value, so clearing the key is enough to free the slot.
        slots[next].key = nullptr;
        hole = next;
    }
}

// Empties the slots but keeps the array, so refilling the shard to the same size allocates
// nothing.
void ChangeListHashTable::Shard::Clear()
{
    if (!count)
        return;
    for (size_t i = 0; i < capacity; ++i)
    {
        if (!slots[i].key)
            continue;
        slots[i].key = nullptr;
        slots[i].value.Reset();
    }
    count = 0;
    occupied.store(false, std::memory_order_relaxed);
}

bool ChangeListHashTable::Shard::CopyFrom(const Shard& other)
{
    // Same capacity, so every entry keeps its slot and its probe run.
    Slot* copied = nullptr;
    if (other.capacity)
    {
        copied = new (std::nothrow) Slot[other.capacity];
        if (!copied)
            return false;
        for (size_t i = 0; i < other.capacity; ++i)
        {
            if (!other.slots[i].key)
                continue;
            copied[i].value = other.slots[i].value;
            // The assignment reports no failure by itself; an entry that lacks packets must fail
            // the whole shard.
            if (copied[i].value.CopyFailed())
            {
                delete[] copied;
                return false;
            }
            copied[i].key = other.slots[i].key;
        }
    }
    delete[] slots;
    slots = copied;
    capacity = other.capacity;
    count = other.count;
    occupied.store(count > 0, std::memory_order_relaxed);
    return true;
}

// Exchanges the contents but not the mutexes. The occupied flags are set from the swapped counts,
// as an atomic cannot be swapped like a plain value.
void ChangeListHashTable::Shard::Swap(Shard& other) noexcept
{
    std::swap(slots, other.slots);
    std::swap(capacity, other.capacity);
    std::swap(count, other.count);
    occupied.store(count > 0, std::memory_order_relaxed);
    other.occupied.store(other.count > 0, std::memory_order_relaxed);
}

bool ChangeListHashTable::CopyFrom(const ChangeListHashTable& other)
{
    // Every shard is copied aside first; the copies take the shards' places
    // only once all of them are whole.
    ChangeListHashTable copy;
    for (int i = 0; i < kShards; ++i)
        if (!copy.mShards[i].CopyFrom(other.mShards[i]))
            return false;
    // Swapping cannot fail, so the table never ends up half copied. The former contents are freed
    // with the local copy.
    for (int i = 0; i < kShards; ++i)
        mShards[i].Swap(copy.mShards[i]);
    return true;
}

ChangeListHashTable::ChangeListHashTable(const ChangeListHashTable& other)
{
    mCopyFailed = !CopyFrom(other);
}

ChangeListHashTable& ChangeListHashTable::operator=(const ChangeListHashTable& other)
{
    if (this != &other)
        mCopyFailed = !CopyFrom(other);
    return *this;
}

ChangeListHashTable::~ChangeListHashTable()
{
    Clear();
}

bool ChangeListHashTable::Erase(ARenderNode* node)
{
    Shard& shard = mShards[ShardOf(node)];
    // Only this node's shard is locked, so work on other shards goes on meanwhile.
    tbb::spin_mutex::scoped_lock lock(shard.mutex);
    Slot* slot = shard.Find(node);
    if (!slot)
        return false;
    shard.EraseAt(slot);
    return true;
}

void ChangeListHashTable::Clear()
{
    // Locks one shard at a time, so the table as a whole is not emptied in a single step.
    for (Shard& shard : mShards)
    {
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
        shard.Clear();
    }
}

size_t ChangeListHashTable::Size() const
{
    size_t total = 0;
    for (const Shard& shard : mShards)
        total += shard.count;
    return total;
}
} // namespace Graphics
} // namespace Vyx
