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
// The margin of "NPR_NormalDepthIDPass": the largest margin of its three targets.
class VYX_GRAPHICS_API NPR_NormalDepthIDPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_NormalDepthIDPassMarginFragment();
    NPR_NormalDepthIDPassMarginFragment(const NPR_NormalDepthIDPassMarginFragment& other) = default;
    NPR_NormalDepthIDPassMarginFragment&
    operator=(const NPR_NormalDepthIDPassMarginFragment& other) = default;
    ~NPR_NormalDepthIDPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_NormalDepthIDPassMarginFragment, u"NPR_NormalDepthIDPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_NormalDepthIDPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
