/*
 * Stores which runs of a line list form polylines, reads their points back through mapped buffers,
 * and builds new buffers from selected runs or from two joined items. Attaching buffers caches the
 * stride and position offset, which the point getters later rely on. MapVBIB maps a buffer when it
 * is first needed and keeps the pointer, and EndAccess drops it; code that swaps the attached
 * buffers must call EndAccess first, while the old buffers are still held. The container shares
 * ownership of its connectivities through reference counts and finds them by render item.
 */
#include "stylization/lines/LineConnectivity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
LineConnectivity::LineConnectivity(Devices::IRenderItem* item, ConnectivityType type) : mItem(item), mType(type)
{
}

// The base is default-constructed, so the copy starts with its own reference count. The buffers
// themselves are shared, and the cached layout values are copied with them, so no new parse is
// needed.
LineConnectivity::LineConnectivity(const LineConnectivity& other)
    : ARefCounted(), mPolylines(other.mPolylines), mVertices(other.mVertices), mIndices(other.mIndices),
      mFormat(other.mFormat), mStride(other.mStride), mPositionOffset(other.mPositionOffset),
      mShortIndices(other.mShortIndices), mItem(other.mItem), mType(other.mType)
{
    // Mappings belong to the reader of the original; a copy maps its own.
}

LineConnectivity& LineConnectivity::operator=(const LineConnectivity& other)
{
    if (this == &other)
        return *this;
    // Unmapping goes through mIndices and mVertices, so it has to happen before they are replaced
    // below.
    EndAccess();
    mPolylines = other.mPolylines;
    mVertices = other.mVertices;
    mIndices = other.mIndices;
    mFormat = other.mFormat;
    mStride = other.mStride;
    mPositionOffset = other.mPositionOffset;
    mShortIndices = other.mShortIndices;
    mItem = other.mItem;
    mType = other.mType;
    return *this;
}

LineConnectivity::~LineConnectivity()
{
    EndAccess();
}

// Recovers n from the stored pair, where the closed form is one shorter. Three open segments from
// 4 are stored as (4, 9), giving (5 + 1) / 2 = 3; three closed ones are (4, 8), giving (4 + 1 + 1)
// / 2 = 3.
int LineConnectivity::LineSegmentCount(int i) const
{
    const int* p = GetPolyline(i);
    return (p[1] - p[0] + 1 + (IsClosed(i) ? 1 : 0)) / 2;
}

// The last segment of a closed polyline returns to the first point and adds none: three segments
// have 3 points when closed and 4 when open.
int LineConnectivity::PointCount(int i) const
{
    const int n = LineSegmentCount(i);
    return IsClosed(i) ? n : n + 1;
}

void LineConnectivity::AddPolyline(int start, int end, bool closed)
{
    mPolylines.push_back(start);
    // Closedness is kept only in the parity of the pair, so a closed run 4 to 9 is stored as (4,
    // 8). The caller's end must be the true last position, an odd distance from start.
    mPolylines.push_back(closed ? end - 1 : end);
}

void LineConnectivity::SetAttachment(Devices::AIndexBuffer& indices, Devices::AVertexBuffer& vertices)
{
    EndAccess();
    mIndices = &indices;
    mVertices = &vertices;
    ParseVertexFormat();
}

void LineConnectivity::SetAttachment(Devices::AVertexBuffer& vertices)
{
    EndAccess();
    // With no index buffer, GetPolyline reads the stored positions as vertex numbers.
    mIndices = nullptr;
    mVertices = &vertices;
    ParseVertexFormat();
}

void LineConnectivity::SetAttachment(Devices::SimpleMesh& mesh)
{
    EndAccess();
    mIndices = mesh.IndexBuffer();
    mVertices = mesh.VertexBuffer();
    ParseVertexFormat();
}

void LineConnectivity::ClearAttachment()
{
    EndAccess();
    mVertices = nullptr;
    mIndices = nullptr;
    mFormat = nullptr;
}

// Must run after each change of mVertices, since GetPointIndexVB uses the cached stride and offset
// without looking at the format again. Without vertices both become 0.
void LineConnectivity::ParseVertexFormat()
{
    mFormat = mVertices ? mVertices->VertexFormat() : nullptr;
    mStride = mVertices ? mVertices->Stride(mVertices->StreamIndex(Devices::eUsagePosition)) : 0;
    mPositionOffset = 0;
    if (mFormat)
    {
        const int index = mFormat->IndexOf(Devices::eUsagePosition);
        mPositionOffset = index >= 0 ? mFormat->Field(index).offset : 0;
    }
}

