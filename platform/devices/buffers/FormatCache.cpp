#include "platform/devices/buffers/FormatCache.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

namespace
{
struct Table
{
    std::mutex lock;
    std::vector<AVertexFormat*> formats;
    std::unordered_map<uint32_t, AVertexFormat*> byBits;
};

Table& TheTable()
{
    static Table* table = new Table();
    return *table;
}

AVertexFormat* FindOrAdd(Table& t, const AVertexFormat& format)
{
    for (AVertexFormat* f : t.formats)
        if (f->ValueEquals(format))
            return f;
    Vyx::Objects::ReturnPtr<AVertexFormat> f(format.Clone());
    if (f.IsNull())
        return nullptr;
    try
    {
        t.formats.push_back(f.Get());
    }
    catch (...)
    {
        // Out of memory: the copy goes with its only reference and nothing is added.
        return nullptr;
    }
    // The table's reference keeps canonical formats alive.
    return f.Detach();
}
} // namespace

AVertexFormat* FormatCache::Acquire(uint32_t bits)
{
    if (bits == 0)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byBits.find(bits);
    if (it != t.byBits.end())
        return it->second;
    AVertexFormat layout(bits);
    AVertexFormat* f = FindOrAdd(t, layout);
    if (f)
    {
        try
        {
            t.byBits[bits] = f;
        }
        catch (...)
        {
            // Out of memory: the format is returned without its shortcut by bits; the next request finds it
            // by value.
        }
    }
    return f;
}

AVertexFormat* FormatCache::Acquire(const AVertexFormat& format)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return FindOrAdd(t, format);
}

} // namespace Vyx::Devices
