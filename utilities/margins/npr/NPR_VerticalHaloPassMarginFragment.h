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
// The margin of "NPR_VerticalHaloPass": its mask margin plus its integer "haloWidth" (2 by default).
class VYX_GRAPHICS_API NPR_VerticalHaloPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_VerticalHaloPassMarginFragment();
    NPR_VerticalHaloPassMarginFragment(const NPR_VerticalHaloPassMarginFragment& other) = default;
    NPR_VerticalHaloPassMarginFragment& operator=(const NPR_VerticalHaloPassMarginFragment& other) = default;
    ~NPR_VerticalHaloPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_VerticalHaloPassMarginFragment, u"NPR_VerticalHaloPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_VerticalHaloPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