// Returns true only to the caller that opened the access; a nested caller gets false and so knows
// that the EndAccess is not its own. Mapping does not depend on this flag.
bool LineConnectivity::BeginAccess()
{
    if (mInAccess)
        return false;
    mInAccess = true;
    return true;
}

// Can be called when nothing is mapped. Clearing the pointers is what makes the next MapVBIB map
// again.
void LineConnectivity::EndAccess()
{
    if (mMappedIndices && mIndices)
        mIndices->UnMap(0, 0);
    if (mMappedVertices && mVertices)
        mVertices->UnMap(mVertices->StreamIndex(Devices::eUsagePosition), 0, 0);
    mMappedIndices = nullptr;
    mMappedVertices = nullptr;
    mInAccess = false;
}

// Maps only what the flag asks for and what is not mapped yet, so repeated reads reuse the same
// pointers until EndAccess.
bool LineConnectivity::MapVBIB(MapFlag flag)
{
    if ((flag == eMapVertices || flag == eMapBoth) && !mMappedVertices && mVertices)
    {
        const int stream = mVertices->StreamIndex(Devices::eUsagePosition);
        mMappedVertices = static_cast<const float*>(mVertices->Map(stream, Devices::eMapRead, 0, 0, 0x20));
    }
    if ((flag == eMapIndices || flag == eMapBoth) && !mMappedIndices && mIndices)
    {
        // The element width is noted together with the mapping because GetPointIndexIB picks its
        // cast from it.
        mShortIndices = mIndices->ElementFormat() == 2;
        mMappedIndices = mIndices->Map(Devices::eMapRead, 0, 0, 0x20);
    }
    // A buffer that was not asked for counts as present, so a vertex-only request succeeds without
    // indices.
    const bool vertices = flag == eMapIndices || mMappedVertices;
    const bool indices = flag == eMapVertices || mMappedIndices;
    return vertices && indices;
}

bool LineConnectivity::GetPointIndexVB(int v, vec3<float>& out) const
{
    if (!mMappedVertices || v < 0 || v >= mVertices->VertexCount())
        return false;
    // Stride and offset count floats, not bytes, as they are added to a float pointer. The product
    // is formed in 64 bits so a large vertex number cannot overflow int.
    const float* p = mMappedVertices + int64_t(v) * mStride + mPositionOffset;
    out = vec3<float>{p[0], p[1], p[2]};
    return true;
}

bool LineConnectivity::GetPointIndexIB(int k, vec3<float>& out) const
{
    if (!mMappedIndices || k < 0 || k >= mIndices->ElementCount())
        return false;
    const uint32_t v = mShortIndices ? static_cast<const uint16_t*>(mMappedIndices)[k]
                                     : static_cast<const uint32_t*>(mMappedIndices)[k];
    // An index above INT32_MAX would turn negative in the cast. Clamped to INT32_MAX it is still
    // at or past any int vertex count, so GetPointIndexVB rejects it.
    return GetPointIndexVB(static_cast<int>(std::min<uint32_t>(v, INT32_MAX)), out);
}

bool LineConnectivity::GetPolyline(int i, ConnectivityPolyline& out)
{
    out.points.clear();
    out.closed = false;
    if (i < 0 || i >= PolylineCount() || !mVertices)
        return false;
    const bool indexed = mIndices.Get() != nullptr;
    if (!MapVBIB(indexed ? eMapBoth : eMapVertices))
        return false;
    const int s = GetPolyline(i)[0], e = GetPolyline(i)[1];
    out.points.reserve(static_cast<size_t>(std::max(0, PointCount(i))));
    auto take = [&](int position)
    {
        vec3<float> p;
        if (indexed ? GetPointIndexIB(position, p) : GetPointIndexVB(position, p))
            out.points.push_back(p);
    };
    // Each segment starts where the previous one ended, so after the start only the segment ends
    // are taken. (4, 9) reads 4, 5, 7, 9; the closed (4, 8) reads 4, 5, 7 and omits the closing
    // end at 9, which repeats the start.
    take(s);
    for (int k = s + 1; k <= e; k += 2)
        take(k);
    out.closed = IsClosed(i);
    return true;
}

