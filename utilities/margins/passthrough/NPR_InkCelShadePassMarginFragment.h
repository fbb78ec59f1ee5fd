/*
 * Specialises BaseByPassMarginFragment through constructor arguments alone: the source list and
 * its length go to the base, and the inherited Run does the computing with no extra pixels from
 * this class.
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
// The margin of "NPR_InkCelShadePass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_InkCelShadePassMarginFragment : public BaseByPassMarginFragment
{
public:
    // std::size is evaluated on the array type, giving 1; the cast is there because it returns an
    // unsigned size_t.
    NPR_InkCelShadePassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_InkCelShadePass_TileMargin"));
    }
    NPR_InkCelShadePassMarginFragment(const NPR_InkCelShadePassMarginFragment& other) = default;
    NPR_InkCelShadePassMarginFragment& operator=(const NPR_InkCelShadePassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_InkCelShadePassMarginFragment, u"NPR_InkCelShadePassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_InkCelShadePassMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
