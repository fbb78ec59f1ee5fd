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
// The margin of "VE_Bloom": its input margin, at least the bloom radius times 16 (32 with "level4Bloom").
class VYX_GRAPHICS_API VE_BloomMarginFragment : public Devices::AProcFragment
{
public:
    VE_BloomMarginFragment();
    VE_BloomMarginFragment(const VE_BloomMarginFragment& other) = default;
    VE_BloomMarginFragment& operator=(const VE_BloomMarginFragment& other) = default;
    ~VE_BloomMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_BloomMarginFragment, u"VE_BloomMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_BloomMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
