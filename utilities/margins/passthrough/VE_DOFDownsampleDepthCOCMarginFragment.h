/*
 * Uses the base margin fragment with one source, "source". Run is not overridden, so the margin
 * comes out of the inherited computation, with no scaling or widening applied in this class.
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
// The margin of "VE_DOFDownsampleDepthCOC": the largest margin of its sources.
class VYX_GRAPHICS_API VE_DOFDownsampleDepthCOCMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFDownsampleDepthCOCMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFDownsampleDepthCOC_TileMargin"));
    }
    VE_DOFDownsampleDepthCOCMarginFragment(const VE_DOFDownsampleDepthCOCMarginFragment& other) = default;
    VE_DOFDownsampleDepthCOCMarginFragment&
    operator=(const VE_DOFDownsampleDepthCOCMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFDownsampleDepthCOCMarginFragment, u"VE_DOFDownsampleDepthCOCMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFDownsampleDepthCOCMarginFragment)

private:
    // Constant data with static storage, so the base constructor can read it even though it runs
    // before this class's constructor body. The count derived from it is 1.
    static constexpr const wchar* kInputs[] = {u"source"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
