/*
 * Builds or fills vertex data for buffers that callers already hold: missing channels, an extra
 * field, planar texture coordinates and the triangles of a polygon. The functions are independent
 * of each other and keep no state between calls. Those that touch vertex memory directly hold the
 * buffer's lock and convert strides and offsets from 32-bit words to bytes. New buffers are handed
 * back without a reference of their own, which is why the reference counts are handled by hand
 * here.
 */
#include "platform/devices/meshes/MeshSupplement.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

// Lets a temporary SimpleMesh do the work and takes over its vertex buffer if that is a new one.
// On failure *vertices is left as it was. The two unnamed flags have no effect.
bool MeshSupplement::ComputeMissingData(AVertexBuffer** vertices, AVertexFormat* format,
                                        AIndexBuffer* indices, Vyx::Objects::EPrimitiveType primitiveType,
                                        bool, bool)
{
    if (!vertices || !*vertices || !format)
        return false;
    // The buffers keep the counts they came with, even when nobody holds them: a
    // temporary mesh must not destroy them.
    AVertexBuffer* original = *vertices;
    original->AddRef();
    if (indices)
        indices->AddRef();
    Vyx::Objects::AutoPtr<SimpleMesh> mesh =
        Vyx::Objects::MakeShared<SimpleMesh>(primitiveType, original, indices);
    bool ok = false;
    if (mesh)
    {
        ok = mesh->ComputeMissingVertexData(format);
        AVertexBuffer* result = mesh->VertexBuffer();
        // The mesh may succeed with the original buffer still in place, when there was nothing to
        // add; then *vertices needs no change.
        const bool replaced = ok && result != original;
        // A new buffer outlives the mesh, with no count of its own.
        if (replaced)
            result->AddRef();
        // The mesh has to go while the extra reference is held. Lowering the count first would let
        // the mesh destroy the new buffer as it lets go.
        mesh = nullptr;
        if (replaced)
        {
            result->RefCount(result->RefCount() - 1);
            *vertices = result;
        }
    }
    // Sets the count directly instead of releasing. A buffer that came with count 0 stands at 1
    // after AddRef, is back at 1 once the mesh is gone, and returns to 0 here while staying alive.
    original->RefCount(original->RefCount() - 1);
    if (indices)
        indices->RefCount(indices->RefCount() - 1);
    return ok;
}

