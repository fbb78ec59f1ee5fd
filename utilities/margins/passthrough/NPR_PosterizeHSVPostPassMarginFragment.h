/*
 * Selects "scene" as the one source for the base class's margin computation. The constructor is
 * where the configuration happens; the Run inherited from the base hierarchy does the evaluation,
 * and no pixels are added on top here.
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
// The margin of "NPR_PosterizeHSVPostPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_PosterizeHSVPostPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_PosterizeHSVPostPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_PosterizeHSVPostPass_TileMargin"));
    }
    NPR_PosterizeHSVPostPassMarginFragment(const NPR_PosterizeHSVPostPassMarginFragment& other) = default;
    NPR_PosterizeHSVPostPassMarginFragment&
    operator=(const NPR_PosterizeHSVPostPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_PosterizeHSVPostPassMarginFragment, u"NPR_PosterizeHSVPostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_PosterizeHSVPostPassMarginFragment)

private:
    // Adding a name here is enough to have it counted, because the constructor derives the length
    // from the array: one entry now gives 1.
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
