#pragma once

#include <memory>
#include <vector>

#include "platform/data/Primitive.h"

namespace quorvan::platform::data::metadata
{

// Typed entries by key, kept in the order they were made. A container's
// properties and its table properties are both held this way.
class ITable
{
public:
    explicit ITable(core::string::WideString name = {}) : mName(std::move(name)) {}

    const core::string::WideString& name() const { return mName; }
    IPrimitive* find(const core::string::WideString& key) const;
    // The entry of that key, made with the type code when missing; null when
    // out of memory.
    IPrimitive* create(const core::string::WideString& key, int type);
    size_t count() const { return mEntries.size(); }
    IPrimitive* entry(size_t index) const
    {
        return index < mEntries.size() ? mEntries[index].get() : nullptr;
    }

    static ITable* to(ITable* t) { return t; }

private:
    core::string::WideString mName;
    std::vector<std::unique_ptr<IPrimitive>> mEntries;
};

} // namespace quorvan::platform::data::metadata
