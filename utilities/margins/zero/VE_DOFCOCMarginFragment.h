#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_DOFCOC": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_DOFCOCMarginFragment : public EmptyMarginFragment
{
public:
    VE_DOFCOCMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_DOFCOC_TileMargin")); }
    VE_DOFCOCMarginFragment(const VE_DOFCOCMarginFragment& other) = default;
    VE_DOFCOCMarginFragment& operator=(const VE_DOFCOCMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFCOCMarginFragment, u"VE_DOFCOCMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFCOCMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
