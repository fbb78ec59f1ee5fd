/*
 * Describes to the base class which source matters for this pass, here just "input". With no Run
 * override, the margin is computed by the inherited code and is not widened here.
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
// The margin of "NPR_MeanShiftPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_MeanShiftPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_MeanShiftPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_MeanShiftPass_TileMargin"));
    }
    NPR_MeanShiftPassMarginFragment(const NPR_MeanShiftPassMarginFragment& other) = default;
    NPR_MeanShiftPassMarginFragment& operator=(const NPR_MeanShiftPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_MeanShiftPassMarginFragment, u"NPR_MeanShiftPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_MeanShiftPassMarginFragment)

private:
    // Keep this an array and not a pointer: std::size in the constructor needs the array type to
    // work out the count.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
