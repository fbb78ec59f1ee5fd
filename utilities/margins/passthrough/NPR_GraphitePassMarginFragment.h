/*
 * Sets up the base margin fragment with a single source, "scene". The result comes from the
 * inherited Run, since this class declares none and adds no pixels.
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
// The margin of "NPR_GraphitePass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_GraphitePassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The base constructor runs before anything in this class is set up; passing kInputs is valid
    // because it is static constant data. The count is 1.
    NPR_GraphitePassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_GraphitePass_TileMargin"));
    }
    NPR_GraphitePassMarginFragment(const NPR_GraphitePassMarginFragment& other) = default;
    NPR_GraphitePassMarginFragment& operator=(const NPR_GraphitePassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_GraphitePassMarginFragment, u"NPR_GraphitePassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_GraphitePassMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
