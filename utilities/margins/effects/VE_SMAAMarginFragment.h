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
// The margin of "VE_SMAAMainPass": its input margin, at least 2 pixels.
class VYX_GRAPHICS_API VE_SMAAMarginFragment : public Devices::AProcFragment
{
public:
    VE_SMAAMarginFragment();
    VE_SMAAMarginFragment(const VE_SMAAMarginFragment& other) = default;
    VE_SMAAMarginFragment& operator=(const VE_SMAAMarginFragment& other) = default;
    ~VE_SMAAMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_SMAAMarginFragment, u"VE_SMAAMainMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SMAAMarginFragment)

    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