// Cuts off one ear at a time until three corners remain, working on a projection of the polygon to
// two axes. The result is gathered aside and copied to indices at the very end, so a failure at
// any step leaves them untouched.
bool MeshSupplement::TriangulatePolygon(AVertexBuffer* vertices, int n, const uint32_t* polygon,
                                        uint32_t* indices, int capacity, void*)
{
    // A polygon of n corners always gives n - 2 triangles: five corners need room for 9 indices.
    if (!vertices || !polygon || !indices || n < 3 || capacity < (n - 2) * 3 || !vertices->VertexFormat())
        return false;
    const AVertexFormat* format = vertices->VertexFormat();
    const int pos = format->PositionElement();
    if (pos < 0)
        return false;
    const VertexField& field = format->Field(pos);
    const size_t stride = static_cast<size_t>(format->Stride(field.stream)) * 4;
    std::vector<double> xyz;
    try
    {
        xyz.resize(static_cast<size_t>(n) * 3);
    }
    catch (...)
    {
        // Out of memory: nothing is triangulated and the caller hears false.
        return false;
    }
    {
        // The lock covers only this copy; everything after it works on xyz.
        std::lock_guard guard(vertices->Lock());
        const uint8_t* data = vertices->StreamData(field.stream);
        for (int i = 0; i < n; ++i)
        {
            if (polygon[i] >= static_cast<uint32_t>(vertices->VertexCount()))
                return false;
            float p[3];
            std::memcpy(p, data + polygon[i] * stride + static_cast<size_t>(field.offset) * 4, sizeof(p));
            for (int k = 0; k < 3; ++k)
                xyz[static_cast<size_t>(i) * 3 + static_cast<size_t>(k)] = p[k];
        }
    }
    // Newell's normal gives the plane; the polygon is projected along its largest axis.
    double normal[3] = {0, 0, 0};
    // The sum is twice the area along each axis. A unit square running counter-clockwise in x-y
    // gives (0, 0, 2).
    for (int i = 0; i < n; ++i)
    {
        const double* a = &xyz[static_cast<size_t>(i) * 3];
        const double* b = &xyz[static_cast<size_t>((i + 1) % n) * 3];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    int drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(normal[k]) > std::fabs(normal[drop]))
            drop = k;
    // The largest component being zero means the polygon encloses no area, so there is no plane to
    // project to.
    if (normal[drop] == 0.0)
        return false;
    // Taking the axes in cyclic order keeps the projection from being mirrored: dropping y gives u
    // = z and v = x.
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    // Counter-clockwise in the projection when the normal points along +drop.
    const double orientation = normal[drop] > 0 ? 1.0 : -1.0;
    auto px = [&](int i) { return xyz[static_cast<size_t>(i) * 3 + static_cast<size_t>(u)]; };
    auto py = [&](int i) { return xyz[static_cast<size_t>(i) * 3 + static_cast<size_t>(v)]; };
    // Twice the signed area of the triangle a, b, c. With orientation applied, a convex corner is
    // positive whichever way the polygon winds.
    auto cross = [&](int a, int b, int c)
    { return ((px(b) - px(a)) * (py(c) - py(a)) - (py(b) - py(a)) * (px(c) - px(a))) * orientation; };
    // The ring holds places in polygon, not vertex indices; those are looked up when a triangle is
    // written.
    std::vector<int> ring;
    std::vector<uint32_t> out;
    try
    {
        ring.resize(static_cast<size_t>(n));
        // Reserves the whole result, so that the push_back calls below have no need to allocate
        // outside the try block.
        out.reserve(static_cast<size_t>(n - 2) * 3);
    }
    catch (...)
    {
        // Out of memory: nothing is triangulated and the caller hears false.
        return false;
    }
    for (int i = 0; i < n; ++i)
        ring[static_cast<size_t>(i)] = i;
    int guard = 0;
    size_t at = 0;
    while (ring.size() > 3)
    {
        const size_t m = ring.size();
        // Adding m before subtracting 1 keeps the unsigned index from wrapping when at is 0.
        const int a = ring[(at + m - 1) % m], b = ring[at % m], c = ring[(at + 1) % m];
        bool ear = cross(a, b, c) > 0.0;
        for (size_t j = 0; ear && j < m; ++j)
        {
            const int q = ring[j];
            if (q == a || q == b || q == c)
                continue;
            // Another vertex inside (or on the edge of) the candidate spoils the ear.
            if (cross(a, b, q) >= 0.0 && cross(b, c, q) >= 0.0 && cross(c, a, q) >= 0.0)
                ear = false;
        }
        if (ear)
        {
            out.push_back(polygon[a]);
            out.push_back(polygon[b]);
            out.push_back(polygon[c]);
            // After the erase, at already points to the corner that followed; it only has to wrap
            // when the last one was removed.
            ring.erase(ring.begin() + static_cast<long>(at % m));
            guard = 0;
            if (at >= ring.size())
                at = 0;
        }
        else
        {
            at = (at + 1) % m;
            // The counter restarts with each ear cut, so passing m means that every remaining
            // corner was tried without success.
            if (++guard > static_cast<int>(m))
                return false; // no ear left: self-intersecting or degenerate
        }
    }
    // The last three corners are a triangle as they stand. With the n - 3 ears before, that makes
    // n - 2.
    out.push_back(polygon[ring[0]]);
    out.push_back(polygon[ring[1]]);
    out.push_back(polygon[ring[2]]);
    std::memcpy(indices, out.data(), out.size() * sizeof(uint32_t));
    return true;
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{
// Builds the wider format on a clone, so the source buffer's format stays as it is, then copies
// each vertex and zeroes the added bytes.
AVertexBuffer* MeshSupplement::AddField(AVertexBuffer* buffer, int usage, int type, bool, bool)
{
    AVertexFormat* format = buffer ? buffer->VertexFormat() : nullptr;
    if (!format || format->Contains(usage))
        return nullptr;
    const VertexField field(type, usage, -1, 0, 0);
    if (field.SizeInWords() <= 0)
        return nullptr;
    Vyx::Objects::AutoPtr<AVertexFormat> extended(format->Clone());
    if (!extended)
        return nullptr;
    extended->AddField(field);
    AVertexFormat* canonical = FormatCache::Acquire(*extended);
    if (!canonical)
        return nullptr;
    const int count = buffer->VertexCount();
    auto* result = new (std::nothrow) AVertexBuffer(canonical, count, nullptr, buffer->Usage(), buffer->Access(),
                                                    buffer->State(), buffer->VirtualDevice());
    if (!result)
        return nullptr;
    // The copy below pairs streams by number, so both buffers must have the same count of them.
    if (!result->IsValid() || result->StreamCount() != buffer->StreamCount())
    {
        // Nobody has taken a reference yet, so the buffer is deleted directly.
        delete result;
        return nullptr;
    }
    std::lock_guard guard(buffer->Lock());
    for (int s = 0; s < buffer->StreamCount(); ++s)
    {
        const size_t from = size_t(buffer->Stride(s)) * 4, to = size_t(result->Stride(s)) * 4;
        const uint8_t* src = buffer->StreamData(s);
        auto* dst = static_cast<uint8_t*>(result->Map(s, eMapWrite));
        if (!dst || !src)
        {
            if (dst)
                result->UnMap(s);
            delete result;
            return nullptr;
        }
        for (int v = 0; v < count; ++v)
        {
            // The new field sits behind the old ones, so an old vertex is the front part of the
            // new one. Adding two floats to a 12-byte vertex copies 12 bytes and zeroes 8. In a
            // stream that did not grow, the zeroed length is 0.
            std::memcpy(dst + size_t(v) * to, src + size_t(v) * from, from);
            std::memset(dst + size_t(v) * to + from, 0, to - from);
        }
        result->UnMap(s);
    }
    return result;
}

// Projects each position onto two axes. The axes are used as given, so their length scales the
// result: with origin (1, 0, 0) and uAxis (0.5, 0, 0), the point (5, 2, 0) gets u = 4 * 0.5 = 2.
bool MeshSupplement::CreatePlanarUV(AVertexBuffer* buffer, const float uAxis[3], const float vAxis[3],
                                    const float origin[3], int, void*)
{
    AVertexFormat* format = buffer ? buffer->VertexFormat() : nullptr;
    if (!format)
        return false;
    const int pi = format->IndexOf(eUsagePosition), ti = format->IndexOf(eUsageTexCoord);
    if (pi < 0 || ti < 0 || format->Field(pi).type != eFieldFloat3 || format->Field(ti).type != eFieldFloat2)
        return false;
    const VertexField& pf = format->Field(pi);
    const VertexField& tf = format->Field(ti);
    const int count = buffer->VertexCount();
    // One lock spans reading the positions and writing the coordinates, so both belong to the same
    // state of the buffer.
    std::lock_guard guard(buffer->Lock());
    const uint8_t* positions = buffer->StreamData(pf.stream);
    // Positions are copied out first: the two fields may share a stream,
    // and mapping it for writing may move its data.
    std::vector<float> xyz(size_t(count) * 3);
    if (!positions && count > 0)
        return false;
    const size_t pStride = size_t(buffer->Stride(pf.stream));
    for (int i = 0; i < count; ++i)
        std::memcpy(&xyz[size_t(i) * 3], positions + (size_t(i) * pStride + size_t(pf.offset)) * 4, 12);
    auto* dst = static_cast<uint8_t*>(buffer->Map(tf.stream, eMapWrite));
    if (!dst)
        return false;
    const size_t tStride = size_t(buffer->Stride(tf.stream));
    for (int i = 0; i < count; ++i)
    {
        const float* p = &xyz[size_t(i) * 3];
        const float d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        const float uv[2] = {d[0] * uAxis[0] + d[1] * uAxis[1] + d[2] * uAxis[2],
                             d[0] * vAxis[0] + d[1] * vAxis[1] + d[2] * vAxis[2]};
        // Writes just the two floats of this field and steps over the rest of each vertex.
        std::memcpy(dst + (size_t(i) * tStride + size_t(tf.offset)) * 4, uv, 8);
    }
    buffer->UnMap(tf.stream);
    return true;
}
} // namespace Vyx::Devices
