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
// The margin of "NPR_BlurPostPass": its input margin plus its float "blurWidth".
class VYX_GRAPHICS_API NPR_BlurPostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_BlurPostPassMarginFragment();
    NPR_BlurPostPassMarginFragment(const NPR_BlurPostPassMarginFragment& other) = default;
    NPR_BlurPostPassMarginFragment& operator=(const NPR_BlurPostPassMarginFragment& other) = default;
    ~NPR_BlurPostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_BlurPostPassMarginFragment, u"NPR_BlurPostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_BlurPostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
