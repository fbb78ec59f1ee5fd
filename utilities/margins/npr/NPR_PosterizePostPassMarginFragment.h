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
// The margin of "NPR_PosterizePostPass": its input margin, unchanged.
class VYX_GRAPHICS_API NPR_PosterizePostPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_PosterizePostPassMarginFragment();
    NPR_PosterizePostPassMarginFragment(const NPR_PosterizePostPassMarginFragment& other) = default;
    NPR_PosterizePostPassMarginFragment&
    operator=(const NPR_PosterizePostPassMarginFragment& other) = default;
    ~NPR_PosterizePostPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_PosterizePostPassMarginFragment, u"NPR_PosterizePostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_PosterizePostPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
