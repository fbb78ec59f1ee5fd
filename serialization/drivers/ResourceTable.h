#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{

// The driver's caches in one table: by key (a resource id or a record's
// path), the object loaded or saved under it and the path of the record
// written for it. Open addressing over entries that never move. Keys of the
// forms this library writes ("0x" and an address, or a top-level record's
// path "content.0x..."), and paths "content.<key>" and
// "content.0x....<key>" (a record inside a record), are held as the 64-bit
// addresses they name; only other keys and paths are held as text.
class ResourceTable
{
public:
    Objects::IBaseInterface* Object(std::u16string_view key) const;
    // The first object stored under a key stays the one found.
    void Object(std::u16string_view key, Objects::IBaseInterface* object);
    void ForgetObject(std::u16string_view key);
    // The path stored under a key, when one is.
    std::optional<WideString> Path(std::u16string_view key) const;
    // The first path stored under a key stays the one found.
    void Path(std::u16string_view key, const WideString& path);
    void clear();

private:
    // How a key or a path is held.
    enum EForm : uint8_t
    {
        eNone = 0,
        eText = 1,        // as text
        eAddress = 2,     // "0x" and the address's digits
        eTopRecord = 3,   // "content." and an address's form
        eKeyRecord = 4,   // a path only: "content." and the key
        eChildRecord = 5, // a path only: "content.", a record's address form, "." and the key
    };
    struct Texts
    {
        WideString key, path;
    };
    struct Entry
    {
        uint64_t hash = 0;
        uint64_t address = 0;
        // The address naming the record that holds the record (eChildRecord).
        uint64_t parent = 0;
        Objects::IBaseInterface* object = nullptr;
        std::unique_ptr<Texts> texts;
        EForm key = eNone;
        EForm path = eNone;
    };
    static uint64_t Hash(std::u16string_view key);
    // The form of a key and the address it names.
    static EForm KeyForm(std::u16string_view key, uint64_t& address);
    static bool Same(const Entry& e, std::u16string_view key);
    static WideString KeyText(const Entry& e);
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
