#include "platform/data/DataStore.h"

namespace quorvan::platform::core::storage::datastore
{
using data::structure::IContainer;

namespace
{
memory::SharedPtr<IContainer> NewTop()
{
    return std::make_shared<IContainer>(std::make_shared<StoreMemory>(), nullptr, IContainer::eGROUP, u"",
                                        u"");
}

// The container below `from` whose path relative to it is `rest`. Names may
// hold the separator themselves, so each way of cutting the rest at a
// separator is tried, shortest first child name first.
IContainer* FindBelow(const IContainer& from, std::u16string_view rest, int depth)
{
    if (depth > 512)
        return nullptr;
    for (size_t cut = rest.find(IContainer::kPathSeparator);;
         cut = rest.find(IContainer::kPathSeparator, cut + 1))
    {
        const std::u16string_view head = rest.substr(0, cut);
        if (auto child = from.find(head))
        {
            if (cut == std::u16string_view::npos)
                return child.get();
            if (IContainer* found = FindBelow(*child, rest.substr(cut + 1), depth + 1))
                return found;
        }
        if (cut == std::u16string_view::npos)
            return nullptr;
    }
}
} // namespace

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

IDataStore::IDataStore() : mTop(NewTop()) {}

IContainer* IDataStore::findPath(const IContainer& from, std::u16string_view path)
{
    const std::u16string_view top = TopLevelPath();
    if (path.substr(0, top.size()) != top)
        return nullptr;
    if (path.size() == top.size())
        return const_cast<IContainer*>(&from);
    if (path[top.size()] != IContainer::kPathSeparator)
        return nullptr;
    return FindBelow(from, path.substr(top.size() + 1), 0);
}

void IDataStore::clear()
{
    mTop = NewTop();
}

} // namespace quorvan::platform::core::storage::datastore
