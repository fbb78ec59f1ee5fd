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
// The margin of "NPR_Dilation": the largest margin of its sources, at least its "dilateRadius".
class VYX_GRAPHICS_API NPR_DilationMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_DilationMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        MarginSupport::AddFloatInput(*this, VYX_MARGIN_NAME(u"dilateRadius"), 1.0f);
        Name(VYX_MARGIN_NAME(u"NPR_Dilation_TileMargin"));
    }
    NPR_DilationMarginFragment(const NPR_DilationMarginFragment& other) = default;
    NPR_DilationMarginFragment& operator=(const NPR_DilationMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_DilationMarginFragment, u"NPR_DilationMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_DilationMarginFragment)

    // A "dilateRadius" that is not a number leaves the sources' margin.
    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        const float r = MarginSupport::ReadFloat(*this, VYX_MARGIN_NAME(u"dilateRadius"));
        MarginSupport::WriteMargin(*this, r > m.x ? r : m.x, r > m.y ? r : m.y);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
