/*
 * Stores a property's value as raw bytes, counted in elements of its type code. Both setters go
 * through resize, which picks the place: the record itself, the bytes already carved, or a new
 * carving. With a type code that has no element size, count gives 0 and reads and writes fail.
 */
#include "platform/data/Primitive.h"

#include <cstring>
#include <limits>

namespace quorvan::platform::data::metadata
{

size_t IPrimitive::count() const
{
    const size_t e = ElementSize(mType);
    return e ? mSize / e : 0;
}

bool IPrimitive::get(void* out, size_t n) const
{
    const size_t e = ElementSize(mType);
    // Dividing the stored size avoids the overflow that n * e could have.
    if (!e || n > mSize / e)
        return false;
    if (n)
        std::memcpy(out, data(), n * e);
    return true;
}

uint8_t* IPrimitive::resize(size_t size)
{
    const size_t e = ElementSize(mType);
    if (!e || size % e != 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    if (size <= kInlineBytes)
    {
        mSize = static_cast<uint32_t>(size);
        return mInline;
    }
    // A value that fits the bytes already carved for it stays there.
    if (mSize > kInlineBytes && size <= mSize)
    {
        // The size is also the only note of the room: 100 bytes cut to 40 and then set to 60 are
        // carved anew.
        mSize = static_cast<uint32_t>(size);
        return mHeap;
    }
    auto* room = mMemory ? static_cast<uint8_t*>(mMemory->allocate(size)) : nullptr;
    if (!room)
    {
        // Out of memory: the property keeps no value.
        mSize = 0;
        return nullptr;
    }
    mHeap = room;
    mSize = static_cast<uint32_t>(size);
    return mHeap;
}

bool IPrimitive::set(const void* in, size_t n)
{
    const size_t e = ElementSize(mType);
    if (!e || n > std::numeric_limits<uint32_t>::max() / e)
        return false;
    uint8_t* room = resize(n * e);
    if (!room)
        return false;
    if (n)
        std::memmove(room, in, n * e);
    return true;
}

bool IPrimitive::setBytes(const uint8_t* bytes, size_t size)
{
    uint8_t* room = resize(size);
    if (!room)
        return false;
    if (size)
        std::memmove(room, bytes, size);
    return true;
}

} // namespace quorvan::platform::data::metadata
