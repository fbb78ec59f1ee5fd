#pragma once

#include <cstdint>
#include <vector>

#include "platform/data/DataTypes.h"

namespace quorvan::platform::data::metadata
{

// A named, typed property: a type code and the bytes of its elements.
class IPrimitive
{
public:
    IPrimitive(core::string::WideString name, int type) : mName(std::move(name)), mType(type) {}

    const core::string::WideString& name() const { return mName; }
    int type() const { return mType; }
    // Size of the stored value in bytes.
    size_t size() const { return mBytes.size(); }
    // Number of stored elements of the type code.
    size_t count() const;
    const std::vector<uint8_t>& bytes() const { return mBytes; }

    // Reads `count` elements from index 0 into `out`; false, copying nothing,
    // when fewer are stored.
    bool get(void* out, size_t count) const;
    // Replaces the value by `count` elements from `in`; false when out of memory.
    bool set(const void* in, size_t count);
    // Replaces the raw bytes (the XML reader); false when they are not whole elements.
    bool setBytes(std::vector<uint8_t> bytes);

    // Views the property (null stays null).
    static IPrimitive* to(IPrimitive* p) { return p; }

private:
    core::string::WideString mName;
    int mType;
    std::vector<uint8_t> mBytes;
};

} // namespace quorvan::platform::data::metadata
