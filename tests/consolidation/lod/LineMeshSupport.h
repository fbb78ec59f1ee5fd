/*
 * Builds small line meshes in the layouts that the line effects draw. LineFormat describes a
 * vertex and LineMesh writes its floats in that same order, so the two must change together. In
 * each layout the corner code comes last, which lets tests find it from the stride alone.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/objects/math/Vector.h"

namespace LODWorldTests
{
using namespace Vyx;
using Devices::VertexField;

// The vertex layouts the line effects draw, as meshes hold them.
enum class ELine
{
    // Seven floats: start at 0, end at 3, corner code at 6.
    eSegment,
    // Thirteen floats: the points before, start, end and after at 0, 3, 6 and 9, then the corner
    // code at 12.
    eSolidPolyline,
    // As the solid polyline, but with two distances at 12 and 13, which push the corner code to
    // 14.
    ePatternedPolyline
};

inline Devices::AVertexFormat* LineFormat(ELine kind)
{
    Devices::AVertexFormat f;
    f.AddField(VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0, 0));
    if (kind == ELine::eSegment)
    {
        f.AddField(VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 3, 0));
        f.AddField(VertexField(Devices::eFieldFloat1, Devices::eUsageTexCoord, 6, 1));
    }
    else
    {
        // Texture coordinates 0 to 2 lie at offsets 3, 6 and 9, counted in floats. The position
        // field is thus the point before the segment, not its start.
        for (int i = 0; i < 3; ++i)
            f.AddField(VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 3 + 3 * i, i));
        if (kind == ELine::eSolidPolyline)
            f.AddField(VertexField(Devices::eFieldFloat1, Devices::eUsageTexCoord, 12, 3));
        else
        {
            f.AddField(VertexField(Devices::eFieldFloat2, Devices::eUsageTexCoord, 12, 3));
            f.AddField(VertexField(Devices::eFieldFloat1, Devices::eUsageTexCoord, 14, 4));
        }
    }
    // The local format only serves as the description to look up; the pointer returned belongs to
    // the cache and outlives it.
    return Devices::FormatCache::Acquire(f);
}

// A line mesh through the points: one quad (four vertices, corner codes 0 to
// 3, two triangles) per segment. Segments hold their start and end; polyline
// vertices also the points before and after, and the patterned ones the
// distances 100 and 200, which merging must replace.
inline Devices::SimpleMesh* LineMesh(ELine kind, const std::vector<vec3<float>>& points)
{
    Devices::AVertexFormat* format = LineFormat(kind);
    const int stride = format->Stride(0);
    // Needs at least two points: n points make n - 1 segments.
    const int segments = static_cast<int>(points.size()) - 1;
    std::vector<float> data;
    std::vector<uint16_t> indices;
    auto put = [&](const vec3<float>& p)
    {
        data.push_back(p.x);
        data.push_back(p.y);
        data.push_back(p.z);
    };
    for (int s = 0; s < segments; ++s)
    {
        const vec3<float>& a = points[static_cast<size_t>(s)];
        const vec3<float>& b = points[static_cast<size_t>(s + 1)];
        // The ends of the line have no neighbour, so the first segment repeats its own start and
        // the last its own end. With three points, segment 0 has points[2] after it, while segment
        // 1 falls back to b.
        const vec3<float>& before = s > 0 ? points[static_cast<size_t>(s - 1)] : a;
        const vec3<float>& after = s + 2 <= segments ? points[static_cast<size_t>(s + 2)] : b;
        // The four vertices of a quad hold the same points and differ only in the corner code.
        for (int corner = 0; corner < 4; ++corner)
        {
            if (kind == ELine::eSegment)
            {
                put(a);
                put(b);
            }
            else
            {
                put(before);
                put(a);
                put(b);
                put(after);
                if (kind == ELine::ePatternedPolyline)
                {
                    data.push_back(100.0f);
                    data.push_back(200.0f);
                }
            }
            data.push_back(static_cast<float>(corner));
        }
        // Segments share no vertices: segment 1 uses vertices 4 to 7, with the indices 4, 5, 6, 6,
        // 5, 7. The 16-bit indices reach as far as 16384 segments.
        const uint16_t v = static_cast<uint16_t>(4 * s);
        for (uint16_t i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<uint16_t>(v + i));
    }
    // Catches a layout and a writing order that have drifted apart, since the buffer below gets
    // only a pointer and a vertex count. Two patterned segments make 15 * 4 * 2 = 120 floats.
    EXPECT_EQ(data.size(), static_cast<size_t>(stride * 4 * segments));
    auto* vb = Devices::BufferCache::CreateVertexBuffer(format, 4 * segments, data.data());
    auto* ib = Devices::BufferCache::CreateIndexBuffer(static_cast<int>(indices.size()), 0, indices.data());
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib);
}

} // namespace LODWorldTests