bool LineConnectivity::GetPolylinesForRender(std::vector<int> selected, Devices::AIndexBuffer*& out)
{
    // A non-null pointer passed in is treated as a reference from an earlier call and released, so
    // the caller must initialise it to null the first time.
    if (out)
        out->ReleaseRef();
    out = nullptr;
    if (!mIndices || !MapVBIB(eMapIndices))
        return false;
    int64_t total = 0;
    for (int i : selected)
    {
        if (i < 0 || i >= PolylineCount())
            return false;
        const int s = GetPolyline(i)[0];
        const int n = LineSegmentCount(i);
        // Tests all 2n positions instead of the stored end, which for a closed run lies one short.
        // Closed (4, 8) needs 4 + 6 = 10 elements.
        if (s < 0 || n < 0 || int64_t(s) + 2 * n > mIndices->ElementCount())
            return false; // a run outside the index buffer
        total += n;
    }
    const int size = mShortIndices ? 2 : 4;
    std::vector<uint8_t> data(static_cast<size_t>(2 * total * size));
    size_t at = 0;
    for (int i : selected)
    {
        // Whole runs are copied, closing segment included. An entry selected twice is copied
        // twice, matching the way total was summed.
        const size_t bytes = static_cast<size_t>(2 * LineSegmentCount(i) * size);
        std::memcpy(data.data() + at, static_cast<const uint8_t*>(mMappedIndices) + size_t(GetPolyline(i)[0]) * size,
                    bytes);
        at += bytes;
    }
    out = Devices::BufferCache::CreateIndexBuffer(static_cast<int>(2 * total), mShortIndices ? 0 : 1,
                                                  data.data(), mIndices->Usage(), mIndices->Access(), 2,
                                                  mIndices->VirtualDevice());
    if (!out)
        return false;
    // This reference belongs to the caller.
    out->AddRef();
    return true;
}

bool LineConnectivity::Merge(LineConnectivity& a, LineConnectivity& b, LineConnectivity& out,
                             Devices::AIndexBuffer*& outIndices, Devices::AVertexBuffer*& outVertices)
{
    Devices::AVertexBuffer* va = a.mVertices.Get();
    Devices::AVertexBuffer* vb = b.mVertices.Get();
    Devices::AIndexBuffer* ia = a.mIndices.Get();
    Devices::AIndexBuffer* ib = b.mIndices.Get();
    // Either both items are indexed or neither is; a mix has no common meaning for polyline
    // positions.
    if (!va || !vb || (ia == nullptr) != (ib == nullptr))
        return false;
    if (va->VertexFormat() != vb->VertexFormat() || va->VirtualDevice() != vb->VirtualDevice() ||
        va->StreamCount() != 1 || vb->StreamCount() != 1)
        return false;
    if (ia && ia->ElementFormat() != ib->ElementFormat())
        return false;
    const int na = va->VertexCount(), nb = vb->VertexCount();
    if (int64_t(na) + nb > INT32_MAX)
        return false;
    // Strides count four-byte units, hence the factor 4 for the byte copy.
    const size_t bytesA = size_t(na) * size_t(va->Stride(0)) * 4, bytesB = size_t(nb) * size_t(vb->Stride(0)) * 4;
    std::vector<uint8_t> vertices(bytesA + bytesB);
    {
        const void* pa = va->Map(0, Devices::eMapRead, 0, 0, 0x20);
        const void* pb = vb->Map(0, Devices::eMapRead, 0, 0, 0x20);
        if (pa && bytesA)
            std::memcpy(vertices.data(), pa, bytesA);
        if (pb && bytesB)
            std::memcpy(vertices.data() + bytesA, pb, bytesB);
        // Both buffers are unmapped before the failure test, so the early return leaves no mapping
        // open. A null mapping is accepted only for a buffer with no bytes.
        va->UnMap(0, 0, 0);
        vb->UnMap(0, 0, 0);
        if ((!pa && bytesA) || (!pb && bytesB))
            return false;
    }
    Devices::AIndexBuffer* indices = nullptr;
    if (ia)
    {
        const int ca = ia->ElementCount(), cb = ib->ElementCount();
        if (int64_t(ca) + cb > INT32_MAX)
            return false;
        std::vector<uint32_t> merged;
        merged.reserve(size_t(ca) + size_t(cb));
        uint32_t highest = 0;
        for (int i = 0; i < ca; ++i)
            merged.push_back(ia->Index(i));
        // The vertices of b follow those of a, so with na = 100 index 5 of b becomes 105.
        for (int i = 0; i < cb; ++i)
            merged.push_back(ib->Index(i) + uint32_t(na));
        for (uint32_t v : merged)
            highest = std::max(highest, v);
        // Indices that no longer fit 16 bits are written as 32-bit ones.
        const bool shortIndices = ia->ElementFormat() == 2 && highest <= 0xffffu;
        std::vector<uint16_t> narrow;
        if (shortIndices)
            narrow.assign(merged.begin(), merged.end());
        indices = Devices::BufferCache::CreateIndexBuffer(
            ca + cb, shortIndices ? 0 : 1, shortIndices ? static_cast<const void*>(narrow.data()) : merged.data(),
            ia->Usage(), ia->Access(), 2, ia->VirtualDevice());
        if (!indices)
            return false;
    }
    Devices::AVertexBuffer* merged = Devices::BufferCache::CreateVertexBuffer(
        va->VertexFormat(), na + nb, vertices.data(), va->Usage(), va->Access(), 2, va->VirtualDevice());
    if (!merged)
    {
        // No reference has been added to the index buffer yet, so it is deleted directly.
        if (indices)
            indices->Delete();
        return false;
    }
    // The joined list is complete before out is touched, so out may be a or b itself.
    std::vector<int> pairs = a.mPolylines;
    // Pairs hold positions in the line list, so indexed items shift by a's index count, not its
    // vertex count. Moving both ends equally keeps the parity that marks closed runs: after 10
    // indices, (0, 3) becomes (10, 13).
    const int shift = ia ? ia->ElementCount() : na;
    for (int p : b.mPolylines)
        pairs.push_back(p + shift);
    out.EndAccess();
    out.mPolylines = std::move(pairs);
    out.mVertices = merged;
    out.mIndices = indices;
    out.ParseVertexFormat();
    // out holds the new buffers through its own pointers; these extra references are for the
    // caller. out keeps its render item and type.
    merged->AddRef();
    outVertices = merged;
    if (indices)
        indices->AddRef();
    outIndices = indices;
    return true;
}

