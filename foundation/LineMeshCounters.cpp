/*
 * Defines the shared line mesh tallies once.
 */
#include "foundation/LineMeshCounters.h"

namespace Vyx
{
namespace Graphics
{
// Constant-initialized, so counts from static constructors survive.
std::atomic<uint32_t> LineMeshCounters::sMeshes{0};
std::atomic<uint32_t> LineMeshCounters::sVertices{0};
} // namespace Graphics
} // namespace Vyx
