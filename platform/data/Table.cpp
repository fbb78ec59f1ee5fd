#include "platform/data/Table.h"

#include <new>

namespace quorvan::platform::data::metadata
{

IPrimitive* ITable::find(std::u16string_view key) const
{
    for (IPrimitive* e : mEntries)
        if (std::u16string_view(e->name()) == key)
            return e;
    return nullptr;
}

IPrimitive* ITable::create(std::u16string_view key, int type)
{
    if (IPrimitive* found = find(key))
        return found;
    if (!mMemory)
        return nullptr;
    const core::storage::datastore::PooledName* name = mMemory->name(key);
    void* room = name ? mMemory->allocate(sizeof(IPrimitive)) : nullptr;
    if (!room)
        return nullptr;
    IPrimitive* made = new (room) IPrimitive(name, type, mMemory);
    try
    {
        mEntries.push_back(made);
    }
    catch (...)
    {
        // Out of memory: no entry (its record stays carved until the store goes).
        return nullptr;
    }
    return made;
}

} // namespace quorvan::platform::data::metadata
