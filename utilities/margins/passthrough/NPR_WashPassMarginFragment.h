/*
 * Names one source for the base class and leaves the margin computation to its inherited Run. No
 * pixels are added by this class.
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
// The margin of "NPR_WashPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_WashPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The array and its length travel together, so the base receives a count of 1 that matches
    // kInputs. Replacing std::size with a literal would break that link.
    NPR_WashPassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_WashPass_TileMargin"));
    }
    NPR_WashPassMarginFragment(const NPR_WashPassMarginFragment& other) = default;
    NPR_WashPassMarginFragment& operator=(const NPR_WashPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_WashPassMarginFragment, u"NPR_WashPassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_WashPassMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
