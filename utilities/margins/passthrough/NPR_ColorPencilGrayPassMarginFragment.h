/*
 * Configures the shared pass-through base for a single source; the class adds no computation, and
 * its Run is the inherited one.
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
// The margin of "NPR_ColorPencilGrayPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_ColorPencilGrayPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The array decays to a pointer when passed, so its length has to travel beside it, cast from
    // the unsigned result of std::size to int.
    NPR_ColorPencilGrayPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_ColorPencilGrayPass_TileMargin"));
    }
    NPR_ColorPencilGrayPassMarginFragment(const NPR_ColorPencilGrayPassMarginFragment& other) = default;
    NPR_ColorPencilGrayPassMarginFragment&
    operator=(const NPR_ColorPencilGrayPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_ColorPencilGrayPassMarginFragment, u"NPR_ColorPencilGrayPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ColorPencilGrayPassMarginFragment)

private:
    // With one entry the maximum over the sources is simply the scene margin. The name is given
    // bare, without a "_TileMargin" ending.
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
