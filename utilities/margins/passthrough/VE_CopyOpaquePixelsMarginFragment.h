/*
 * Gives the base class one source name and lets the inherited Run evaluate the margin. The class
 * has no instance fields, so its configuration lives in the base part and is copied with it.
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
// The margin of "VE_CopyOpaquePixels": the largest margin of its sources.
class VYX_GRAPHICS_API VE_CopyOpaquePixelsMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_CopyOpaquePixelsMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_CopyOpaquePixels_TileMargin"));
    }
    VE_CopyOpaquePixelsMarginFragment(const VE_CopyOpaquePixelsMarginFragment& other) = default;
    VE_CopyOpaquePixelsMarginFragment& operator=(const VE_CopyOpaquePixelsMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_CopyOpaquePixelsMarginFragment, u"VE_CopyOpaquePixelsMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_CopyOpaquePixelsMarginFragment)

private:
    // Must stay a true array, as std::size does not accept a plain pointer; the constructor gets
    // its count of 1 from it.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
