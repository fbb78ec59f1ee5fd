#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
// The render item a geometry node makes inside its own memory, so that a
// node and its item are one heap block. It is a `RenderItem` in every way a
// caller sees, its reference count its own; only its last release differs:
// the item is destroyed in place, and the block goes back once neither the
// node nor the item is alive.
class VYX_GRAPHICS_API NodeRenderItem final : public Devices::RenderItem
{
public:
    NodeRenderItem() = default;

    int ReleaseRef() override;
    void Delete() override;
};
} // namespace Graphics
} // namespace Vyx
