#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{

// The driver's caches in one table: by key (a resource id or a record's
// path), the object loaded or saved under it and the path of the record
// written for it. Open addressing over entries that never move, so that a
// path found stays where it is while the table grows.
class ResourceTable
{
public:
    Objects::IBaseInterface* Object(std::u16string_view key) const;
    // The first object stored under a key stays the one found.
    void Object(std::u16string_view key, Objects::IBaseInterface* object);
    void ForgetObject(std::u16string_view key);
    const WideString* Path(std::u16string_view key) const;
    // The first path stored under a key stays the one found.
    void Path(std::u16string_view key, const WideString& path);
    void clear();

private:
    struct Entry
    {
        uint64_t hash;
        WideString key;
        Objects::IBaseInterface* object = nullptr;
        WideString path;
        bool hasPath = false;
    };
    static uint64_t Hash(std::u16string_view key);
    const Entry* Find(std::u16string_view key, uint64_t hash) const;
    Entry* Add(std::u16string_view key, uint64_t hash);
    void Grow();

    // A slot: the entry's index + 1 in the low half (0 for an empty slot),
    // the high half of its hash in the high half, so that a probe reads an
    // entry only when the hashes agree.
    static uint64_t SlotOf(size_t index, uint64_t hash) { return (hash & ~0xffffffffull) | (index + 1); }

    std::deque<Entry> mEntries;
    // A power of two long.
    std::vector<uint64_t> mSlots;
};

} // namespace Serialization
} // namespace Vyx
