#include "platform/data/Container.h"

#include "platform/data/DataStore.h"

namespace quorvan::platform::data::structure
{
using core::string::WideString;

IContainer::IContainer(core::storage::datastore::IDataStore* store, int kind, WideString name,
                       WideString path, WideString schema)
    : mStore(store), mKind(kind), mName(std::move(name)), mPath(std::move(path)), mSchema(std::move(schema))
{
}

core::memory::SharedPtr<IContainer> IContainer::find(const WideString& name) const
{
    auto it = mIndex.find(name);
    return it == mIndex.end() ? nullptr : mChildren[it->second];
}

core::memory::SharedPtr<IContainer> IContainer::create(int kind, const WideString& name,
                                                       const metadata::ISchema* schema)
{
    return create(kind, name, schema ? schema->path() : WideString());
}

core::memory::SharedPtr<IContainer> IContainer::create(int kind, const WideString& name,
                                                       const WideString& schemaPath)
{
    if (kind < eNODE || kind > eLINK || mIndex.count(name))
        return nullptr;
    try
    {
        WideString path = mPath;
        path.push_back(kPathSeparator);
        path += name;
        auto made = std::make_shared<IContainer>(mStore, kind, name, std::move(path), schemaPath);
        mIndex.emplace(name, mChildren.size());
        mChildren.push_back(made);
        if (mStore)
            mStore->registerPath(made.get());
        return made;
    }
    catch (...)
    {
        // Out of memory: no child; a half-made index entry is taken back.
        if (mIndex.size() > mChildren.size())
            mIndex.erase(name);
        return nullptr;
    }
}

metadata::ITable* IContainer::table(const WideString& name) const
{
    for (const auto& t : mTables)
        if (t->name() == name)
            return t.get();
    return nullptr;
}

metadata::ITable* IContainer::createTable(const WideString& name)
{
    if (metadata::ITable* found = table(name))
        return found;
    try
    {
        mTables.push_back(std::make_unique<metadata::ITable>(name));
    }
    catch (...)
    {
        // Out of memory: no table.
        return nullptr;
    }
    return mTables.back().get();
}

} // namespace quorvan::platform::data::structure
