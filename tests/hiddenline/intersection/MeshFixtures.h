/*
 * Builds small meshes for the tests from plain lists of floats and indices. The shape builders
 * only work out corner positions and triangle indices, then hand both to MakeMesh, which wraps
 * them in device buffers and a SimpleMesh. SpherePositions stands apart from its mesh so that a
 * caller can also have the raw floats. AddMesh puts a finished mesh into the data of an occurrence
 * and keeps its lists and vertex total in step.
 */
#pragma once

#include <cmath>
#include <vector>

#include "hiddenline/intersection/OccurrenceData.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace IntersectionFixtures
{
using namespace Vyx;

// A mesh of positions (three floats each) with optional 32-bit indices.
inline Objects::AutoPtr<Devices::IRenderGeom> MakeMesh(const std::vector<float>& positions,
                                                       const std::vector<uint32_t>& indices = {},
                                                       Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST)
{
    Objects::AutoPtr<Devices::AVertexFormat> format = Objects::MakeShared<Devices::AVertexFormat>();
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    Objects::AutoPtr<Devices::AVertexBuffer> vb =
        Objects::MakeShared<Devices::AVertexBuffer>(format.Get(), static_cast<int>(positions.size() / 3), positions.data());
    // Stays null for an empty index list, so the mesh is then made without an index buffer.
    Objects::AutoPtr<Devices::AIndexBuffer> ib;
    // The 4 matches the four bytes of each uint32_t index and has to change with the element type.
    if (!indices.empty())
        ib = Objects::MakeShared<Devices::AIndexBuffer>(static_cast<int>(indices.size()), 4, indices.data());
    return Objects::AutoPtr<Devices::IRenderGeom>(Objects::MakeShared<Devices::SimpleMesh>(type, vb.Get(), ib.Get()));
}

// An axis-aligned cube of edge 2 × half around a centre: 8 vertices, 12
// triangles.
inline Objects::AutoPtr<Devices::IRenderGeom> MakeCube(float cx, float cy, float cz, float half)
{
    std::vector<float> p;
    // The three low bits of i choose the side on x, y and z: i = 5 (binary 101) gives +x, -y, +z.
    // The index list below depends on this numbering.
    for (int i = 0; i < 8; ++i)
    {
        p.push_back(cx + ((i & 1) ? half : -half));
        p.push_back(cy + ((i & 2) ? half : -half));
        p.push_back(cz + ((i & 4) ? half : -half));
    }
    // Two triangles per face in the order -z, +z, -y, +y, -x, +x, wound so that their normals
    // point outward for a positive half. For example 0, 2, 1 runs along +y and then +x, which
    // gives a normal along -z.
    const std::vector<uint32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MakeMesh(p, idx);
}

// The cube of MakeCube turned by 45 degrees about the z axis.
inline Objects::AutoPtr<Devices::IRenderGeom> MakeTurnedCube(float cx, float cy, float cz, float half)
{
    std::vector<float> p;
    const double r = 1.0 / std::sqrt(2.0);
    for (int i = 0; i < 8; ++i)
    {
        // The offsets are rotated about the centre in double and narrowed to float only once the
        // centre is added. With half = 1 the corner (1, 1) lands at (0, 1.414), so the turned cube
        // reaches further along x and y than the straight one. A rotation keeps the winding, so
        // the indices of MakeCube still fit.
        const double x = (i & 1) ? half : -half, y = (i & 2) ? half : -half;
        p.push_back(static_cast<float>(cx + (x - y) * r));
        p.push_back(static_cast<float>(cy + (x + y) * r));
        p.push_back(cz + ((i & 4) ? half : -half));
    }
    const std::vector<uint32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MakeMesh(p, idx);
}

// A closed sphere of `rings` × `segments` quads around a centre: one vertex
// per pole, triangle fans there, outward.
inline std::vector<float> SpherePositions(float cx, float cy, float cz, float r, int rings, int segments,
                                          std::vector<uint32_t>& idx)
{
    const double pi = 3.14159265358979323846;
    // The north pole is vertex 0, then come rings - 1 circles of `segments` vertices, then the
    // south pole. With 4 rings and 8 segments that is 1 + 24 + 1 = 26 vertices, and south is 25.
    // There must be at least 2 rings, since the pole fans need a circle between them.
    std::vector<float> p = {cx, cy, cz + r};
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const double t = pi * i / rings, f = 2 * pi * j / segments;
            p.insert(p.end(), {static_cast<float>(cx + r * std::sin(t) * std::cos(f)),
                               static_cast<float>(cy + r * std::sin(t) * std::sin(f)),
                               static_cast<float>(cz + r * std::cos(t))});
        }
    p.insert(p.end(), {cx, cy, cz - r});
    const uint32_t south = static_cast<uint32_t>(p.size() / 3 - 1);
    // Index of vertex j on circle i, where i runs from 1 to rings - 1. The modulo closes the seam:
    // with 8 segments v(1, 8) is v(1, 0), which is 1, so no vertices are doubled there.
    auto v = [&](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * segments + (j % segments)); };
    // Whatever the caller's vector held is dropped, so the indices always belong to the returned
    // positions.
    idx.clear();
    for (int j = 0; j < segments; ++j)
    {
        idx.insert(idx.end(), {0, v(1, j), v(1, j + 1)});
        // Each quad between two neighbouring circles gives two triangles. With 2 rings there is a
        // single circle, so this loop does not run and the two fans meet.
        for (int i = 1; i + 1 < rings; ++i)
            idx.insert(idx.end(), {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
        idx.insert(idx.end(), {v(rings - 1, j), south, v(rings - 1, j + 1)});
    }
    return p;
}

inline Objects::AutoPtr<Devices::IRenderGeom> MakeSphere(float cx, float cy, float cz, float r, int rings,
                                                         int segments)
{
    std::vector<uint32_t> idx;
    const std::vector<float> p = SpherePositions(cx, cy, cz, r, rings, segments, idx);
    return MakeMesh(p, idx);
}

// The same cube with each face cut into n × n squares of two triangles.
inline Objects::AutoPtr<Devices::IRenderGeom> MakeGridCube(float cx, float cy, float cz, float half, int n)
{
    // Faces do not share vertices: each has its own (n + 1) × (n + 1) grid, so n = 2 gives 54
    // vertices and 48 triangles. n must be at least 1 because it is a divisor.
    std::vector<float> p;
    std::vector<uint32_t> idx;
    const float c[3] = {cx, cy, cz};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // Taken before the face adds its vertices, so it is the index of the face's first one.
            const uint32_t base = static_cast<uint32_t>(p.size() / 3);
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                {
                    float q[3];
                    q[axis] = c[axis] + sign * half;
                    // The product is a float before the division, so i / n is not truncated: half
                    // = 1, n = 4, i = 1 gives a step of 0.5 from the low edge.
                    q[(axis + 1) % 3] = c[(axis + 1) % 3] - half + 2 * half * i / n;
                    q[(axis + 2) % 3] = c[(axis + 2) % 3] - half + 2 * half * j / n;
                    p.insert(p.end(), q, q + 3);
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                {
                    // j runs fastest, so b is one further along j and d one row further along i.
                    // For n = 2, base = 0, i = 1, j = 0 the square is a = 3, b = 4, d = 6, e = 7.
                    const uint32_t a = base + static_cast<uint32_t>(i * (n + 1) + j), b = a + 1,
                                   d = a + static_cast<uint32_t>(n + 1), e = d + 1;
                    for (uint32_t v : {a, d, b, b, d, e})
                        idx.push_back(v);
                }
        }
    return MakeMesh(p, idx);
}

// Meshes and matrices grow together, so entry i of one belongs to entry i of the other. A mesh
// without a matrix still adds an empty entry to keep them aligned.
inline void AddMesh(Graphics::IntersectionEdges::OccurrenceNode::OccurrenceData& data,
                    Objects::AutoPtr<Devices::IRenderGeom> mesh, Objects::SharedMatrix* matrix = nullptr)
{
    data.mVertexTotal += static_cast<uint32_t>(mesh->VertexCount());
    data.mMeshes.push_back(mesh);
    data.mMatrices.push_back(Objects::AutoPtr<Objects::SharedMatrix>(matrix));
}
} // namespace IntersectionFixtures
