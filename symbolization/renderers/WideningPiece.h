#pragma once

#include "platform/objects/math/Vector.h"

namespace Vyx::Graphics
{
// One piece of a widened line (a segment, cap, join or dot) as the
// emitters build it before it goes into the builders: its vertices, their
// antialias coordinates (stream 6) and their offsets from the piece's
// anchor over the half-width (stream 7).
struct WideningPiece
{
    // The largest piece, a round join over a half turn, has 39 vertices.
    static constexpr int kMaxVertices = 96;

    vec3<float> anchor{0.0f, 0.0f, 0.0f};
    int count = 0;
    float position[3 * kMaxVertices];
    float stream6[3 * kMaxVertices];
    float stream7[3 * kMaxVertices];

    // Appends a vertex at p whose stream-7 offset is (p - anchor) / hw.
    int Add(const vec3<float>& p, float hw)
    {
        const float inv = hw != 0.0f ? 1.0f / hw : 0.0f;
        return AddWithOffset(p, {(p.x - anchor.x) * inv, (p.y - anchor.y) * inv, (p.z - anchor.z) * inv});
    }
    int AddWithOffset(const vec3<float>& p, const vec3<float>& offset)
    {
        if (count >= kMaxVertices)
            return -1;
        float* q = position + 3 * count;
        q[0] = p.x, q[1] = p.y, q[2] = p.z;
        float* o = stream7 + 3 * count;
        o[0] = offset.x, o[1] = offset.y, o[2] = offset.z;
        float* s = stream6 + 3 * count;
        s[0] = s[1] = s[2] = 0.0f;
        return count++;
    }
    void Coord(int vertex, float a, float b, float c)
    {
        if (vertex < 0 || vertex >= count)
            return;
        float* s = stream6 + 3 * vertex;
        s[0] = a, s[1] = b, s[2] = c;
    }
};
} // namespace Vyx::Graphics
