#pragma once

#include <map>
#include <memory>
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
    const ISchema* find(const core::string::WideString& path) const;

private:
    std::vector<core::storage::datastore::IDataStore*> mStores;
    mutable std::map<core::string::WideString, std::unique_ptr<ISchema>> mFound;
};

} // namespace quorvan::platform::data::metadata
