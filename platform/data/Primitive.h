#pragma once

#include <cstdint>
#include <string_view>

#include "platform/data/DataTypes.h"
#include "platform/data/StoreMemory.h"

namespace quorvan::platform::data::metadata
{

// A named, typed property: a type code and the bytes of its elements. Its
// name is pooled and its bytes live in the store's memory (small values in
// the record itself), so a property costs one carved record.
class IPrimitive
{
public:
    // Values of up to this many bytes are held in the record.
    static constexpr size_t kInlineBytes = 24;

    IPrimitive(const core::storage::datastore::PooledName* name, int type,
               core::storage::datastore::StoreMemory* memory)
        : mName(name), mMemory(memory), mType(type)
    {
    }
    IPrimitive(const IPrimitive&) = delete;
    IPrimitive& operator=(const IPrimitive&) = delete;

    const core::string::WideString& name() const { return mName->text; }
    const core::storage::datastore::PooledName& pooledName() const { return *mName; }
    int type() const { return mType; }
    // Size of the stored value in bytes.
    size_t size() const { return mSize; }
    // Number of stored elements of the type code.
    size_t count() const;
    const uint8_t* data() const { return mSize <= kInlineBytes ? mInline : mHeap; }

    // Reads `count` elements from index 0 into `out`; false, copying nothing,
    // when fewer are stored.
    bool get(void* out, size_t count) const;
    // Replaces the value by `count` elements from `in`; false when out of memory.
    bool set(const void* in, size_t count);
    // Replaces the raw bytes (the XML reader); false when they are not whole
    // elements or out of memory.
    bool setBytes(const uint8_t* bytes, size_t size);
    // Room for a value of `size` bytes, made the value (its old bytes are
    // lost); null when that is not whole elements or out of memory.
    uint8_t* resize(size_t size);

    // Views the property (null stays null).
    static IPrimitive* to(IPrimitive* p) { return p; }

private:
    const core::storage::datastore::PooledName* mName;
    core::storage::datastore::StoreMemory* mMemory;
    int32_t mType;
    uint32_t mSize = 0;
    union
    {
        uint8_t mInline[kInlineBytes];
        uint8_t* mHeap;
    };
};

} // namespace quorvan::platform::data::metadata
