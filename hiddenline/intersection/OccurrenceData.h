#pragma once

#include <cstdint>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/states/Occurrence.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics::IntersectionEdges
{
// The triangle meshes one occurrence was found with, each with its item
// matrix (or none), and the world vertices made from them.
struct OccurrenceNode::OccurrenceData
{
    Objects::AutoPtr<ARenderNode> mRenderNode;
    Objects::AutoPtr<Occurrence> mOccurrence;
    WorldVertices* mWorldVertices = nullptr;
    Objects::AutoPtr<Objects::ALocale> mLocale;
    std::vector<Objects::AutoPtr<Devices::IRenderGeom>> mMeshes;
    std::vector<Objects::AutoPtr<Objects::SharedMatrix>> mMatrices; // one per mesh, may be empty
    uint32_t mVertexTotal = 0;
    uint16_t mUseCount = 0; // pair tasks holding the world vertices
    // Set when it takes part in exactly one pair of its computation, not its
    // own self pair: unless its world vertices are kept for later
    // computations, its tree is then made for that pair alone, over the
    // triangles in reach of the other occurrence.
    bool mSingleUse = false;
    uint8_t mLOD = 15;
    // Set once a build of its world vertices has warned of positions that
    // are not finite (written under the entry's lock).
    bool mWarnedNonFinite = false;
};
} // namespace Vyx::Graphics::IntersectionEdges
