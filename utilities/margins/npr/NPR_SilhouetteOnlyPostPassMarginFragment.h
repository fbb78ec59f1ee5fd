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
// The margin of "NPR_SilhouetteOnlyPostPass": its object-id margin plus one pixel.
class VYX_GRAPHICS_API NPR_SilhouetteOnlyPostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_SilhouetteOnlyPostPassMarginFragment();
    NPR_SilhouetteOnlyPostPassMarginFragment(const NPR_SilhouetteOnlyPostPassMarginFragment& other) = default;
    NPR_SilhouetteOnlyPostPassMarginFragment&
    operator=(const NPR_SilhouetteOnlyPostPassMarginFragment& other) = default;
    ~NPR_SilhouetteOnlyPostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_SilhouetteOnlyPostPassMarginFragment, u"NPR_SilhouetteOnlyPostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_SilhouetteOnlyPostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
