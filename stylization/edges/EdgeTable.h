#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Graphics
{
// The edge table of the section-cap builder: the polygons of a cut and, for
// every directed edge between two points, the polygon edges that run along it.
struct VYX_GRAPHICS_API EdgeTable
{
    struct VertexPair
    {
        float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
        bool operator==(const VertexPair& o) const
        {
            return x1 == o.x1 && y1 == o.y1 && z1 == o.z1 && x2 == o.x2 && y2 == o.y2 && z2 == o.z2;
        }
    };
    // The polygon edges on one vertex pair: (polygon, edge) index pairs.
    struct EdgeSet
    {
        std::vector<std::pair<int, int>> edges;
        bool operator==(const EdgeSet& o) const { return edges == o.edges; }
    };
    struct Polygon
    {
        std::vector<vec3<float>> points;
    };
    // The float sum 17 y1 + 11 x1 + 23 z1 + 31 x2 + 37 y2 + 41 z2, truncated to
    // an integer; a sum that is not finite or lies outside the 64-bit range
    // hashes to 0 (a negative sum keeps its two's-complement bits).
    struct VYX_GRAPHICS_API VertexPairHasher
    {
        uint64_t Hash(const VertexPair& p) const;
        bool Equals(const VertexPair& stored, const VertexPair& probe) const { return stored == probe; }
    };

    static constexpr int kBucketCount = 41;

    EdgeTable() : edges(kBucketCount) {}

    std::vector<Polygon> polygons;
    Objects::_HashMap<EdgeSet, VertexPair, VertexPairHasher> edges;
};

// Frees a table of the section-cap builder: its polygons first, then its
// map, then the table; the pointer is cleared. A null pointer is ignored.
VYX_GRAPHICS_API void DeleteEdgeTable(EdgeTable*& table);
} // namespace Vyx::Graphics
