/*
 * Keeps each group of welded vertices as a circular list, starting with every vertex alone.
 */
#include "platform/devices/meshes/analysis/MeshBinding.h"

namespace Vyx::Devices
{
void MeshBinding::Reset(int vertexCount)
{
    const std::size_t n = vertexCount > 0 ? std::size_t(vertexCount) : 0;
    mRepresentative.resize(n);
    mNext.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        mRepresentative[i] = mNext[i] = int(i);
}

void MeshBinding::Bind(int v, int representative)
{
    const std::size_t r = std::size_t(representative), i = std::size_t(v);
    mRepresentative[i] = representative;
    // Inserts v right after the representative: binding 3 and then 5 to 2 gives the ring 2, 5, 3,
    // so Chain(3) yields 3, 2, 5.
    mNext[i] = mNext[r];
    mNext[r] = v;
}

void MeshBinding::Chain(int v, std::vector<int>& out) const
{
    out.clear();
    if (v < 0 || v >= VertexCount() || mRepresentative[std::size_t(v)] < 0)
        return;
    int x = v;
    do
    {
        out.push_back(x);
        x = mNext[std::size_t(x)];
    } while (x != v);
}
} // namespace Vyx::Devices
