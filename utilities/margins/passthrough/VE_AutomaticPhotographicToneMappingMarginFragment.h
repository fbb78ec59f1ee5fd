/*
 * Reuses the base class's margin computation for a pass with one source. The constructor passes
 * the source list and sets the fragment name; the inherited Run then does the evaluation, and this
 * class neither widens nor limits the result.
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
// The margin of "VE_AutomaticPhotographicToneMapping": the largest margin of its sources.
class VYX_GRAPHICS_API VE_AutomaticPhotographicToneMappingMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_AutomaticPhotographicToneMappingMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_AutomaticPhotographicToneMapping_TileMargin"));
    }
    VE_AutomaticPhotographicToneMappingMarginFragment(
        const VE_AutomaticPhotographicToneMappingMarginFragment& other) = default;
    VE_AutomaticPhotographicToneMappingMarginFragment&
    operator=(const VE_AutomaticPhotographicToneMappingMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_AutomaticPhotographicToneMappingMarginFragment,
                       u"VE_AutomaticPhotographicToneMappingMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_AutomaticPhotographicToneMappingMarginFragment)

private:
    // A compile-time array, ready before any constructor runs, which matters because the base
    // constructor is given it first. Its single entry makes the count 1.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
