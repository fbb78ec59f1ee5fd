#pragma once

namespace Vyx
{
namespace Graphics
{
// Installs what the draw-order worlds take from the consolidation layer:
// DrawOrderLODConsolidation as the own world of consolidated segments, and
// the start-up and shut-down of the draw-order instance builder. Run by the
// consolidation layer's start-up and shut-down.
namespace DrawOrderConsolidationSupport
{
void Install();
void Uninstall();
} // namespace DrawOrderConsolidationSupport
} // namespace Graphics
} // namespace Vyx
