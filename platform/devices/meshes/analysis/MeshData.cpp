#include "platform/devices/meshes/analysis/MeshData.h"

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
        // in ascending order, so the first of a group is its smallest.
        size_t capacity = 16;
        while (capacity < size_t(n) * 2)
            capacity <<= 1;
        std::vector<int> slots(capacity, -1);
        const size_t mask = capacity - 1;
        for (int v = 0; v < n; ++v)
        {
            const float* p = Position(uint32_t(v));
            if (!used[size_t(v)] || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            {
                binding.Exclude(v);
                continue;
            }
            table[size_t(v)] = v;
            const uint32_t k[3] = {KeyBits(p[0]), KeyBits(p[1]), KeyBits(p[2])};
            size_t s = size_t(HashPosition(k)) & mask;
            for (;; s = (s + 1) & mask)
            {
                const int w = slots[s];
                if (w < 0)
                {
                    slots[s] = v;
                    break;
                }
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
        mFaces.resize(size_t(mStart.back()));
        std::vector<int> fill(mStart.begin(), mStart.end() - 1);
        for (size_t c = 0; c < size_t(faces) * 3; ++c)
            if (w[c] >= 0)
                mFaces[size_t(fill[size_t(w[c])]++)] = int(c / 3);
    }
    catch (const std::bad_alloc&)
    {
        mStart.clear();
        mFaces.clear();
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
        mTwin.assign(size_t(faces) * 3, kNoEdge);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const int* w = mesh.WeldedCorners();
    // Vertex by vertex: every corner ends at exactly one welded vertex b. Of
    // the triangles at b, those going b -> a hold the twins of the corners
    // going a -> b; a second triangle going a -> b is a rival (non-manifold).
    const int vertices = mesh.VertexCount();
    tbb::parallel_for(
        tbb::blocked_range<int>(0, vertices, 2048),
        [&](const tbb::blocked_range<int>& r)
        {
            struct Side
            {
                int vertex, corner;
            };
            std::vector<Side> outgoing, incoming;
            for (int b = r.begin(); b < r.end(); ++b)
            {
                int count;
                const int* list = vf->Faces(b, count);
                if (count == 0)
                    continue;
                outgoing.clear();
                incoming.clear();
                for (int i = 0; i < count; ++i)
                {
                    const int g = 3 * list[i];
                    const int j = w[g] == b ? 0 : w[g + 1] == b ? 1 : 2;
                    outgoing.push_back(Side{w[g + (j + 1) % 3], g + j});
                    incoming.push_back(Side{w[g + (j + 2) % 3], g + (j + 2) % 3});
                }
                // One sweep per incoming corner finds its twin and any rival.
                for (const Side& in : incoming)
                {
                    int twin = -1, twins = 0, same = 0;
                    for (size_t k = 0; k < outgoing.size(); ++k)
                    {
                        if (outgoing[k].vertex == in.vertex)
                            twin = outgoing[k].corner, ++twins;
                        same += incoming[k].vertex == in.vertex;
                    }
                    mTwin[size_t(in.corner)] = same == 1 && twins <= 1 ? (twins == 1 ? twin : kBoundary) : kNoEdge;
                }
            }
        });
    return true;
}
} // namespace Vyx::Devices
