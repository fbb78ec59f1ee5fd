/*
 * Gives BaseByPassMarginFragment the one source to take a margin from and names the margin; no
 * pixels are added, as Run is not overridden.
 */
#pragma once

#include <iterator>

#include "utilities/margins/BaseByPassMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_UnassociateAlpha": the largest margin of its sources.
class VYX_GRAPHICS_API VE_UnassociateAlphaMarginFragment : public BaseByPassMarginFragment
{
public:
    // The list reaches the base as a pointer and a count, so the two must agree; taking the count
    // with std::size keeps them together.
    VE_UnassociateAlphaMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_UnassociateAlpha_TileMargin"));
    }
    VE_UnassociateAlphaMarginFragment(const VE_UnassociateAlphaMarginFragment& other) = default;
    VE_UnassociateAlphaMarginFragment& operator=(const VE_UnassociateAlphaMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_UnassociateAlphaMarginFragment, u"VE_UnassociateAlphaMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_UnassociateAlphaMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
