/*
 * Widens the margin of one source by two pixels per axis. The constructor registers the source
 * with the base class, and Run fetches the margin through it before writing the sum.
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
// The margin of "VE_DOFMaxBlur": the largest margin of its sources, widened by 2 pixels.
class VYX_GRAPHICS_API VE_DOFMaxBlurMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFMaxBlurMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFMaxBlur_TileMargin"));
    }
    VE_DOFMaxBlurMarginFragment(const VE_DOFMaxBlurMarginFragment& other) = default;
    VE_DOFMaxBlurMarginFragment& operator=(const VE_DOFMaxBlurMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFMaxBlurMarginFragment, u"VE_DOFMaxBlurMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFMaxBlurMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // The constant is a fixed pixel count and does not depend on any parameter of this
        // fragment: m = (1, 3) becomes (3, 5), and (0, 0) becomes (2, 2).
        MarginSupport::WriteMargin(*this, m.x + 2.0f, m.y + 2.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
