#pragma once

#include <cstdint>

namespace Vyx
{
namespace Graphics
{
// Counters of the LOD consolidation tree dump, filled while the tree's cells
// write their Graphviz records.
struct LODgraphStatistics
{
    uint64_t mInteriorCells = 0;
    uint64_t mLODBins = 0;
    uint64_t mCommonBins = 0;
    uint64_t mLeafCells = 0;
    uint64_t mMembers = 0;
    uint64_t mVertexCount = 0;
};
} // namespace Graphics
} // namespace Vyx
