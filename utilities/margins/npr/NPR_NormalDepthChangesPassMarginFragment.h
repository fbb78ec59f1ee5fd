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
// The margin of "NPR_NormalDepthChangesPass": its depth margin plus one pixel.
class VYX_GRAPHICS_API NPR_NormalDepthChangesPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_NormalDepthChangesPassMarginFragment();
    NPR_NormalDepthChangesPassMarginFragment(const NPR_NormalDepthChangesPassMarginFragment& other) = default;
    NPR_NormalDepthChangesPassMarginFragment&
    operator=(const NPR_NormalDepthChangesPassMarginFragment& other) = default;
    ~NPR_NormalDepthChangesPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_NormalDepthChangesPassMarginFragment, u"NPR_NormalDepthChangesPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_NormalDepthChangesPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
