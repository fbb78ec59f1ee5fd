#include "platform/data/Primitive.h"

#include <cstring>

namespace quorvan::platform::data::metadata
{

size_t IPrimitive::count() const
{
    const size_t e = ElementSize(mType);
    return e ? mBytes.size() / e : 0;
}

bool IPrimitive::get(void* out, size_t n) const
{
    const size_t e = ElementSize(mType);
    if (!e || n > mBytes.size() / e)
        return false;
    if (n)
        std::memcpy(out, mBytes.data(), n * e);
    return true;
}

bool IPrimitive::set(const void* in, size_t n)
{
    const size_t e = ElementSize(mType);
    if (!e)
        return false;
    try
    {
        mBytes.resize(n * e);
    }
    catch (...)
    {
        // Out of memory: the property keeps no value.
        mBytes.clear();
        return false;
    }
    if (n)
        std::memcpy(mBytes.data(), in, n * e);
    return true;
}

bool IPrimitive::setBytes(std::vector<uint8_t> bytes)
{
    const size_t e = ElementSize(mType);
    if (!e || bytes.size() % e != 0)
        return false;
    mBytes = std::move(bytes);
    return true;
}

} // namespace quorvan::platform::data::metadata
