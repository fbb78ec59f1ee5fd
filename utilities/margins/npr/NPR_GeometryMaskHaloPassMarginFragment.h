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
// The margin of "NPR_GeometryMaskHaloPass": the largest of its mask, line and blur margins plus its integer
// "haloWidth" (2 by default).
class VYX_GRAPHICS_API NPR_GeometryMaskHaloPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_GeometryMaskHaloPassMarginFragment();
    NPR_GeometryMaskHaloPassMarginFragment(const NPR_GeometryMaskHaloPassMarginFragment& other) = default;
    NPR_GeometryMaskHaloPassMarginFragment&
    operator=(const NPR_GeometryMaskHaloPassMarginFragment& other) = default;
    ~NPR_GeometryMaskHaloPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_GeometryMaskHaloPassMarginFragment, u"NPR_GeometryMaskHaloPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_GeometryMaskHaloPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
