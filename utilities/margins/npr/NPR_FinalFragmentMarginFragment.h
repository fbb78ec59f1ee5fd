#pragma once

#include "utilities/margins/npr/NPR_MonochromePostPassMarginFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "NPR_FinalFragment": its scene margin, unchanged, as the
// monochrome pass's. Its internal name stays the monochrome margin's, the
// name its base gave first.
class VYX_GRAPHICS_API NPR_FinalFragmentMarginFragment : public NPR_MonochromePostPassMarginFragment
{
public:
    NPR_FinalFragmentMarginFragment();
    NPR_FinalFragmentMarginFragment(const NPR_FinalFragmentMarginFragment& other) = default;
    NPR_FinalFragmentMarginFragment& operator=(const NPR_FinalFragmentMarginFragment& other) = default;
    ~NPR_FinalFragmentMarginFragment() override = default;

    // Other ids, its base's included, go straight to AProcFragment.
    VYX_CLASS_IDENTITY(NPR_FinalFragmentMarginFragment, u"NPR_FinalFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_FinalFragmentMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
