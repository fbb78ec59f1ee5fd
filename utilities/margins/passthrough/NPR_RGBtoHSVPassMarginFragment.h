/*
 * Passes a single source name down to the base class and relies on the inherited Run for the
 * result. There is no margin arithmetic in this class, so it contributes no pixels of its own.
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
// The margin of "NPR_RGBtoHSVPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_RGBtoHSVPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // kInputs may be named here although it is declared further down, because constructor
    // initialisers are compiled as if the class were complete.
    NPR_RGBtoHSVPassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_RGBtoHSVPass_TileMargin"));
    }
    NPR_RGBtoHSVPassMarginFragment(const NPR_RGBtoHSVPassMarginFragment& other) = default;
    NPR_RGBtoHSVPassMarginFragment& operator=(const NPR_RGBtoHSVPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_RGBtoHSVPassMarginFragment, u"NPR_RGBtoHSVPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_RGBtoHSVPassMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
