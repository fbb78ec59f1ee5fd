#pragma once

#include <atomic>
#include <cstdint>

#include <vector>

#include "platform/objects/geometry/SBox3.h"

namespace Vyx::Devices
{
class IRenderGeom;
class IRenderItem;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class ARenderNode;
class TraversalState;
} // namespace Vyx::Graphics

namespace Vyx::Graphics::IntersectionEdges
{
struct OccurrencePair;

// One node of the tree that mirrors a traversed scene while intersection
// edges are computed: its world box and, for an occurrence with triangle
// meshes, the occurrence's data. The nested records are defined in files of
// their own: OccurrenceData.h, WorldVertices.h (an occurrence's triangles in
// world space) and TriangleBVH.h (their bounding-volume hierarchy).
class OccurrenceNode
{
public:
    struct OccurrenceData;
    class WorldVertices;

    // Links a node that has no parent yet at the front of a parent's
    // children; a parent's own data first moves into a child of its own.
    static void AddChildNode(OccurrenceNode* parent, OccurrenceNode* child);
    // Moves the node's data into a new child (nothing when another thread
    // took it first).
    static void PushGeometryDown(OccurrenceNode* node);
    // Records the triangle meshes of the state's node in `node`.
    static void AddGeometry(OccurrenceNode* node, TraversalState& state);
    // The item's triangle list or strip at the LOD (through LOD meshes), or
    // none; adds its vertex count to the total.
    static Devices::IRenderGeom* GetTriangleMesh(Devices::IRenderItem* item, int lod, uint32_t& vertexTotal);
    // The state's render node when it can carry intersection edges.
    static ARenderNode* GetGeometryNode(TraversalState& state);
    // The pairs of overlapping occurrences of which one is dirty, and a
    // self pair per dirty occurrence; compacts clean occurrences' edges.
    static void BuildPairList(OccurrenceNode* node, std::vector<OccurrencePair>& pairs);
    static void CollectPairs(OccurrenceNode* a, OccurrenceNode* b, std::vector<OccurrencePair>& pairs);
    // Largest pairs first (sum of vertex totals), ties by data identity.
    static void SortPairs(std::vector<OccurrencePair>& pairs);
    // Destroys the node's data and its subtree (the node itself is the
    // caller's); every world-vertices cache must be emptied first.
    static void DestroyTree(OccurrenceNode* node);

    OccurrenceNode* mParent = nullptr;
    OccurrenceNode* mNext = nullptr;
    std::atomic<OccurrenceNode*> mFirstChild{nullptr}; // newest first
    std::atomic<OccurrenceData*> mData{nullptr};
    Objects::SBox3 mBox;
    double mVolume = 0.0;
    bool mDirty = false; // the occurrence has no valid cached result
};
} // namespace Vyx::Graphics::IntersectionEdges