LineConnectivityContainer::LineConnectivityContainer(const LineConnectivityContainer& other)
    : ARefCounted(), mList(other.mList)
{
    for (LineConnectivity* c : mList)
        c->AddRef();
}

LineConnectivityContainer& LineConnectivityContainer::operator=(const LineConnectivityContainer& other)
{
    if (this == &other)
        return *this;
    // The new references are taken before the old ones are dropped, so a connectivity found in
    // both lists never reaches a count of zero in between.
    for (LineConnectivity* c : other.mList)
        c->AddRef();
    for (LineConnectivity* c : mList)
        c->ReleaseRef();
    mList = other.mList;
    return *this;
}

LineConnectivityContainer::~LineConnectivityContainer()
{
    for (LineConnectivity* c : mList)
        c->ReleaseRef();
}

Objects::UString* LineConnectivityContainer::LineConnectivityContainerID()
{
    static Objects::UString* const id = Objects::Intern(u"LineConnectivityContainer");
    return id;
}

// The list holds one reference per entry. Items are not checked for duplicates, and
// GetConnectivity returns the earliest added match.
void LineConnectivityContainer::AddConnectivity(LineConnectivity* connectivity)
{
    if (!connectivity)
        return;
    mList.push_back(connectivity);
    connectivity->AddRef();
}

LineConnectivity* LineConnectivityContainer::GetConnectivity(Devices::IRenderItem* item) const
{
    for (LineConnectivity* c : mList)
        if (c->RenderItem() == item)
            return c;
    return nullptr;
}

// Removes only the first match, so a second connectivity of the same item would then be the one
// found.
void LineConnectivityContainer::RemoveConnectivity(Devices::IRenderItem* item)
{
    for (size_t i = 0; i < mList.size(); ++i)
        if (mList[i]->RenderItem() == item)
        {
            LineConnectivity* c = mList[i];
            mList.erase(mList.begin() + long(i));
            c->ReleaseRef();
            return;
        }
}

void LineConnectivityContainer::Clear(ConnectivityType type)
{
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = mList.size(); i-- > 0;)
        if (type == eAllConnectivity || mList[i]->ConnectType() == type)
        {
            // The entry leaves the list before its reference is dropped, so the list never holds a
            // pointer to a destroyed object.
            LineConnectivity* c = mList[i];
            mList.erase(mList.begin() + long(i));
            c->ReleaseRef();
        }
}
} // namespace Vyx::Graphics
