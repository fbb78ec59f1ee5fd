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
// The margin of "VE_GaussianBlurPass": its input margin, at least its "gaussBlurRadius" (the larger, not the
// sum).
class VYX_GRAPHICS_API VE_GaussianBlurPassMarginFragment : public Devices::AProcFragment
{
public:
    VE_GaussianBlurPassMarginFragment();
    VE_GaussianBlurPassMarginFragment(const VE_GaussianBlurPassMarginFragment& other) = default;
    VE_GaussianBlurPassMarginFragment& operator=(const VE_GaussianBlurPassMarginFragment& other) = default;
    ~VE_GaussianBlurPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_GaussianBlurPassMarginFragment, u"VE_GaussianBlurPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_GaussianBlurPassMarginFragment)

    bool Initialize() override { return true; }
    // True while it has the parameters its Run reads.
    bool IsInitialized() const override;
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
