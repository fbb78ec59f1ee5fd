#pragma once

#include <unordered_map>

#include "platform/data/Container.h"

namespace quorvan::platform::core::storage::datastore
{

// An in-memory data store: one tree of containers under its top-level
// container, and an index of its containers by path.
class IDataStore
{
public:
    // A new empty store; the arguments are the platform's sizing hints.
    static IDataStore* make(void* owner, int blockSize, int, int);
    IDataStore();
    IDataStore(const IDataStore&) = delete;
    IDataStore& operator=(const IDataStore&) = delete;

    const memory::SharedPtr<data::structure::IContainer>& toplevel() const { return mTop; }
    // The container of that path in this store, or null.
    data::structure::IContainer* findPath(const string::WideString& path) const;
    void registerPath(data::structure::IContainer* container);
    // Empties the store.
    void clear();

    static const string::WideString& TopLevelPath();

private:
    memory::SharedPtr<data::structure::IContainer> mTop;
    std::unordered_map<string::WideString, data::structure::IContainer*> mPaths;
};

} // namespace quorvan::platform::core::storage::datastore

namespace quorvan::platform::data::structure
{
// The store's top-level container (the name is not used: a store has one).
class IContainerFrontEnd
{
public:
    static core::memory::SharedPtr<IContainer> toplevel(core::storage::datastore::IDataStore* store,
                                                        const core::string::WideString& = {})
    {
        return store ? store->toplevel() : nullptr;
    }
};
} // namespace quorvan::platform::data::structure
