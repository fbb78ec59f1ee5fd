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
// The margin of "NPR_PencilWigglePostPass": the larger of its fill and edge margins, at least 20 pixels.
class VYX_GRAPHICS_API NPR_PencilWigglePostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_PencilWigglePostPassMarginFragment();
    NPR_PencilWigglePostPassMarginFragment(const NPR_PencilWigglePostPassMarginFragment& other) = default;
    NPR_PencilWigglePostPassMarginFragment&
    operator=(const NPR_PencilWigglePostPassMarginFragment& other) = default;
    ~NPR_PencilWigglePostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_PencilWigglePostPassMarginFragment, u"NPR_PencilWigglePostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_PencilWigglePostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
