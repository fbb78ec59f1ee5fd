#pragma once

namespace Vyx::Graphics::IntersectionEdges
{
// One node of the tree that mirrors a traversed scene while intersection
// edges are computed. The nested records are defined in files of their own:
// WorldVertices.h (an occurrence's triangles in world space) and
// TriangleBVH.h (their bounding-volume hierarchy).
class OccurrenceNode
{
public:
    struct OccurrenceData;
    class WorldVertices;
};
} // namespace Vyx::Graphics::IntersectionEdges
