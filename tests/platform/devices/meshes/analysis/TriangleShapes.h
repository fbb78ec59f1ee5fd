#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

// Triangle meshes for the tests of mesh analysis and edge extraction.
namespace Vyx::Devices::Testing
{
struct Shape
{
    std::vector<float> xyz;
    std::vector<uint32_t> triangles;
};

// The unit cube [-1, 1]^3: 8 shared corners, 12 outward triangles.
inline Shape Cube()
{
    Shape s;
    for (int i = 0; i < 8; ++i)
        s.xyz.insert(s.xyz.end(), {i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    // Each face as a quad (counter-clockwise from outside), cut along a - c.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        s.triangles.insert(s.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return s;
}

// A sphere of rings x segments quads with shared vertices (the poles' rows
// hold degenerate triangles), radius r, outward.
inline Shape Sphere(int rings, int segments, float r = 1.0f)
{
    Shape s;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const double t = pi * i / rings, p = 2 * pi * j / segments;
            s.xyz.insert(s.xyz.end(), {float(r * std::sin(t) * std::cos(p)), float(r * std::sin(t) * std::sin(p)),
                                       float(r * std::cos(t))});
        }
    auto v = [&](int i, int j) { return uint32_t(i * segments + (j % segments)); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            s.triangles.insert(s.triangles.end(),
                               {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    return s;
}

// Fins triangles on the edge (0, 0, -1) - (0, 0, 1), all running it the
// same way, their third corners spread round it on the unit circle.
inline Shape Fan(int fins)
{
    Shape s;
    s.xyz = {0, 0, -1, 0, 0, 1};
    for (int k = 0; k < fins; ++k)
    {
        const double a = 6.283185307179586 * k / fins;
        s.xyz.insert(s.xyz.end(), {float(std::cos(a)), float(std::sin(a)), 0.0f});
        s.triangles.insert(s.triangles.end(), {0, 1, uint32_t(2 + k)});
    }
    return s;
}

// A torus about the z axis (radii R and r) of meridians x sections quads
// with shared vertices, outward.
inline Shape Torus(int meridians, int sections, double R = 3.0, double r = 1.0)
{
    Shape s;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < meridians; ++i)
        for (int j = 0; j < sections; ++j)
        {
            const double u = 2 * pi * i / meridians, v = 2 * pi * j / sections;
            s.xyz.insert(s.xyz.end(), {float((R + r * std::cos(v)) * std::cos(u)),
                                       float((R + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v))});
        }
    auto v = [&](int i, int j) { return uint32_t((i % meridians) * sections + (j % sections)); };
    for (int i = 0; i < meridians; ++i)
        for (int j = 0; j < sections; ++j)
            s.triangles.insert(s.triangles.end(),
                               {v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    return s;
}

inline Objects::AutoPtr<AVertexBuffer> Vertices(const Shape& s, uint32_t format = eVFPosition)
{
    return Objects::AutoPtr<AVertexBuffer>(new AVertexBuffer(FormatCache::Acquire(format), int(s.xyz.size() / 3), s.xyz.data()));
}

inline Objects::AutoPtr<AIndexBuffer> Indices(const Shape& s)
{
    return Objects::AutoPtr<AIndexBuffer>(new AIndexBuffer(int(s.triangles.size()), 4, s.triangles.data()));
}

inline Objects::AutoPtr<SimpleMesh> Mesh(const Shape& s)
{
    return Objects::AutoPtr<SimpleMesh>(
        new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, Vertices(s).Get(), Indices(s).Get()));
}
} // namespace Vyx::Devices::Testing
