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
// The margin of "NPR_NormalDepthMaxFilterPass": its gradient margin plus one pixel.
class VYX_GRAPHICS_API NPR_NormalDepthMaxFilterPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_NormalDepthMaxFilterPassMarginFragment();
    NPR_NormalDepthMaxFilterPassMarginFragment(const NPR_NormalDepthMaxFilterPassMarginFragment& other) =
        default;
    NPR_NormalDepthMaxFilterPassMarginFragment&
    operator=(const NPR_NormalDepthMaxFilterPassMarginFragment& other) = default;
    ~NPR_NormalDepthMaxFilterPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_NormalDepthMaxFilterPassMarginFragment,
                       u"NPR_NormalDepthMaxFilterPassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_NormalDepthMaxFilterPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
