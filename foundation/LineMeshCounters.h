#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The process-wide statistics of line meshes: how many were built and how
// many vertices they hold since the last reset. Atomic, since meshes are
// built on every traversal thread at once; the stylization engine reports
// them, and the primitive nodes that build line meshes count in them too.
class VYX_GRAPHICS_API LineMeshCounters
{
public:
    // One mesh of `vertices` vertices.
    static void CountMesh(uint32_t vertices)
    {
        sMeshes.fetch_add(1, std::memory_order_relaxed);
        sVertices.fetch_add(vertices, std::memory_order_relaxed);
    }
    static uint32_t Meshes() { return sMeshes.load(std::memory_order_relaxed); }
    static uint32_t Vertices() { return sVertices.load(std::memory_order_relaxed); }
    static void Reset()
    {
        sMeshes.store(0, std::memory_order_relaxed);
        sVertices.store(0, std::memory_order_relaxed);
    }

private:
    static std::atomic<uint32_t> sMeshes;
    static std::atomic<uint32_t> sVertices;
};
} // namespace Graphics
} // namespace Vyx
