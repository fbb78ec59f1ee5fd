/*
 * Resolves a dotted path by asking the stores in the order they were added, and keeps each schema
 * found so that later calls return the same object.
 */
#include "platform/data/SchemaLocator.h"

namespace quorvan::platform::data::metadata
{
using core::storage::datastore::IDataStore;

std::unique_ptr<ISchemaLocator> ISchemaLocator::make(IDataStore* store)
{
    auto locator = std::make_unique<ISchemaLocator>();
    locator->add(store);
    return locator;
}

void ISchemaLocator::add(IDataStore* store)
{
    if (store)
        mStores.push_back(store);
}

const ISchema* ISchemaLocator::find(std::u16string_view path) const
{
    auto it = mFound.find(path);
    if (it != mFound.end())
        return it->second.get();
    core::string::WideString full = IDataStore::TopLevelPath();
    full.push_back(structure::IContainer::kPathSeparator);
    full += path;
    for (IDataStore* store : mStores)
    {
        const structure::IContainer* c = store->findPath(full);
        if (c && c->kind() == structure::IContainer::eNODE)
        {
            auto made = std::make_unique<ISchema>(core::string::WideString(path));
            const ISchema* raw = made.get();
            // The map holds the schema by pointer, so the address returned survives a rehash.
            mFound.emplace(core::string::WideString(path), std::move(made));
            return raw;
        }
    }
    // A miss is not kept, so a store added later can still supply the path.
    return nullptr;
}

} // namespace quorvan::platform::data::metadata
