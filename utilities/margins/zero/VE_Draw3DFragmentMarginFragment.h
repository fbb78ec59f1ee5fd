/*
 * Binds the inherited zero margin to this effect's margin name, with no override of the base's
 * behaviour.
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
// The margin of "VE_Draw3DFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_Draw3DFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // The string has to differ from those of the sibling fragments, since the name is what the
    // constructors of these zero-margin classes set differently from one another.
    VE_Draw3DFragmentMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_Draw3DFragment_TileMargin")); }
    VE_Draw3DFragmentMarginFragment(const VE_Draw3DFragmentMarginFragment& other) = default;
    VE_Draw3DFragmentMarginFragment& operator=(const VE_Draw3DFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_Draw3DFragmentMarginFragment, u"VE_Draw3DFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_Draw3DFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
