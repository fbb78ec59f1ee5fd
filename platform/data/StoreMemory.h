#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/data/DataTypes.h"

namespace quorvan::platform::core::storage::datastore
{

// A name used by many containers and properties of one store (property
// names, schema paths), held once, with its XML attribute text made on
// first use.
struct PooledName
{
    core::string::WideString text;
    // The escaped UTF-8 form, empty until the writer first asks for it.
    mutable std::string xml;
    mutable bool xmlReady = false;
};

// The memory of one store's tree: property records and values are carved
// from large blocks and freed all at once, and names are pooled. Every
// container of the store holds it, so that it lives as long as any of them.
class StoreMemory
{
public:
    StoreMemory();
    // The memory of one record of a store: small blocks first, names pooled
    // by the store's memory.
    explicit StoreMemory(core::memory::SharedPtr<StoreMemory> names);
    // Out of line: the blocks go back through the operators of the module
    // that made them, wherever the last holder of the memory lets it go.
    ~StoreMemory();
    StoreMemory(const StoreMemory&) = delete;
    StoreMemory& operator=(const StoreMemory&) = delete;

    // `size` bytes aligned for any scalar; null when out of memory.
    void* allocate(size_t size);
    // The pooled copy of a name; null when out of memory.
    const PooledName* name(std::u16string_view text);
    // The memory that pools the names (this one, or the store's).
    const core::memory::SharedPtr<StoreMemory>& names() const { return mNamesOwner; }
    // The memory that pools this one's names, without a counted handle.
    StoreMemory& namePool() { return mNamesOwner ? *mNamesOwner : *this; }
    // A number no other memory of this process has, so that a name pooled
    // here can be remembered without remembering an address that another
    // memory may take later.
    uint64_t serial() const { return mSerial; }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view v) const { return std::hash<std::u16string_view>()(v); }
        size_t operator()(const PooledName& n) const { return (*this)(std::u16string_view(n.text)); }
    };
    struct Equal
    {
        using is_transparent = void;
        static std::u16string_view view(std::u16string_view v) { return v; }
        static std::u16string_view view(const PooledName& n) { return n.text; }
        template <class A, class B> bool operator()(const A& a, const B& b) const
        {
            return view(a) == view(b);
        }
    };

    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr size_t kFirstRecordBlock = 2048;
    core::memory::SharedPtr<StoreMemory> mNamesOwner;
    uint64_t mSerial;
    size_t mNextBlock = kBlockSize;
    std::vector<std::unique_ptr<uint8_t[]>> mBlocks;
    uint8_t* mNext = nullptr;
    size_t mLeft = 0;
    std::unordered_set<PooledName, Hash, Equal> mNames;
    // The last names asked for, by their text's address: most callers name
    // properties with the same literals again and again.
    struct Recent
    {
        const char16_t* text = nullptr;
        size_t length = 0;
        const PooledName* pooled = nullptr;
    };
    static constexpr size_t kRecent = 64;
    // Made on the first name asked for: the memory of a record pools none.
    std::unique_ptr<Recent[]> mRecent;
};

} // namespace quorvan::platform::core::storage::datastore
