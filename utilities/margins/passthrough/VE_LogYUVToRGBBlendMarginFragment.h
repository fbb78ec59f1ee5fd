/*
 * Ties one source, u"input", to the margin logic in BaseByPassMarginFragment and names the result;
 * nothing is calculated in the class itself.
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
// The margin of "VE_LogYUVToRGBBlend": the largest margin of its sources.
class VYX_GRAPHICS_API VE_LogYUVToRGBBlendMarginFragment : public BaseByPassMarginFragment
{
public:
    // std::size gives an unsigned std::size_t while the base is passed an int, hence the cast;
    // with one name in the list the value is 1.
    VE_LogYUVToRGBBlendMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_LogYUVToRGBBlend_TileMargin"));
    }
    VE_LogYUVToRGBBlendMarginFragment(const VE_LogYUVToRGBBlendMarginFragment& other) = default;
    VE_LogYUVToRGBBlendMarginFragment& operator=(const VE_LogYUVToRGBBlendMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_LogYUVToRGBBlendMarginFragment, u"VE_LogYUVToRGBBlendMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_LogYUVToRGBBlendMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
