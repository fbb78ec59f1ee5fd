#pragma once

#include <vector>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/platform/devices/meshes/analysis/TriangleShapes.h"

namespace Vyx::Graphics::Testing
{
using Devices::Testing::Shape;

// A draw context looking from `eye` at the origin, perspective or parallel.
struct EdgeView
{
    Objects::AutoPtr<Devices::RecordingDevice> device{new Devices::RecordingDevice(u"RecordingDevice", false, 200, 200)};
    Objects::AutoPtr<Devices::ADrawContext> dc;

    explicit EdgeView(vec3<float> eye = vec3<float>(0, 0, 5), bool perspective = true, float fov = 0.8f,
                      vec3<float> target = vec3<float>(0, 0, 0))
    {
        dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        dc->ReleaseRef();
        Look(eye, perspective, fov, target);
    }
    void Look(vec3<float> eye, bool perspective = true, float fov = 0.8f, vec3<float> target = vec3<float>(0, 0, 0))
    {
        Objects::AutoPtr<Objects::SharedMatrix> view(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, target, vec3<float>(0, 1, 0))));
        Objects::AutoPtr<Objects::SharedMatrix> projection(new Objects::SharedMatrix(
            perspective ? Objects::ADevMatrix::ComputeFOVProjection(fov, 1.0f, 0.5f, 50.0f, true)
                        : Objects::ADevMatrix::ComputeOrthoProjection(6.0f, 6.0f, 0.5f, 50.0f, true)));
        dc->ViewMatrix(view.Get());
        dc->ProjMatrix(projection.Get());
    }
};

// The cube with a vertex of its own per face corner, carrying the face's normal.
inline Shape NormalCube(std::vector<float>& normals)
{
    Shape cube = Devices::Testing::Cube(), out;
    normals.clear();
    for (size_t t = 0; t < cube.triangles.size(); t += 6)
    {
        // The quad a b c d is triangles (a b c) (a c d).
        const uint32_t q[4] = {cube.triangles[t], cube.triangles[t + 1], cube.triangles[t + 2], cube.triangles[t + 5]};
        const float* p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = &cube.xyz[q[k] * 3];
        float n[3];
        for (int k = 0; k < 3; ++k)
            n[k] = p[0][k] == p[1][k] && p[1][k] == p[2][k] ? p[0][k] : 0.0f;
        const uint32_t base = uint32_t(out.xyz.size() / 3);
        for (int k = 0; k < 4; ++k)
        {
            out.xyz.insert(out.xyz.end(), p[k], p[k] + 3);
            normals.insert(normals.end(), n, n + 3);
        }
        out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return out;
}

// Vertices of position and normal, interleaved.
inline Objects::AutoPtr<Devices::AVertexBuffer> NormalVertices(const Shape& s, const std::vector<float>& normals)
{
    std::vector<float> data;
    for (size_t v = 0; v < s.xyz.size() / 3; ++v)
    {
        data.insert(data.end(), &s.xyz[v * 3], &s.xyz[v * 3] + 3);
        data.insert(data.end(), &normals[v * 3], &normals[v * 3] + 3);
    }
    return Objects::AutoPtr<Devices::AVertexBuffer>(new Devices::AVertexBuffer(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal), int(s.xyz.size() / 3), data.data()));
}
} // namespace Vyx::Graphics::Testing
