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
// The margin fragment of an effect that reads no neighbouring pixels: no
// inputs, and the output "TileMargin" is always (0, 0). It sets no name;
// its subclasses are the ones registered.
class VYX_GRAPHICS_API EmptyMarginFragment : public Devices::AProcFragment
{
public:
    EmptyMarginFragment();
    EmptyMarginFragment(const EmptyMarginFragment& other) = default;
    EmptyMarginFragment& operator=(const EmptyMarginFragment& other) = default;
    ~EmptyMarginFragment() override = default;

    VYX_CLASS_IDENTITY(EmptyMarginFragment, u"EmptyMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(EmptyMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes (0, 0); the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
