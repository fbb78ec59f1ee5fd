#pragma once

#include "foundation/Export.h"
#include <cstdint>

#include "platform/objects/containers/HashTable.h"
#include "platform/objects/containers/Lists.h"
#include "stylization/clipping/Polygon.h"

namespace Vyx::Graphics
{

// Splits a planar section polygon into convex pieces: the contour service
// fills it with triangles, every triangle edge is kept under its two end
// points, and neighbouring pieces are merged across shared edges, greedily in
// table order, while the merged polygon stays convex at both joined vertices
// and within the vertex limit. The pieces are counter-clockwise about the
// section normal; merged-away slots stay in the list empty.
class VYX_GRAPHICS_API EdgeTable
{
public:
    static constexpr int kBucketCount = 41;

    // An edge's two end points, the lexicographically smaller first.
    struct VertexPair
    {
        vec3<float> first{0, 0, 0};
        vec3<float> second{0, 0, 0};
        VertexPair() = default;
        VertexPair(const vec3<float>& a, const vec3<float>& b) : first(a), second(b) {}
    };

    // Where an edge lies in a polygon: the polygon and the indices of the
    // key's first and second point in it (polygon -1: none).
    struct EdgeSide
    {
        int polygon = -1;
        int first = -1;
        int second = -1;
        bool operator==(const EdgeSide& o) const
        {
            return polygon == o.polygon && first == o.first && second == o.second;
        }
    };
    // The one or two polygons an edge belongs to.
    struct EdgeSet
    {
        EdgeSide side1;
        EdgeSide side2;
        bool operator==(const EdgeSet& o) const { return side1 == o.side1 && side2 == o.side2; }
    };

    // Hashes a pair by a weighted float sum of its six coordinates; pairs
    // are equal when every coordinate agrees within the point tolerance.
    struct VertexPairHasher
    {
        uint64_t Hash(const VertexPair& key) const;
        bool Equals(const VertexPair& stored, const VertexPair& probe) const;
    };

    EdgeTable();
    EdgeTable(const EdgeTable&) = delete;
    EdgeTable& operator=(const EdgeTable&) = delete;
    ~EdgeTable() = default;

    // Fills the table from the triangles of the section (closed, its last
    // point repeating its first) about the normal. False when the section
    // cannot be handed to the contour service.
    bool Triangulate(const Objects::ListOfPoints3D<float>& section, const vec3<float>& normal);
    // Registers one triangle (turned counter-clockwise about the normal);
    // a triangle with two agreeing corners is dropped.
    void AddTriangle(const vec3<float>& p1, const vec3<float>& p2, const vec3<float>& p3);
    void AddEdge(const vec3<float>& a, const vec3<float>& b, int polygon, int i, int j);
    // Merges pieces until every edge has been considered.
    void MergePieces(int maxVertices);
    // Merges the two polygons of a shared edge when both joints stay convex.
    // False when they were left apart.
    bool MergePolygons(const EdgeSet& edge);
    // Whether turning from p0→p1 onto p1→p3 bends as turning onto p1→p2 does.
    static bool SameTurn(const vec3<float>& p0, const vec3<float>& p1, const vec3<float>& p2,
                         const vec3<float>& p3);

    const Objects::_ArrayList<Polygon>& Polygons() const { return mPolygons; }
    int EdgeCount() const { return mEdges.Count(); }
    const EdgeSet* Find(const VertexPair& key) const { return mEdges.Find(key); }
    // The key of an edge with its points in either order.
    static VertexPair Key(const vec3<float>& a, const vec3<float>& b, bool& swapped);

private:
    vec3<float> mNormal{0, 0, 0};
    Objects::_HashMap<EdgeSet, VertexPair, VertexPairHasher> mEdges;
    Objects::_ArrayList<Polygon> mPolygons;
};

} // namespace Vyx::Graphics
