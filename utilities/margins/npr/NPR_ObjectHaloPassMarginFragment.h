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
// The margin of "NPR_ObjectHaloPass": the larger margin of its object ids and depth, plus its float
// "haloWidth".
class VYX_GRAPHICS_API NPR_ObjectHaloPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_ObjectHaloPassMarginFragment();
    NPR_ObjectHaloPassMarginFragment(const NPR_ObjectHaloPassMarginFragment& other) = default;
    NPR_ObjectHaloPassMarginFragment& operator=(const NPR_ObjectHaloPassMarginFragment& other) = default;
    ~NPR_ObjectHaloPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_ObjectHaloPassMarginFragment, u"NPR_ObjectHaloPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ObjectHaloPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
