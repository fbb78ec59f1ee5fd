#include "platform/devices/meshes/analysis/MeshData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/analysis/FaceWrapper.h"
#include "platform/devices/meshes/analysis/MeshDualVerticesChannel.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"
#include "platform/devices/meshes/analysis/MeshVertexFaceChannel.h"

namespace Vyx::Devices
{
namespace
{
// The bits of a coordinate for exact comparison, with -0.0 folded into 0.0.
inline uint32_t KeyBits(float f)
{
    if (f == 0.0f)
        return 0;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline uint64_t HashPosition(const uint32_t k[3])
{
    uint64_t h = k[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + k[1] * 0xC2B2AE3D27D4EB4Full;
    h ^= (h >> 31) + k[2] * 0x165667B19E3779F9ull;
    return h ^ (h >> 32);
}
} // namespace

MeshData::MeshData() = default;
MeshData::~MeshData() = default;

bool MeshData::ReadTriangles(AIndexBuffer* indices, Objects::EPrimitiveType type)
{
    const int kind = int(type) & 0xfff;
    const int n = indices ? indices->ElementCount() : mVertexCount;
    auto index = [&](int i) { return indices ? indices->Index(i) : uint32_t(i); };
    try
    {
        if (kind == Objects::EPRIMITIVE_TRIANGLELIST && indices && indices->ElementSize() == 4)
        {
            // 32-bit triangle lists are read in place.
            mCornerData = reinterpret_cast<const uint32_t*>(indices->Data());
            mValid.assign(size_t(n / 3), 0);
            mTriangles = indices;
            return true;
        }
        if (kind == Objects::EPRIMITIVE_TRIANGLELIST)
        {
            mCorners.resize(size_t(n / 3) * 3);
            for (size_t i = 0; i < mCorners.size(); ++i)
                mCorners[i] = index(int(i));
        }
        else if (kind == Objects::EPRIMITIVE_TRIANGLESTRIP || kind == Objects::EPRIMITIVE_TRIANGLEFAN)
        {
            // Strips alternate their winding; every second triangle is turned
            // so that all keep the strip's front side.
            const int count = n >= 3 ? n - 2 : 0;
            mCorners.resize(size_t(count) * 3);
            for (int t = 0; t < count; ++t)
            {
                uint32_t a, b, c;
                if (kind == Objects::EPRIMITIVE_TRIANGLEFAN)
                    a = index(0), b = index(t + 1), c = index(t + 2);
                else if (t % 2 == 0)
                    a = index(t), b = index(t + 1), c = index(t + 2);
                else
                    a = index(t + 1), b = index(t), c = index(t + 2);
                mCorners[size_t(t) * 3] = a;
                mCorners[size_t(t) * 3 + 1] = b;
                mCorners[size_t(t) * 3 + 2] = c;
            }
        }
        else
            return false;
        mValid.assign(mCorners.size() / 3, 0);
        mCornerData = mCorners.data();
    }
    catch (const std::bad_alloc&)
    {
        mCorners.clear();
        mValid.clear();
        return false;
    }
    {
        auto* list = new (std::nothrow) AIndexBuffer(int(mCorners.size()), 4, mCorners.data());
        if (!list || !list->IsValid())
        {
            delete list;
            mCorners.clear();
            mValid.clear();
            return false;
        }
        mTriangles = list;
    }
    return true;
}

bool MeshData::Initialize(AIndexBuffer* indices, AVertexBuffer* vertices, Objects::EPrimitiveType type)
{
    mVertices = nullptr;
    mSourceIndices = nullptr;
    mTriangles = nullptr;
    mCorners.clear();
    mCornerData = nullptr;
    mWeldedCorners.clear();
    mValid.clear();
    mVertexFace.reset();
    mEdgeMatch.reset();
    mDual.reset();
    mBound = false;
    mPositions = nullptr;
    mVertexCount = 0;
    AVertexFormat* format = vertices ? vertices->VertexFormat() : nullptr;
    const int position = format ? format->PositionElement() : -1;
    if (position < 0 || format->Field(position).type != eFieldFloat3)
        return false;
    const VertexField& field = format->Field(position);
    mVertices = vertices;
    mSourceIndices = indices;
    mVertexRevision = vertices->Revision();
    mIndexRevision = indices ? indices->Revision() : 0;
    mVertexCount = vertices->VertexCount();
    mStride = vertices->Stride(field.stream);
    const uint8_t* data = vertices->StreamData(field.stream);
    if (!data && mVertexCount > 0)
        return false;
    mPositions = reinterpret_cast<const float*>(data) + field.offset;
    return ReadTriangles(indices, type);
}

bool MeshData::RefersTo(const AVertexBuffer* vertices, const AIndexBuffer* indices) const
{
    return vertices && mVertices.Get() == vertices && mSourceIndices.Get() == indices &&
           vertices->Revision() == mVertexRevision && (!indices || indices->Revision() == mIndexRevision);
}

bool MeshData::InitializeVertexBindings(double tolerance)
{
    if (tolerance != 0.0 || !mVertices)
        return false;
    const int n = mVertexCount;
    MeshBinding& binding = mSupplement.Binding();
    std::vector<int>& table = mSupplement.VertexTable();
    try
    {
        binding.Reset(n);
        table.assign(size_t(n), -1);
        // A vertex takes part when a triangle with indices inside the buffer
        // uses it and its position is finite.
        std::vector<uint8_t> used(size_t(n), 0);
        for (size_t t = 0; t < mValid.size(); ++t)
        {
            const uint32_t* c = &mCornerData[t * 3];
            if (c[0] < uint32_t(n) && c[1] < uint32_t(n) && c[2] < uint32_t(n))
                used[c[0]] = used[c[1]] = used[c[2]] = 1;
        }
        // Open addressing over the exact position bits; vertices are visited
        // in ascending order, so the first of a group is its smallest. A
        // slot holds a vertex and the high half of its hash, so that a slot
        // of another position is mostly passed without reading its vertex,
        // and each vertex's slot is fetched a few vertices ahead.
        size_t capacity = 16;
        while (capacity < size_t(n) * 2)
            capacity <<= 1;
        constexpr uint64_t kEmpty = ~uint64_t(0);
        std::vector<uint64_t> slots(capacity, kEmpty);
        const size_t mask = capacity - 1;
        auto hash = [&](int v)
        {
            const float* p = Position(uint32_t(v));
            const uint32_t k[3] = {KeyBits(p[0]), KeyBits(p[1]), KeyBits(p[2])};
            return HashPosition(k);
        };
        constexpr int kAhead = 16;
        for (int v = 0; v < n; ++v)
        {
            if (v + kAhead < n)
                __builtin_prefetch(&slots[size_t(hash(v + kAhead)) & mask]);
            const float* p = Position(uint32_t(v));
            if (!used[size_t(v)] || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            {
                binding.Exclude(v);
                continue;
            }
            table[size_t(v)] = v;
            const uint32_t k[3] = {KeyBits(p[0]), KeyBits(p[1]), KeyBits(p[2])};
            const uint64_t h = HashPosition(k);
            const uint64_t tag = h >> 32 << 32;
            for (size_t s = size_t(h) & mask;; s = (s + 1) & mask)
            {
                const uint64_t slot = slots[s];
                if (slot == kEmpty)
                {
                    slots[s] = tag | uint32_t(v);
                    break;
                }
                if ((slot & ~uint64_t(0xffffffffu)) != tag)
                    continue;
                const int w = int(uint32_t(slot));
                const float* q = Position(uint32_t(w));
                if (KeyBits(q[0]) == k[0] && KeyBits(q[1]) == k[1] && KeyBits(q[2]) == k[2])
                {
                    binding.Bind(v, w);
                    break;
                }
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        table.clear();
        binding.Reset(0);
        return false;
    }
    try
    {
        mWeldedCorners.resize(mValid.size() * 3);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Usable triangles: three different welded vertices and a normal; the
    // welded corners of the others are -1.
    const int* rep = binding.Representatives();
    for (size_t t = 0; t < mValid.size(); ++t)
    {
        const uint32_t* c = &mCornerData[t * 3];
        int* welded = &mWeldedCorners[t * 3];
        mValid[t] = 0;
        welded[0] = welded[1] = welded[2] = -1;
        if (c[0] >= uint32_t(n) || c[1] >= uint32_t(n) || c[2] >= uint32_t(n))
            continue;
        const int a = rep[c[0]], b = rep[c[1]], d = rep[c[2]];
        if (a < 0 || b < 0 || d < 0 || a == b || b == d || a == d)
            continue;
        const float *p0 = Position(c[0]), *p1 = Position(c[1]), *p2 = Position(c[2]);
        const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        const double w[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
        const double nx = u[1] * w[2] - u[2] * w[1], ny = u[2] * w[0] - u[0] * w[2], nz = u[0] * w[1] - u[1] * w[0];
        if (nx == 0.0 && ny == 0.0 && nz == 0.0)
            continue;
        mValid[t] = 1;
        welded[0] = a, welded[1] = b, welded[2] = d;
    }
    mBound = true;
    return true;
}

MeshVertexFaceChannel* MeshData::BuildVertexFaceChannel()
{
    if (mVertexFace)
        return mVertexFace.get();
    if (!mBound)
        return nullptr;
    std::unique_ptr<MeshVertexFaceChannel> channel(new (std::nothrow) MeshVertexFaceChannel);
    if (!channel || !channel->Build(*this))
        return nullptr;
    mVertexFace = std::move(channel);
    return mVertexFace.get();
}

MeshEdgeMatchChannel* MeshData::BuildEdgeMatchChannel()
{
    if (mEdgeMatch)
        return mEdgeMatch.get();
    if (!BuildVertexFaceChannel())
        return nullptr;
    std::unique_ptr<MeshEdgeMatchChannel> channel(new (std::nothrow) MeshEdgeMatchChannel);
    if (!channel || !channel->Build(*this))
        return nullptr;
    mEdgeMatch = std::move(channel);
    return mEdgeMatch.get();
}

void MeshData::ReleaseVertexFaceChannel()
{
    if (mEdgeMatch)
        mVertexFace.reset();
}

MeshDualVerticesChannel* MeshData::BuildDualVerticesChannel()
{
    if (mDual)
        return mDual.get();
    if (!BuildEdgeMatchChannel())
        return nullptr;
    std::unique_ptr<MeshDualVerticesChannel> channel(new (std::nothrow) MeshDualVerticesChannel);
    if (!channel || !channel->Build(*this))
        return nullptr;
    mDual = std::move(channel);
    return mDual.get();
}

bool MeshVertexFaceChannel::Build(const MeshData& mesh)
{
    const int n = mesh.VertexCount(), faces = mesh.TriangleCount();
    try
    {
        mStart.assign(size_t(n) + 1, 0);
        const int* w = mesh.WeldedCorners();
        for (size_t c = 0; c < size_t(faces) * 3; ++c)
            if (w[c] >= 0)
                ++mStart[size_t(w[c]) + 1];
        for (size_t i = 1; i < mStart.size(); ++i)
            mStart[i] += mStart[i - 1];
        mCorners.resize(size_t(mStart.back()));
        // Filled through the starts themselves, each moved to the next
        // vertex's start on the way, then moved back.
        for (size_t c = 0; c < size_t(faces) * 3; ++c)
            if (w[c] >= 0)
                mCorners[size_t(mStart[size_t(w[c])]++)] = int(c);
        for (size_t i = mStart.size() - 1; i > 0; --i)
            mStart[i] = mStart[i - 1];
        mStart[0] = 0;
    }
    catch (const std::bad_alloc&)
    {
        mStart.clear();
        mCorners.clear();
        return false;
    }
    return true;
}

bool MeshEdgeMatchChannel::Build(const MeshData& mesh)
{
    const MeshVertexFaceChannel* vf = mesh.VertexFaceChannel();
    if (!vf)
        return false;
    const int faces = mesh.TriangleCount();
    try
    {
        mTwin.resize(size_t(faces) * 3);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const int* w = mesh.WeldedCorners();
    // Corners of unusable triangles make no edge; every other corner is
    // written below.
    for (size_t c = 0; c < mTwin.size(); ++c)
        if (w[c] < 0)
            mTwin[c] = kNoEdge;
    // Vertex by vertex: every corner ends at exactly one welded vertex b. Of
    // the triangles at b, those going b -> a hold the twins of the corners
    // going a -> b; a second triangle going a -> b is a rival (non-manifold).
    const int vertices = mesh.VertexCount();
    tbb::parallel_for(
        tbb::blocked_range<int>(0, vertices, 2048),
        [&](const tbb::blocked_range<int>& r)
        {
            // The far vertex and the corner of each edge leaving b and of
            // each edge arriving at b.
            std::vector<int> outVertex, outCorner, inVertex, inCorner;
            std::vector<uint8_t> repeated;
            // Small tables of the far vertices of b's edges, cleared by
            // stamping them with b: while no two far vertices share a slot,
            // every far vertex is met once each way, so there is neither a
            // rival nor a second twin, and a twin is found by one look-up.
            constexpr int kSlots = 256;
            int outStamp[kSlots], inStamp[kSlots], outAt[kSlots];
            std::fill(outStamp, outStamp + kSlots, -1);
            std::fill(inStamp, inStamp + kSlots, -1);
            std::fill(outAt, outAt + kSlots, 0);
            auto slot = [](int v) { return int((uint32_t(v) * 0x9E3779B1u) >> 24); };
            for (int b = r.begin(); b < r.end(); ++b)
            {
                int count;
                const int* list = vf->Corners(b, count);
                if (count == 0)
                    continue;
                if (outVertex.size() < size_t(count))
                {
                    outVertex.resize(size_t(count));
                    outCorner.resize(size_t(count));
                    inVertex.resize(size_t(count));
                    inCorner.resize(size_t(count));
                    repeated.resize(size_t(count));
                }
                bool apart = true;
                for (int i = 0; i < count; ++i)
                {
                    const int c = list[i], j = c % 3;
                    const int next = j == 2 ? c - 2 : c + 1, previous = j == 0 ? c + 2 : c - 1;
                    const int x = w[next], y = w[previous];
                    outVertex[size_t(i)] = x;
                    outCorner[size_t(i)] = c;
                    inVertex[size_t(i)] = y;
                    inCorner[size_t(i)] = previous;
                    const int sx = slot(x), sy = slot(y);
                    apart &= (outStamp[sx] != b) & (inStamp[sy] != b);
                    outStamp[sx] = b;
                    inStamp[sy] = b;
                    outAt[sx] = i;
                }
                if (apart)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        // A slot not stamped with b names an edge of an earlier
                        // vertex, still inside the lists.
                        const int a = inVertex[size_t(i)], sa = slot(a), at = outAt[sa];
                        const bool found = (outStamp[sa] == b) & (outVertex[size_t(at)] == a);
                        mTwin[size_t(inCorner[size_t(i)])] = found ? outCorner[size_t(at)] : kBoundary;
                    }
                    continue;
                }
                // A triangle that repeats an earlier one (the same far
                // vertices in the same turn) takes no part: it makes no edge
                // and hides none of its twin's.
                for (int i = 0; i < count; ++i)
                {
                    const int face = outCorner[size_t(i)] / 3;
                    int repeats = 0;
                    for (int k = 0; k < count; ++k)
                        repeats |= (outVertex[size_t(k)] == outVertex[size_t(i)]) &
                                   (inVertex[size_t(k)] == inVertex[size_t(i)]) & (outCorner[size_t(k)] / 3 < face);
                    repeated[size_t(i)] = uint8_t(repeats);
                }
                // One sweep per arriving edge finds its twin and any rival;
                // an edge with rivals is non-manifold, made at its lowest
                // corner (the same answer at both of its vertices).
                for (int i = 0; i < count; ++i)
                {
                    if (repeated[size_t(i)])
                    {
                        mTwin[size_t(inCorner[size_t(i)])] = kNoEdge;
                        continue;
                    }
                    const int a = inVertex[size_t(i)];
                    int twin = -1, twins = 0, same = 0, lowest = inCorner[size_t(i)];
                    // Without branches: which corner matches is not predictable.
                    for (int k = 0; k < count; ++k)
                    {
                        const int kept = !repeated[size_t(k)];
                        const int opposite = (outVertex[size_t(k)] == a) & kept;
                        const int along = (inVertex[size_t(k)] == a) & kept;
                        twin ^= (twin ^ outCorner[size_t(k)]) & -opposite;
                        twins += opposite;
                        same += along;
                        lowest = std::min(lowest, opposite ? outCorner[size_t(k)] : along ? inCorner[size_t(k)] : lowest);
                    }
                    mTwin[size_t(inCorner[size_t(i)])] =
                        same == 1 && twins <= 1 ? (twins == 1 ? twin : kBoundary)
                        : lowest == inCorner[size_t(i)] ? kNonManifold
                                                        : kNonManifoldRepeat;
                }
            }
        });
    return GroupSharedEdges(mesh);
}

bool MeshEdgeMatchChannel::GroupSharedEdges(const MeshData& mesh)
{
    mShared.clear();
    mSharedStart.clear();
    mSharedFaces.clear();
    const int* w = mesh.WeldedCorners();
    try
    {
        mSharedStart.push_back(0);
        // Every corner on a non-manifold edge with the edge's welded ends,
        // lower first: one sort puts each edge's corners together.
        std::vector<std::array<int, 3>> corners;
        for (size_t c = 0; c < mTwin.size(); ++c)
            if (mTwin[c] == kNonManifold || mTwin[c] == kNonManifoldRepeat)
            {
                const int a = w[c], b = w[3 * (c / 3) + (c % 3 + 1) % 3];
                corners.push_back({std::min(a, b), std::max(a, b), int(c)});
            }
        std::sort(corners.begin(), corners.end());
        std::vector<std::array<int, 2>> edges; // lowest corner, first entry in `corners`
        for (size_t i = 0; i < corners.size(); ++i)
            if (i == 0 || corners[i][0] != corners[i - 1][0] || corners[i][1] != corners[i - 1][1])
                edges.push_back({corners[i][2], int(i)});
        std::sort(edges.begin(), edges.end());
        for (const auto& e : edges)
        {
            mShared.push_back(e[0]);
            for (size_t i = size_t(e[1]);
                 i < corners.size() && corners[i][0] == corners[size_t(e[1])][0] && corners[i][1] == corners[size_t(e[1])][1];
                 ++i)
                mSharedFaces.push_back(corners[i][2] / 3);
            mSharedStart.push_back(int(mSharedFaces.size()));
        }
    }
    catch (const std::bad_alloc&)
    {
        mShared.clear();
        mSharedStart.clear();
        mSharedFaces.clear();
        return false;
    }
    return true;
}
} // namespace Vyx::Devices
