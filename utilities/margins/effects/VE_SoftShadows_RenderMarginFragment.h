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
// The margin of "VE_SoftShadows_Render": the sum of its previous-script and shadow-map margins plus one
// pixel.
class VYX_GRAPHICS_API VE_SoftShadows_RenderMarginFragment : public Devices::AProcFragment
{
public:
    VE_SoftShadows_RenderMarginFragment();
    VE_SoftShadows_RenderMarginFragment(const VE_SoftShadows_RenderMarginFragment& other) = default;
    VE_SoftShadows_RenderMarginFragment&
    operator=(const VE_SoftShadows_RenderMarginFragment& other) = default;
    ~VE_SoftShadows_RenderMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_SoftShadows_RenderMarginFragment, u"VE_SoftShadows_RenderMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SoftShadows_RenderMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
