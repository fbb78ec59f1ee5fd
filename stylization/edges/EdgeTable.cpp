#include "stylization/edges/EdgeTable.h"

#include <cmath>

namespace Vyx::Graphics
{
uint64_t EdgeTable::VertexPairHasher::Hash(const VertexPair& p) const
{
    const float sum = 17.0f * p.y1 + 11.0f * p.x1 + 23.0f * p.z1 + 31.0f * p.x2 + 37.0f * p.y2 + 41.0f * p.z2;
    // A float outside the target range (or NaN) has no integer value: converting
    // it would be undefined.
    if (!std::isfinite(sum) || sum >= 9.2233720368547758e18f || sum < -9.2233720368547758e18f)
        return 0;
    return uint64_t(int64_t(sum));
}

void DeleteEdgeTable(EdgeTable*& table)
{
    if (!table)
        return;
    table->polygons.clear();
    table->polygons.shrink_to_fit();
    table->edges.Clear();
    delete table;
    table = nullptr;
}
} // namespace Vyx::Graphics
