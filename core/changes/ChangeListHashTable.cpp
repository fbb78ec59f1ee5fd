#include "core/changes/ChangeListHashTable.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
// ---------------------------------------------------------------------------
// PendingPackets

PendingPackets::PendingPackets(const PendingPackets& other) : mFirst(other.mFirst.Get())
{
    if (other.mMore)
        mMore = new (std::nothrow)
            Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>(*other.mMore);
}

PendingPackets& PendingPackets::operator=(const PendingPackets& other)
{
    if (this == &other)
        return *this;
    mFirst = other.mFirst.Get();
    delete mMore;
    mMore = other.mMore ? new (std::nothrow)
                              Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>(
                                  *other.mMore)
                        : nullptr;
    return *this;
}

void PendingPackets::Set(int i, IChangePacket* packet)
{
    if (i == 0)
        mFirst = packet;
    else
        mMore->SetAt(i - 1, packet);
}

bool PendingPackets::Add(IChangePacket* packet)
{
    if (!mFirst.Get())
    {
        mFirst = packet;
        return true;
    }
    if (!mMore)
        mMore = new (std::nothrow)
            Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>();
    return mMore && mMore->Add(packet);
}

// ---------------------------------------------------------------------------
// ChangeListHashTable

ChangeListHashTable::Shard::~Shard()
{
    delete[] slots;
}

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
        grown[at].value = slots[i].value;
    }
    delete[] slots;
    slots = grown;
    capacity = grownCapacity;
    return true;
}

PendingPackets* ChangeListHashTable::Shard::FindOrInsert(ARenderNode* node, bool& inserted)
{
    inserted = false;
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
    if ((count + 1) * 2 > capacity && !Grow())
        return nullptr;
    size_t at = NodePointerHash::hash(node) & (capacity - 1);
    while (slots[at].key)
        at = (at + 1) & (capacity - 1);
    slots[at].key = node;
    ++count;
    inserted = true;
    return &slots[at].value;
}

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
}

void ChangeListHashTable::Shard::CopyFrom(const Shard& other)
{
    Clear();
    for (size_t i = 0; i < other.capacity; ++i)
    {
        if (!other.slots[i].key)
            continue;
        bool inserted = false;
        if (PendingPackets* entry = FindOrInsert(other.slots[i].key, inserted))
            *entry = other.slots[i].value;
    }
}

ChangeListHashTable::ChangeListHashTable(const ChangeListHashTable& other)
{
    for (int i = 0; i < kShards; ++i)
        mShards[i].CopyFrom(other.mShards[i]);
}

ChangeListHashTable& ChangeListHashTable::operator=(const ChangeListHashTable& other)
{
    if (this != &other)
        for (int i = 0; i < kShards; ++i)
            mShards[i].CopyFrom(other.mShards[i]);
    return *this;
}

ChangeListHashTable::~ChangeListHashTable()
{
    Clear();
}

bool ChangeListHashTable::Erase(ARenderNode* node)
{
    Shard& shard = mShards[ShardOf(node)];
    tbb::spin_mutex::scoped_lock lock(shard.mutex);
    if (!shard.capacity)
        return false;
    size_t mask = shard.capacity - 1;
    size_t at = NodePointerHash::hash(node) & mask;
    while (shard.slots[at].key && shard.slots[at].key != node)
        at = (at + 1) & mask;
    if (!shard.slots[at].key)
        return false;
    shard.slots[at].key = nullptr;
    shard.slots[at].value = PendingPackets();
    --shard.count;
    // Close the gap so that later probes still find their entries.
    for (size_t next = (at + 1) & mask; shard.slots[next].key; next = (next + 1) & mask)
    {
        Slot moved;
        moved.key = shard.slots[next].key;
        moved.value = shard.slots[next].value;
        shard.slots[next].key = nullptr;
        shard.slots[next].value = PendingPackets();
        size_t home = NodePointerHash::hash(moved.key) & mask;
        while (shard.slots[home].key)
            home = (home + 1) & mask;
        shard.slots[home].key = moved.key;
        shard.slots[home].value = moved.value;
    }
    return true;
}

void ChangeListHashTable::Clear()
{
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
