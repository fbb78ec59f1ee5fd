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
// The margin of "NPR_ModifyHSVPass": its scene margin, unchanged.
class VYX_GRAPHICS_API NPR_ModifyHSVPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_ModifyHSVPassMarginFragment();
    NPR_ModifyHSVPassMarginFragment(const NPR_ModifyHSVPassMarginFragment& other) = default;
    NPR_ModifyHSVPassMarginFragment& operator=(const NPR_ModifyHSVPassMarginFragment& other) = default;
    ~NPR_ModifyHSVPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_ModifyHSVPassMarginFragment, u"NPR_ModifyHSVPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ModifyHSVPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
