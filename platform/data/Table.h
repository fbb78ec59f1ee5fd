#pragma once

#include <string_view>

#include "platform/data/Primitive.h"

namespace quorvan::platform::data::metadata
{

// Typed entries by key, kept in the order they were made. A container's
// properties and its table properties are both held this way; the entries
// are carved from the store's memory.
class ITable
{
public:
    ITable(core::string::WideString name, core::storage::datastore::StoreMemory* memory)
        : mName(std::move(name)), mMemory(memory)
    {
    }
    ITable(const ITable&) = delete;
    ITable& operator=(const ITable&) = delete;

    const core::string::WideString& name() const { return mName; }
    IPrimitive* find(std::u16string_view key) const;
    // The entry of that key, made with the type code when missing; null when
    // out of memory.
    IPrimitive* create(std::u16string_view key, int type);
    // A new entry of a name the store's memory pooled, not looked for
    // first: the reader of a text checked already, whose check refused a
    // key given twice. Null when out of memory.
    IPrimitive* append(const core::storage::datastore::PooledName* name, int type);
    // The memory the entries are carved from (null once released).
    core::storage::datastore::StoreMemory* memory() const { return mMemory; }
    size_t count() const { return mCount; }
    IPrimitive* entry(size_t index) const { return index < mCount ? mEntries[index] : nullptr; }

    static ITable* to(ITable* t) { return t; }

    // Lets every entry go; no entry can be made afterwards.
    void release()
    {
        mEntries = nullptr;
        mCount = mCapacity = 0;
        mMemory = nullptr;
    }

private:
    core::string::WideString mName;
    core::storage::datastore::StoreMemory* mMemory;
    // Records and the array of them live in the store's memory and need no
    // destruction; a full array is followed by one twice its size.
    IPrimitive** mEntries = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

} // namespace quorvan::platform::data::metadata
