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
// The margin of "NPR_MonochromePostPass": its scene margin, unchanged.
class VYX_GRAPHICS_API NPR_MonochromePostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_MonochromePostPassMarginFragment();
    NPR_MonochromePostPassMarginFragment(const NPR_MonochromePostPassMarginFragment& other) = default;
    NPR_MonochromePostPassMarginFragment&
    operator=(const NPR_MonochromePostPassMarginFragment& other) = default;
    ~NPR_MonochromePostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_MonochromePostPassMarginFragment, u"NPR_MonochromePostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_MonochromePostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
