/*
 * Describes a pass-through margin to the base class by its one source and its name, leaving the
 * way margins are read and written wholly to BaseByPassMarginFragment.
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
// The margin of "VE_PhotographicToneMapping": the largest margin of its sources.
class VYX_GRAPHICS_API VE_PhotographicToneMappingMarginFragment : public BaseByPassMarginFragment
{
public:
    // The name is set in the body, after the base has been constructed with the source list, so it
    // takes the place of one the base may have set.
    VE_PhotographicToneMappingMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_PhotographicToneMapping_TileMargin"));
    }
    VE_PhotographicToneMappingMarginFragment(const VE_PhotographicToneMappingMarginFragment& other) = default;
    VE_PhotographicToneMappingMarginFragment&
    operator=(const VE_PhotographicToneMappingMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_PhotographicToneMappingMarginFragment, u"VE_PhotographicToneMappingMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_PhotographicToneMappingMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
