/*
 * Stores one vertex attribute for all vertices of a line buffer as a packed byte array, with
 * length and capacity counted in bytes. AddVertices appends raw elements and lets Reserve enlarge
 * the block; Interpolate blends two stored elements according to the field type.
 * RefineAllSegmentsUniformly rebuilds the array with extra elements inside the segments, using
 * Interpolate on the old block while it fills a new one. Operations that allocate leave the
 * present contents untouched when they report failure.
 */
#include "stylization/lines/ChannelDesc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
ChannelDesc::ChannelDesc(const Devices::VertexField& field, int capacityBytes)
    : mElementSize(field.SizeInMemory()), mField(field)
{
    if (capacityBytes > 0)
    {
        mData = new (std::nothrow) char[static_cast<size_t>(capacityBytes)];
        mCapacity = mData ? capacityBytes : 0;
    }
}

// A deep copy that takes over the spare capacity too, but copies only the bytes in use. Capacity
// and length are set only once the block exists.
ChannelDesc::ChannelDesc(const ChannelDesc& other)
    : IDelete(), mElementSize(other.mElementSize), mField(other.mField)
{
    if (other.mCapacity > 0)
    {
        mData = new (std::nothrow) char[static_cast<size_t>(other.mCapacity)];
        if (mData)
        {
            mCapacity = other.mCapacity;
            mLength = other.mLength;
            std::memcpy(mData, other.mData, static_cast<size_t>(mLength));
        }
    }
}

ChannelDesc::~ChannelDesc()
{
    delete[] mData;
}

// A length outside 0 to the capacity is ignored without notice. Growing the length writes nothing,
// so the caller has to fill the bytes it gains.
void ChannelDesc::Length(int bytes)
{
    if (bytes >= 0 && bytes <= mCapacity)
        mLength = bytes;
}

bool ChannelDesc::Reserve(int bytes)
{
    if (bytes <= mCapacity)
        return true;
    // Doubles from the present capacity to keep repeated appends cheap: 64 bytes with 200 wanted
    // goes 128, 256. An empty channel gets just what is asked. The 64-bit type lets the doubling
    // pass the int range, after which the exact size is used.
    int64_t capacity = mCapacity > 0 ? mCapacity : bytes;
    while (capacity < bytes)
        capacity *= 2;
    if (capacity > INT32_MAX)
        capacity = bytes;
    char* fresh = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (!fresh)
        return false;
    if (mLength > 0)
        std::memcpy(fresh, mData, static_cast<size_t>(mLength));
    // The old block goes only after its bytes are copied, so a failed allocation above loses
    // nothing.
    delete[] mData;
    mData = fresh;
    mCapacity = static_cast<int>(capacity);
    return true;
}

bool ChannelDesc::AddVertices(const void* source, int count)
{
    if (count <= 0)
        return true;
    const int64_t bytes = int64_t(count) * mElementSize;
    // The sum is tested in 64 bits first; only then is it known to fit the int that Reserve takes.
    // The source must lie outside this channel's block, which Reserve may replace.
    if (int64_t(mLength) + bytes > INT32_MAX || !Reserve(mLength + static_cast<int>(bytes)))
        return false;
    std::memcpy(mData + mLength, source, static_cast<size_t>(bytes));
    mLength += static_cast<int>(bytes);
    return true;
}

namespace
{
template <class T> void Lerp(const char* a, const char* b, float t, char* out, int components)
{
    for (int k = 0; k < components; ++k)
    {
        T va, vb;
        // Copied through memcpy because the bytes of an element need not be aligned for T.
        std::memcpy(&va, a + k * sizeof(T), sizeof(T));
        std::memcpy(&vb, b + k * sizeof(T), sizeof(T));
        const float fa = static_cast<float>(va), fb = static_cast<float>(vb);
        const float v = fa + (fb - fa) * t;
        T r;
        if constexpr (std::is_same_v<T, float>)
            r = v;
        else
            r = static_cast<T>(static_cast<int64_t>(v)); // truncation, low bits kept
        std::memcpy(out + k * sizeof(T), &r, sizeof(T));
    }
}
} // namespace

