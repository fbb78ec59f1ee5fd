/*
 * Joins and thins out the pieces of one multi-draw draw while keeping its index count in step.
 */
#include "consolidation/members/MultiDrawSource.h"

namespace Vyx
{
namespace Graphics
{
bool MultiDrawSource::Merge(const MultiDrawSource& other)
{
    int vertexShift = 0;
    int indexShift = 0;
    if (!meshes.empty())
    {
        const MeshDesc& last = meshes.back();
        // New pieces start where the last one ends: if it starts at vertex 100 and has 24
        // vertices, the shift is 124, and a piece at vertex 10 moves to 134.
        vertexShift = last.vertexStart + last.vertexCount;
        indexShift = last.indexStart + last.indexCount;
    }
    std::vector<MeshDesc> joined;
    try
    {
        joined.reserve(meshes.size() + other.meshes.size());
        joined = meshes;
        for (const MeshDesc& m : other.meshes)
        {
            joined.push_back(m);
            joined.back().vertexStart += vertexShift;
            joined.back().indexStart += indexShift;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The joined list replaces the old one only once it is complete, so running out of memory
    // leaves the draw untouched.
    meshes.swap(joined);
    indexCount += other.indexCount;
    vertexCount += other.vertexCount;
    return true;
}

bool MultiDrawSource::Remove(ARenderNode* node)
{
    bool removed = false;
    for (size_t m = 0; m < meshes.size();)
    {
        if (meshes[m].node.Get() != node)
        {
            ++m;
            continue;
        }
        indexCount -= static_cast<unsigned>(meshes[m].indexCount);
        // The next piece slides into slot m, so m must not advance here.
        meshes.erase(meshes.begin() + static_cast<std::ptrdiff_t>(m));
        removed = true;
    }
    if (removed)
        contiguous = false;
    return removed;
}
} // namespace Graphics
} // namespace Vyx
