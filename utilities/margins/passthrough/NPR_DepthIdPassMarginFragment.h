/*
 * Feeds two target names to the shared pass-through base, whose inherited Run yields one margin
 * for both.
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
// The margin of "NPR_DepthIdPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_DepthIdPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The count passed is 2, taken from the array itself so that it cannot drift from the list.
    NPR_DepthIdPassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_DepthIdPass_TileMargin"));
    }
    NPR_DepthIdPassMarginFragment(const NPR_DepthIdPassMarginFragment& other) = default;
    NPR_DepthIdPassMarginFragment& operator=(const NPR_DepthIdPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_DepthIdPassMarginFragment, u"NPR_DepthIdPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_DepthIdPassMarginFragment)

private:
    // Margins of 3 and 8 from these two give 8. The order of the names does not affect a maximum,
    // but their spelling selects the sources.
    static constexpr const wchar* kInputs[] = {u"idtarget", u"perspdepthtarget"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
