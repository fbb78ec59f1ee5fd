#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// One process-wide count of the edits that may move a node's world box: a
// box kept for a node under a parent's matrix stands only while the count
// is the one it was made under. The object manager's sync bumps it for
// every applied edit that changes a world box (a node's matrix, mesh,
// style, children, billboard ...). (A geometry node whose own box is made
// again or set forgets what it kept itself.)
class VYX_GRAPHICS_API WorldBoxStamp
{
public:
    static uint32_t Current() { return sCount.load(std::memory_order_acquire); }
    static void Bump() { sCount.fetch_add(1, std::memory_order_acq_rel); }

private:
    static std::atomic<uint32_t> sCount;
};
} // namespace Graphics
} // namespace Vyx
