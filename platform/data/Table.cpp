#include "platform/data/Table.h"

namespace quorvan::platform::data::metadata
{

IPrimitive* ITable::find(const core::string::WideString& key) const
{
    for (const auto& e : mEntries)
        if (e->name() == key)
            return e.get();
    return nullptr;
}

IPrimitive* ITable::create(const core::string::WideString& key, int type)
{
    if (IPrimitive* found = find(key))
        return found;
    try
    {
        mEntries.push_back(std::make_unique<IPrimitive>(key, type));
    }
    catch (...)
    {
        // Out of memory: no entry.
        return nullptr;
    }
    return mEntries.back().get();
}

} // namespace quorvan::platform::data::metadata
