/*
 * Keeps one shared pointer to the installed access; the release store pairs with the acquire load,
 * so a reader sees the table as filled before installation.
 */
#include "core/drawOrder/DrawOrderConsolidationAccess.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
namespace
{
std::atomic<const DrawOrderConsolidationAccess*> gAccess{nullptr};
} // namespace

const DrawOrderConsolidationAccess* DrawOrderConsolidation()
{
    return gAccess.load(std::memory_order_acquire);
}

void DrawOrderConsolidation(const DrawOrderConsolidationAccess* access)
{
    gAccess.store(access, std::memory_order_release);
}
} // namespace Graphics
} // namespace Vyx
