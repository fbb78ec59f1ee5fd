#pragma once

#include <cstdint>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The stylization engine of symbols and thick lines. Here: its statistics
// of line meshes, which every mesh the engine builds and the line meshes of
// rays and infinite lines count in (atomically, from any thread).
class VYX_GRAPHICS_API StylizationEngine
{
public:
    // The number of line meshes built since the last reset, and their vertices.
    static uint32_t MeshCounter();
    static uint32_t VertexCounter();
    static void ResetCounters();
};
} // namespace Graphics
} // namespace Vyx
