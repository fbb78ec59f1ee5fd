/*
 * Keeps entries in creation order in an array of pointers, searched from the front; entries and
 * array are carved from the store's memory, so none is freed singly.
 */
#include "platform/data/Table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quorvan::platform::data::metadata
{

IPrimitive* ITable::find(std::u16string_view key) const
{
    for (uint32_t i = 0; i < mCount; ++i)
    {
        const auto& name = mEntries[i]->name();
        if (name.size() == key.size() &&
            std::memcmp(name.data(), key.data(), key.size() * sizeof(char16_t)) == 0)
            return mEntries[i];
    }
    return nullptr;
}

IPrimitive* ITable::create(std::u16string_view key, int type)
{
    // An entry found keeps its own type code; the one passed is ignored.
    if (IPrimitive* found = find(key))
        return found;
    return mMemory ? append(mMemory->name(key), type) : nullptr;
}

IPrimitive* ITable::append(const core::storage::datastore::PooledName* name, int type)
{
    void* room = name && mMemory ? mMemory->allocate(sizeof(IPrimitive)) : nullptr;
    if (!room)
        return nullptr;
    if (mCount == mCapacity)
    {
        // The ninth entry moves the pointers to an array of 16; the entries themselves stay put,
        // so pointers handed out earlier remain valid.
        const uint32_t capacity = mCapacity ? mCapacity * 2 : 8;
        auto* grown = static_cast<IPrimitive**>(mMemory->allocate(sizeof(IPrimitive*) * capacity));
        if (!grown)
            return nullptr;
        std::copy(mEntries, mEntries + mCount, grown);
        mEntries = grown;
        mCapacity = capacity;
    }
    IPrimitive* made = new (room) IPrimitive(name, type, mMemory);
    mEntries[mCount++] = made;
    return made;
}

} // namespace quorvan::platform::data::metadata
