#pragma once

#include <string_view>
#include <vector>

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
    size_t count() const { return mEntries.size(); }
    IPrimitive* entry(size_t index) const { return index < mEntries.size() ? mEntries[index] : nullptr; }

    static ITable* to(ITable* t) { return t; }

private:
    core::string::WideString mName;
    core::storage::datastore::StoreMemory* mMemory;
    // Records live in the store's memory and need no destruction.
    std::vector<IPrimitive*> mEntries;
};

} // namespace quorvan::platform::data::metadata
