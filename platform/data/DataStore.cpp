#include "platform/data/DataStore.h"

namespace quorvan::platform::core::storage::datastore
{
using data::structure::IContainer;

const string::WideString& IDataStore::TopLevelPath()
{
    static const string::WideString path = u"content";
    return path;
}

IDataStore* IDataStore::make(void*, int, int, int)
{
    try
    {
        return new IDataStore();
    }
    catch (...)
    {
        // Out of memory: no store.
        return nullptr;
    }
}

IDataStore::IDataStore()
    : mTop(std::make_shared<IContainer>(this, IContainer::eGROUP, u"", TopLevelPath(), u""))
{
}

IContainer* IDataStore::findPath(const string::WideString& path) const
{
    auto it = mPaths.find(path);
    return it == mPaths.end() ? nullptr : it->second;
}

void IDataStore::registerPath(IContainer* container)
{
    try
    {
        mPaths.emplace(container->path(), container);
    }
    catch (...)
    {
        // Out of memory: the container is still in the tree, found by walking it.
    }
}

void IDataStore::clear()
{
    mPaths.clear();
    mTop = std::make_shared<IContainer>(this, IContainer::eGROUP, u"", TopLevelPath(), u"");
}

} // namespace quorvan::platform::core::storage::datastore
