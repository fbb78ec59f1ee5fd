/*
 * Builds on the monochrome pass's margin class, declaring no further parameters in its own
 * constructor.
 */
#include "utilities/margins/npr/NPR_FinalFragmentMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
NPR_FinalFragmentMarginFragment::NPR_FinalFragmentMarginFragment()
{
    Name(VYX_MARGIN_NAME(u"NPR_FinalFragment_TileMargin"));
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
