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
// The margin of "NPR_SelectionCompositePass": the largest margin of its five sources.
class VYX_GRAPHICS_API NPR_SelectionCompositePassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_SelectionCompositePassMarginFragment();
    NPR_SelectionCompositePassMarginFragment(const NPR_SelectionCompositePassMarginFragment& other) = default;
    NPR_SelectionCompositePassMarginFragment&
    operator=(const NPR_SelectionCompositePassMarginFragment& other) = default;
    ~NPR_SelectionCompositePassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_SelectionCompositePassMarginFragment, u"NPR_SelectionCompositePassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_SelectionCompositePassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
