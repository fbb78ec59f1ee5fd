/*
 * Registers a pass-through margin with one source: construction supplies the source list and the
 * name, and from then on the inherited code does the rest.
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
// The margin of "VE_VisualizeAlpha": the largest margin of its sources.
class VYX_GRAPHICS_API VE_VisualizeAlphaMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_VisualizeAlphaMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_VisualizeAlpha_TileMargin"));
    }
    VE_VisualizeAlphaMarginFragment(const VE_VisualizeAlphaMarginFragment& other) = default;
    VE_VisualizeAlphaMarginFragment& operator=(const VE_VisualizeAlphaMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_VisualizeAlphaMarginFragment, u"VE_VisualizeAlphaMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_VisualizeAlphaMarginFragment)

private:
    // Shared by all instances, so copying a fragment does not copy the list, and both copies refer
    // to the same array.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
