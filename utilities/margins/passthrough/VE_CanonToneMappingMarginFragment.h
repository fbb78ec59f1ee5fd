/*
 * Sets the source list and the fragment name, then leaves evaluation to the Run it inherits. This
 * class does no arithmetic on the margin, so it adds nothing to it.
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
// The margin of "VE_CanonToneMapping": the largest margin of its sources.
class VYX_GRAPHICS_API VE_CanonToneMappingMarginFragment : public BaseByPassMarginFragment
{
public:
    // The cast turns the size_t from std::size into the int passed to the base; with one entry the
    // value is 1.
    VE_CanonToneMappingMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_CanonToneMapping_TileMargin"));
    }
    VE_CanonToneMappingMarginFragment(const VE_CanonToneMappingMarginFragment& other) = default;
    VE_CanonToneMappingMarginFragment& operator=(const VE_CanonToneMappingMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_CanonToneMappingMarginFragment, u"VE_CanonToneMappingMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_CanonToneMappingMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
