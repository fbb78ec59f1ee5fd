#include "serialization/drivers/ResourceTable.h"

#include <functional>

namespace Vyx
{
namespace Serialization
{

uint64_t ResourceTable::Hash(std::u16string_view key)
{
    return std::hash<std::u16string_view>()(key);
}

const ResourceTable::Entry* ResourceTable::Find(std::u16string_view key, uint64_t hash) const
{
    if (mSlots.empty())
        return nullptr;
    const size_t mask = mSlots.size() - 1;
    const uint64_t tag = hash & ~0xffffffffull;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask)
    {
        const uint64_t slot = mSlots[i];
        if (slot == 0)
            return nullptr;
        if ((slot & ~0xffffffffull) != tag)
            continue;
        const Entry& e = mEntries[(slot & 0xffffffffull) - 1];
        if (e.hash == hash && e.key == key)
            return &e;
    }
}

void ResourceTable::Grow()
{
    std::vector<uint64_t> slots(mSlots.empty() ? 1024 : mSlots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < mEntries.size(); ++n)
    {
        size_t i = size_t(mEntries[n].hash) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = SlotOf(n, mEntries[n].hash);
    }
    mSlots.swap(slots);
}

ResourceTable::Entry* ResourceTable::Add(std::u16string_view key, uint64_t hash)
{
    if (const Entry* found = Find(key, hash))
        return const_cast<Entry*>(found);
    // At most half the slots are taken.
    if ((mEntries.size() + 1) * 2 > mSlots.size())
        Grow();
    mEntries.push_back({hash, WideString(key), nullptr, {}, false});
    const size_t mask = mSlots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (mSlots[i] != 0)
        i = (i + 1) & mask;
    mSlots[i] = SlotOf(mEntries.size() - 1, hash);
    return &mEntries.back();
}

Objects::IBaseInterface* ResourceTable::Object(std::u16string_view key) const
{
    const Entry* e = Find(key, Hash(key));
    return e ? e->object : nullptr;
}

void ResourceTable::Object(std::u16string_view key, Objects::IBaseInterface* object)
{
    Entry* e = Add(key, Hash(key));
    if (!e->object)
        e->object = object;
}

void ResourceTable::ForgetObject(std::u16string_view key)
{
    if (const Entry* e = Find(key, Hash(key)))
        const_cast<Entry*>(e)->object = nullptr;
}

const WideString* ResourceTable::Path(std::u16string_view key) const
{
    const Entry* e = Find(key, Hash(key));
    return e && e->hasPath ? &e->path : nullptr;
}

void ResourceTable::Path(std::u16string_view key, const WideString& path)
{
    Entry* e = Add(key, Hash(key));
    if (!e->hasPath)
    {
        e->path = path;
        e->hasPath = true;
    }
}

void ResourceTable::clear()
{
    std::deque<Entry>().swap(mEntries);
    std::vector<uint64_t>().swap(mSlots);
}

} // namespace Serialization
} // namespace Vyx
