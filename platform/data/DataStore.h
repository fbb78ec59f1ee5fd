#pragma once

#include <string_view>

#include "platform/data/Container.h"

namespace quorvan::platform::core::storage::datastore
{

// An in-memory data store: one tree of containers under its top-level
// container, whose paths identify them.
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
    data::structure::IContainer* findPath(std::u16string_view path) const { return findPath(*mTop, path); }
    // The container of that path below a top-level container (a store's, or
    // one that holds records read on their own), or null.
    static data::structure::IContainer* findPath(const data::structure::IContainer& top,
                                                 std::u16string_view path);
    // Empties the store; its memory goes once no container of it is held.
    void clear();

    static const string::WideString& TopLevelPath();

private:
    memory::SharedPtr<data::structure::IContainer> mTop;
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
