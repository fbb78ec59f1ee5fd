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
// The margin of "NPR_EdgeComposite": the largest margin of its four sources.
class VYX_GRAPHICS_API NPR_EdgeCompositeMarginFragment : public Devices::AProcFragment
{
public:
    NPR_EdgeCompositeMarginFragment();
    NPR_EdgeCompositeMarginFragment(const NPR_EdgeCompositeMarginFragment& other) = default;
    NPR_EdgeCompositeMarginFragment& operator=(const NPR_EdgeCompositeMarginFragment& other) = default;
    ~NPR_EdgeCompositeMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_EdgeCompositeMarginFragment, u"NPR_EdgeCompositeMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_EdgeCompositeMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
