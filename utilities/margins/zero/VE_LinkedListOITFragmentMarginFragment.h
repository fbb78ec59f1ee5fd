/*
 * Makes a constant zero margin available under this effect's name, with EmptyMarginFragment doing
 * the work and no state kept in the class.
 */
#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_LinkedListOITFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_LinkedListOITFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // Nothing is read from other margins at construction: there is no source list, so the order in
    // which fragments are created does not matter here.
    VE_LinkedListOITFragmentMarginFragment()
    {
        Name(VYX_MARGIN_NAME(u"VE_LinkedListOITFragment_TileMargin"));
    }
    VE_LinkedListOITFragmentMarginFragment(const VE_LinkedListOITFragmentMarginFragment& other) = default;
    VE_LinkedListOITFragmentMarginFragment&
    operator=(const VE_LinkedListOITFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_LinkedListOITFragmentMarginFragment, u"VE_LinkedListOITFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_LinkedListOITFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