// The indices are not checked, so both must name stored elements. Nothing is written if the output
// is null or smaller than one element.
void ChannelDesc::Interpolate(int i0, int i1, float t, void* out, int outBytes) const
{
    if (!out || outBytes < mElementSize)
        return;
    const char* a = mData + int64_t(i0) * mElementSize;
    const char* b = mData + int64_t(i1) * mElementSize;
    char* o = static_cast<char*>(out);
    switch (mField.type)
    {
    case Devices::eFieldFloat1:
    case Devices::eFieldFloat2:
    case Devices::eFieldFloat3:
    case Devices::eFieldFloat4:
        // The component count follows from the element size: 12 bytes of floats make 3 components.
        Lerp<float>(a, b, t, o, mElementSize / 4);
        break;
    case Devices::eFieldUByte4Norm:
    case Devices::eFieldUByte4:
        Lerp<uint8_t>(a, b, t, o, mElementSize);
        break;
    case Devices::eFieldShort2:
    case Devices::eFieldShort4:
        Lerp<int16_t>(a, b, t, o, mElementSize / 2);
        break;
    case Devices::eFieldInt1:
    case Devices::eFieldInt2:
    case Devices::eFieldInt3:
    case Devices::eFieldInt4:
        Lerp<int32_t>(a, b, t, o, mElementSize / 4);
        break;
    default:
        break;
    }
}

// Takes one count per segment, numbered across all polylines in order, and expects their sum as
// the total, since that sizes the new block. An open polyline of 3 vertices with counts 1 and 2
// grows from 3 to 6 elements: v0, one new, v1, two new, v2. The owner's polylines must still
// describe the old vertices during the call.
bool ChannelDesc::RefineAllSegmentsUniformly(EditableLineBuffer& owner, const std::vector<int>& counts,
                                             int total)
{
    const int64_t bytes = (int64_t(ElementCount()) + total) * mElementSize;
    if (bytes > INT32_MAX)
        return false;
    char* fresh = new (std::nothrow) char[static_cast<size_t>(bytes > 0 ? bytes : 1)];
    if (!fresh)
        return false;
    char* cursor = fresh;
    auto put = [&](const char* element)
    {
        std::memcpy(cursor, element, static_cast<size_t>(mElementSize));
        cursor += mElementSize;
    };
    size_t s = 0;
    for (const PolylineDesc& p : owner.Polylines())
    {
        const int segments = p.SegmentCount();
        if (segments == 0) // a lone vertex keeps its element
            put(mData + int64_t(p.start) * mElementSize);
        for (int k = 0; k < segments; ++k, ++s)
        {
            const int i0 = p.start + k;
            // Past the last vertex the segment runs back to the first, which closes a closed
            // polyline.
            const int i1 = i0 + 1 > p.end ? p.start : i0 + 1;
            put(mData + int64_t(i0) * mElementSize);
            const int n = s < counts.size() ? counts[s] : 0;
            // Spaces the new elements evenly and leaves out both ends: n = 3 gives t = 0.25, 0.5
            // and 0.75.
            const float step = 1.0f / static_cast<float>(n + 1);
            for (int j = 1; j <= n; ++j)
            {
                Interpolate(i0, i1, static_cast<float>(j) * step, cursor, mElementSize);
                cursor += mElementSize;
            }
            // Each segment writes only its start, so an open polyline still needs its final
            // vertex; a closed one already has it as its first.
            if (!p.closed && k == segments - 1)
                put(mData + int64_t(i1) * mElementSize);
        }
    }
    // Freed last, because the loop and Interpolate read the old elements until the end.
    delete[] mData;
    mData = fresh;
    mCapacity = mLength = static_cast<int>(bytes);
    return true;
}
} // namespace Vyx::Graphics
