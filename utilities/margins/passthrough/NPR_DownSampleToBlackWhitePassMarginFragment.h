/*
 * Takes the margin gathered from one source by the base class and adds a fixed pixel on both axes.
 * The constructor hands over the source names, and Run later reads the combined margin and writes
 * the widened one as this fragment's result.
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
// The margin of "NPR_DownSampleToBlackWhitePass": the largest margin of its sources, widened by 1 pixel.
class VYX_GRAPHICS_API NPR_DownSampleToBlackWhitePassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_DownSampleToBlackWhitePassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_DownSampleToBlackWhitePass_TileMargin"));
    }
    NPR_DownSampleToBlackWhitePassMarginFragment(const NPR_DownSampleToBlackWhitePassMarginFragment& other) =
        default;
    NPR_DownSampleToBlackWhitePassMarginFragment&
    operator=(const NPR_DownSampleToBlackWhitePassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_DownSampleToBlackWhitePassMarginFragment,
                       u"NPR_DownSampleToBlackWhitePassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_DownSampleToBlackWhitePassMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // The pixel is added to the source margin, not compared with it, so widenings add up along
        // a chain: (4, 2) becomes (5, 3), and (0, 0) still gives (1, 1).
        MarginSupport::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
