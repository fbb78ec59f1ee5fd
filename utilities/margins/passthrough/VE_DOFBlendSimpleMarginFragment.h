/*
 * Lets the base class reduce three sources to one margin, then adds a single pixel per axis.
 * Construction fixes the source list; Run reads the combined value, widens it and stores it on
 * this fragment.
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
// The margin of "VE_DOFBlendSimple": the largest margin of its sources, widened by 1 pixel.
class VYX_GRAPHICS_API VE_DOFBlendSimpleMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFBlendSimpleMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFBlendSimple_TileMargin"));
    }
    VE_DOFBlendSimpleMarginFragment(const VE_DOFBlendSimpleMarginFragment& other) = default;
    VE_DOFBlendSimpleMarginFragment& operator=(const VE_DOFBlendSimpleMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFBlendSimpleMarginFragment, u"VE_DOFBlendSimpleMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFBlendSimpleMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // One pixel is added to the combined value, not to each source, so m = (4, 4) gives (5, 5)
        // with three sources. At m = (0, 0) the result is (1, 1).
        MarginSupport::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"source", u"blurTexture", u"circleOfConfusionTexture"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
