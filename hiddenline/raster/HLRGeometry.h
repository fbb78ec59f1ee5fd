#pragma once

#include <cstdint>

namespace Vyx
{
namespace HLR
{
// A point of a hidden-line segment, in doubles.
struct Point
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// A segment from start to end.
struct ParamLine
{
    Point start;
    Point end;
    ParamLine() = default;
    ParamLine(const Point& s, const Point& e) : start(s), end(e) {}
};

// A homogeneous point in doubles.
struct HPoint
{
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
};

// A point in the plane.
struct PointFlt
{
    float x = 0.0f, y = 0.0f;
};

// Clip-code bits of a transformed vertex.
namespace ClipCode
{
constexpr uint32_t kLeft = 1;    // x < -w
constexpr uint32_t kRight = 2;   // x > w
constexpr uint32_t kBottom = 4;  // y < -w
constexpr uint32_t kTop = 8;     // y > w
constexpr uint32_t kNear = 16;   // z < -w
constexpr uint32_t kFar = 32;    // z > w
} // namespace ClipCode

// A vertex in clip space with its clip code.
struct Vertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    uint32_t clipCode = 0;
};
} // namespace HLR
} // namespace Vyx
