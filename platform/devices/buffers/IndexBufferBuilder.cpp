#include "platform/devices/buffers/IndexBufferBuilder.h"

#include <algorithm>

#include <cstring>

#include "platform/devices/buffers/IndexBuffer.h"

namespace Vyx::Devices
{
namespace
{
// Room for `needed` indices, growing geometrically so that appending many
// small runs costs linear time.
void Reserve(std::vector<uint32_t>& indices, size_t needed)
{
    if (needed > indices.capacity())
        indices.reserve(std::max(needed, 2 * indices.capacity()));
}
} // namespace

IndexBufferBuilder::IndexBufferBuilder(int capacity, bool dynamic)
    : mCapacity(capacity > 0 ? capacity : 0), mDynamic(dynamic)
{
    try
    {
        mIndices.reserve(static_cast<size_t>(mCapacity));
    }
    catch (...)
    {
        // Out of memory: the capacity is only a hint; indices are stored as they come.
        mCapacity = 0;
    }
}

void IndexBufferBuilder::Clear()
{
    mIndices.clear();
}

bool IndexBufferBuilder::SetCount(int count)
{
    if (count < 0)
        return false;
    try
    {
        mIndices.resize(static_cast<size_t>(count), 0);
    }
    catch (...)
    {
        // Out of memory: the count stays as it was and the caller hears false.
        return false;
    }
    if (count > mCapacity)
        mCapacity = count;
    return true;
}

bool IndexBufferBuilder::SetCapacity(int capacity)
{
    if (capacity < 0)
        return false;
    try
    {
        mIndices.reserve(static_cast<size_t>(capacity));
    }
    catch (...)
    {
        // Out of memory: the capacity stays as it was and the caller hears false.
        return false;
    }
    mCapacity = capacity;
    return true;
}

bool IndexBufferBuilder::AddIndex(uint32_t index)
{
    return AddIndices(1, &index, 0);
}

bool IndexBufferBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t t[3] = {a, b, c};
    return AddIndices(3, t, 0);
}

bool IndexBufferBuilder::AddIndices(int count, const uint32_t* indices, uint32_t baseVertex)
{
    if (count < 0 || (count > 0 && !indices))
        return false;
    try
    {
        const size_t at = mIndices.size();
        Reserve(mIndices, at + static_cast<size_t>(count));
        mIndices.resize(at + static_cast<size_t>(count));
        uint32_t* out = mIndices.data() + at;
        for (int i = 0; i < count; ++i)
            out[i] = indices[i] + baseVertex;
    }
    catch (...)
    {
        // Out of memory: the room is reserved before any index is added, so none is; the caller hears false.
        return false;
    }
    if (Count() > mCapacity)
        mCapacity = Count();
    return true;
}

bool IndexBufferBuilder::AddIndices16(int count, const uint16_t* indices, uint32_t baseVertex)
{
    if (count < 0 || (count > 0 && !indices))
        return false;
    try
    {
        const size_t at = mIndices.size();
        Reserve(mIndices, at + static_cast<size_t>(count));
        mIndices.resize(at + static_cast<size_t>(count));
        uint32_t* out = mIndices.data() + at;
        for (int i = 0; i < count; ++i)
            out[i] = indices[i] + baseVertex;
    }
    catch (...)
    {
        // Out of memory: the room is reserved before any index is added, so none is; the caller hears false.
        return false;
    }
    if (Count() > mCapacity)
        mCapacity = Count();
    return true;
}

bool IndexBufferBuilder::AppendIndexBufferBuilder(const IndexBufferBuilder& other, uint32_t baseVertex)
{
    return AddIndices(other.Count(), other.Indices(), baseVertex);
}

bool IndexBufferBuilder::InsertIndexBufferBuilder(const IndexBufferBuilder& other, int at)
{
    if (at < 0 || at > Count())
        return false;
    try
    {
        mIndices.insert(mIndices.begin() + at, other.mIndices.begin(), other.mIndices.end());
    }
    catch (...)
    {
        // Out of memory: the insertion is all or nothing and the caller hears false.
        return false;
    }
    if (Count() > mCapacity)
        mCapacity = Count();
    return true;
}

AIndexBuffer* IndexBufferBuilder::ToIndexBuffer(AVirtualDevice* device, bool sixteenBit, int usage,
                                                int access, int state, bool)
{
    if (mIndices.empty())
        return nullptr;
    // Every index fits sixteen bits when their union has no higher bit (one
    // pass without an early exit, which compiles to wide ORs).
    uint32_t bits = 0;
    if (sixteenBit)
        for (uint32_t i : mIndices)
            bits |= i;
    const bool fits = sixteenBit && bits <= 0xFFFF;
    AIndexBuffer* ib = nullptr;
    if (fits)
    {
        std::vector<uint16_t> narrow;
        try
        {
            narrow.assign(mIndices.begin(), mIndices.end());
        }
        catch (...)
        {
            // Out of memory: no buffer is made and the caller hears null; the builder keeps its indices.
            return nullptr;
        }
        ib = new AIndexBuffer(Count(), 2, narrow.data(), usage, access, state, device);
    }
    else
        ib = new AIndexBuffer(Count(), 4, mIndices.data(), usage, access, state, device);
    if (ib && !ib->IsValid())
    {
        delete ib;
        return nullptr;
    }
    (void)mDynamic;
    return ib;
}

} // namespace Vyx::Devices
