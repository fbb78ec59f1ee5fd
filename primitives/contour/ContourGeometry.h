#pragma once

#include "primitives/contour/ContourSet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Geometric operations shared by the fill and the normalization: the choice
// of the two coordinates a set is processed in, the normal and convexity of
// one contour, and a point-inside test for a whole set.

namespace Vyx::Tarvik
{

// The line tolerance of the fill and the normalization: a vertex is on an
// edge's line when its distance from the line is at most kOnLine of the
// edge's length plus kRounding of the largest coordinate magnitude of the
// edge, the rounding of a coordinate with room for the rounding of the
// points that placed the vertex on the edge.
constexpr double kOnLine = 1e-6;
constexpr double kRounding = 4.0 / 16777216.0;

// Coordinate of a point by axis number (0 = x, 1 = y, 2 = z).
inline float ZR_Coord(const ZR_Point& p, int32_t axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Whether every coordinate of the points is finite: a float is not when all
// its exponent bits are set, and adding one to the exponent then carries into
// the sign bit. The coordinates are read two at a time.
inline bool ZR_All_Finite(int32_t pointCount, const ZR_Point* points)
{
    constexpr uint64_t kExponents = 0x7f8000007f800000u, kOnes = 0x0080000000800000u;
    constexpr uint64_t kSigns = 0x8000000080000000u;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points);
    size_t size = pointCount > 0 ? size_t(pointCount) * sizeof(ZR_Point) : 0;
    uint64_t carry = 0;
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= size; at += sizeof(uint64_t))
    {
        uint64_t two;
        std::memcpy(&two, bytes + at, sizeof(two));
        carry |= (two & kExponents) + kOnes;
    }
    if (at < size)
    {
        uint32_t one;
        std::memcpy(&one, bytes + at, sizeof(one));
        carry |= (one & uint32_t(kExponents)) + uint32_t(kOnes);
    }
    return (carry & kSigns) == 0;
}

// Chooses mAxisU and mAxisV from all points of a set taken as one closed
// polygon: the dominant component of its normal is dropped.
void ZR_Choose_Axes(ZR_Contour_Processing_Info* info, int32_t pointCount, const ZR_Point* points);

// Four times the vector area of the closed contour; its direction follows
// the contour's winding.
ZR_Point ZR_Contour_Normal(int32_t pointCount, const ZR_Point* points);

// 0 convex, 1 not convex (a turn reverses), 2 turns through more than one
// revolution or zigzags.
int32_t ZR_Classify_Convexity(int32_t pointCount, const ZR_Point* points);

// Whether (px, py) lies inside the set, in x and y, by the set's fill rule
// (0 even-odd, any other value nonzero winding).
bool ZR_Point_In_Contours(const ZR_Contour_Set_Data* set, float px, float py);

} // namespace Vyx::Tarvik
