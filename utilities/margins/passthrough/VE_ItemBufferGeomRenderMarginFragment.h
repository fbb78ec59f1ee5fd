/*
 * Defines a margin fragment with three sources, whose margins the base class compares; this class
 * adds no calculation of its own, only the source list and the margin's name.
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
// The margin of "VE_ItemBufferGeomRender": the largest margin of its sources.
class VYX_GRAPHICS_API VE_ItemBufferGeomRenderMarginFragment : public BaseByPassMarginFragment
{
public:
    // The count is taken from the array, 3 here, so a name added to or removed from kInputs needs
    // no second edit.
    VE_ItemBufferGeomRenderMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_ItemBufferGeomRender_TileMargin"));
    }
    VE_ItemBufferGeomRenderMarginFragment(const VE_ItemBufferGeomRenderMarginFragment& other) = default;
    VE_ItemBufferGeomRenderMarginFragment&
    operator=(const VE_ItemBufferGeomRenderMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_ItemBufferGeomRenderMarginFragment, u"VE_ItemBufferGeomRenderMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_ItemBufferGeomRenderMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"ItemBuffer", u"vbufstart", u"vbufend"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
