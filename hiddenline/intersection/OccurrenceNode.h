#pragma once

#include <atomic>
#include <cstdint>

#include "platform/objects/geometry/SBox3.h"

namespace Vyx::Graphics::IntersectionEdges
{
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

    OccurrenceNode* mParent = nullptr;
    OccurrenceNode* mNext = nullptr;
    std::atomic<OccurrenceNode*> mFirstChild{nullptr}; // newest first
    std::atomic<OccurrenceData*> mData{nullptr};
    Objects::SBox3 mBox;
    double mVolume = 0.0;
    bool mDirty = false; // the occurrence has no valid cached result
};
} // namespace Vyx::Graphics::IntersectionEdges
