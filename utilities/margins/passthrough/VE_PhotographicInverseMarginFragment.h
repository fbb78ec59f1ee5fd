/*
 * Passes a margin through from a single source by giving BaseByPassMarginFragment the source's
 * name; there is no Run here, so the inherited one does the work.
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
// The margin of "VE_PhotographicInverse": the largest margin of its sources.
class VYX_GRAPHICS_API VE_PhotographicInverseMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_PhotographicInverseMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_PhotographicInverse_TileMargin"));
    }
    // The class has no data members of its own besides the static list, so the defaulted copies
    // carry over just the base part.
    VE_PhotographicInverseMarginFragment(const VE_PhotographicInverseMarginFragment& other) = default;
    VE_PhotographicInverseMarginFragment&
    operator=(const VE_PhotographicInverseMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_PhotographicInverseMarginFragment, u"VE_PhotographicInverseMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_PhotographicInverseMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
