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
// The margin of "NPR_SilhouettePostPass": the sum of its object-id and depth margins plus one pixel.
class VYX_GRAPHICS_API NPR_SilhouettePostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_SilhouettePostPassMarginFragment();
    NPR_SilhouettePostPassMarginFragment(const NPR_SilhouettePostPassMarginFragment& other) = default;
    NPR_SilhouettePostPassMarginFragment&
    operator=(const NPR_SilhouettePostPassMarginFragment& other) = default;
    ~NPR_SilhouettePostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_SilhouettePostPassMarginFragment, u"NPR_SilhouettePostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_SilhouettePostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
