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
// The margin of "NPR_BicolorDilationPass": the largest margin of its sources, at least its "linesWidth".
class VYX_GRAPHICS_API NPR_BicolorDilationPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_BicolorDilationPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        MarginSupport::AddIntInput(*this, VYX_MARGIN_NAME(u"linesWidth"), 1);
        Name(VYX_MARGIN_NAME(u"NPR_BicolorDilationPass_TileMargin"));
    }
    NPR_BicolorDilationPassMarginFragment(const NPR_BicolorDilationPassMarginFragment& other) = default;
    NPR_BicolorDilationPassMarginFragment&
    operator=(const NPR_BicolorDilationPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_BicolorDilationPassMarginFragment, u"NPR_BicolorDilationPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_BicolorDilationPassMarginFragment)

    // A "linesWidth" that is not a number leaves the sources' margin.
    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        const float r = static_cast<float>(MarginSupport::ReadInt(*this, VYX_MARGIN_NAME(u"linesWidth")));
        MarginSupport::WriteMargin(*this, r > m.x ? r : m.x, r > m.y ? r : m.y);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
