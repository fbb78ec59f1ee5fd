#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/DataStore.h"

namespace quorvan::platform::data::metadata
{

// Finds schemas by dotted path in schema stores: a schema is a node container
// of a schema store, its path the names of its enclosing groups and its own,
// joined with dots. An undefined path gives null.
class ISchemaLocator
{
public:
    static std::unique_ptr<ISchemaLocator> make(core::storage::datastore::IDataStore* store);
    void add(core::storage::datastore::IDataStore* store);
    const ISchema* find(std::u16string_view path) const;

private:
    // Paths found before are looked up by their text as given, without a copy.
    struct PathHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view path) const { return std::hash<std::u16string_view>()(path); }
    };
    std::vector<core::storage::datastore::IDataStore*> mStores;
    mutable std::unordered_map<core::string::WideString, std::unique_ptr<ISchema>, PathHash, std::equal_to<>>
        mFound;
};

} // namespace quorvan::platform::data::metadata
