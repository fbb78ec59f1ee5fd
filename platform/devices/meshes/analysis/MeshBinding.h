#pragma once

#include <cstddef>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
// Which vertices are welded together: each vertex's representative (the
// smallest vertex of its group, -1 for a vertex that takes no part) and the
// ring of the group's members.
class VYX_DEVICES_API MeshBinding
{
public:
    void Reset(int vertexCount);
    int VertexCount() const { return static_cast<int>(mRepresentative.size()); }
    int Representative(int v) const { return mRepresentative[static_cast<std::size_t>(v)]; }
    const int* Representatives() const { return mRepresentative.data(); }
    // Puts v into the group of `representative` (which must be its own
    // representative and smaller than v).
    void Bind(int v, int representative);
    void Exclude(int v) { mRepresentative[static_cast<std::size_t>(v)] = -1; }
    // Every vertex welded with v, v first.
    void Chain(int v, std::vector<int>& out) const;

private:
    std::vector<int> mRepresentative;
    std::vector<int> mNext; // the next member of the group's ring
};
} // namespace Vyx::Devices
