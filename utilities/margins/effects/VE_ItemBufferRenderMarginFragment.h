#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_ItemBufferRender": its item-buffer margin plus one pixel.
class VYX_GRAPHICS_API VE_ItemBufferRenderMarginFragment : public Devices::AProcFragment
{
public:
    VE_ItemBufferRenderMarginFragment();
    VE_ItemBufferRenderMarginFragment(const VE_ItemBufferRenderMarginFragment& other) = default;
    VE_ItemBufferRenderMarginFragment& operator=(const VE_ItemBufferRenderMarginFragment& other) = default;
    ~VE_ItemBufferRenderMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_ItemBufferRenderMarginFragment, u"VE_ItemBufferRenderMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_ItemBufferRenderMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
