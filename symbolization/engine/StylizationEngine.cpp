#include "symbolization/engine/StylizationEngine.h"

#include "foundation/LineMeshCounters.h"

namespace Vyx
{
namespace Graphics
{
uint32_t StylizationEngine::MeshCounter()
{
    return LineMeshCounters::Meshes();
}

uint32_t StylizationEngine::VertexCounter()
{
    return LineMeshCounters::Vertices();
}

void StylizationEngine::ResetCounters()
{
    LineMeshCounters::Reset();
}
} // namespace Graphics
} // namespace Vyx
