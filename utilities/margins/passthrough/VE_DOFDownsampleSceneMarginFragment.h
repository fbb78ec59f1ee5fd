/*
 * Names two sources for the base class, which combines their margins in the inherited Run. This
 * class itself applies neither a scale factor nor extra pixels.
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
// The margin of "VE_DOFDownsampleScene": the largest margin of its sources.
class VYX_GRAPHICS_API VE_DOFDownsampleSceneMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFDownsampleSceneMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFDownsampleScene_TileMargin"));
    }
    VE_DOFDownsampleSceneMarginFragment(const VE_DOFDownsampleSceneMarginFragment& other) = default;
    VE_DOFDownsampleSceneMarginFragment&
    operator=(const VE_DOFDownsampleSceneMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFDownsampleSceneMarginFragment, u"VE_DOFDownsampleSceneMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFDownsampleSceneMarginFragment)

private:
    // Both entries take part in the margin, so a larger margin on the second source counts as
    // well. The constructor derives the count of 2 from the array, which keeps the two in step.
    static constexpr const wchar* kInputs[] = {u"source", u"circleOfConfusionTexture"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
