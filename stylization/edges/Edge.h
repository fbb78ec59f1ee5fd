#pragma once

#include <cstdint>

#include "platform/devices/meshes/analysis/DWColor.h"

namespace Vyx::Graphics
{
// One undirected mesh edge of a TempEdge's edge table.
struct Edge
{
    // Bits of `flags`.
    static constexpr uint32_t kFeature = 1;   // selected by the last feature request
    static constexpr uint32_t kCrevice = 2;   // the face's third vertex lies below the adjacent face's plane
    static constexpr uint32_t kNonManifold = 4; // shared by more than two faces, or by two running it the same way
    static constexpr uint32_t kCoplanar = 8;  // both faces lie in one plane
    static constexpr uint32_t kContour = 16;  // selected by the last contour request

    int32_t startVertex = 0;   // vertex at the corner that created the edge
    int32_t endVertex = 0;     // vertex at the next corner of that triangle
    int32_t face = 0;          // the creating triangle
    int32_t adjacentFace = 0;  // the triangle across, -1 for a hanging or a non-manifold edge
    float cosShadingNormalAngle = 0;
    float cosCreaseAngle = 0;
    Devices::DWColor color;
    uint32_t flags = 0;
};

// A chain entry after clipping: its model-space ends (those of the edge's
// start and end vertex, whatever the walking direction) and what clipping did.
struct ClippedEdge
{
    static constexpr uint32_t kStartMoved = 1;
    static constexpr uint32_t kEndMoved = 2;
    static constexpr uint32_t kOutside = 4;

    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    uint32_t flags = 0;
};

// The part [t0, t1] of a segment kept by clipping, with ClippedEdge's flags.
struct ClipInfo
{
    float t0 = 0;
    float t1 = 1;
    uint32_t flags = 0;
};
} // namespace Vyx::Graphics
