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
// The margin of "NPR_HorizonHaloPass": the larger of its mask and line margins plus its integer "haloWidth"
// (2 by default).
class VYX_GRAPHICS_API NPR_HorizonHaloPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_HorizonHaloPassMarginFragment();
    NPR_HorizonHaloPassMarginFragment(const NPR_HorizonHaloPassMarginFragment& other) = default;
    NPR_HorizonHaloPassMarginFragment& operator=(const NPR_HorizonHaloPassMarginFragment& other) = default;
    ~NPR_HorizonHaloPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_HorizonHaloPassMarginFragment, u"NPR_HorizonHaloPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_HorizonHaloPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
