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
// The margin of "NPR_ZHaloPostPass": the largest of its three margins plus half of its float "haloWidth" + 1.
class VYX_GRAPHICS_API NPR_ZHaloPostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_ZHaloPostPassMarginFragment();
    NPR_ZHaloPostPassMarginFragment(const NPR_ZHaloPostPassMarginFragment& other) = default;
    NPR_ZHaloPostPassMarginFragment& operator=(const NPR_ZHaloPostPassMarginFragment& other) = default;
    ~NPR_ZHaloPostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_ZHaloPostPassMarginFragment, u"NPR_ZHaloPostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ZHaloPostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
