/*
 * Supplies one source name and a fragment name to BaseByPassMarginFragment and leaves the work to
 * the Run it inherits. A pass that needed extra pixels would have to override Run, as nothing is
 * added here.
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
// The margin of "NPR_EdgeDarkeningPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_EdgeDarkeningPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_EdgeDarkeningPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_EdgeDarkeningPass_TileMargin"));
    }
    NPR_EdgeDarkeningPassMarginFragment(const NPR_EdgeDarkeningPassMarginFragment& other) = default;
    NPR_EdgeDarkeningPassMarginFragment&
    operator=(const NPR_EdgeDarkeningPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_EdgeDarkeningPassMarginFragment, u"NPR_EdgeDarkeningPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_EdgeDarkeningPassMarginFragment)

private:
    // The element count passed to the base is taken from this array, so a new name needs no second
    // edit.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
