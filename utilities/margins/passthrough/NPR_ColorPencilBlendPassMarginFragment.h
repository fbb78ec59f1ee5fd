/*
 * Supplies a list of three source names and a fragment name to a shared base, which does the
 * margin work. No Run is declared here, so the inherited one is used.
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
// The margin of "NPR_ColorPencilBlendPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_ColorPencilBlendPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The base is built before this class's own body runs; kInputs can be passed to it because the
    // array is static and constant.
    NPR_ColorPencilBlendPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_ColorPencilBlendPass_TileMargin"));
    }
    NPR_ColorPencilBlendPassMarginFragment(const NPR_ColorPencilBlendPassMarginFragment& other) = default;
    NPR_ColorPencilBlendPassMarginFragment&
    operator=(const NPR_ColorPencilBlendPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_ColorPencilBlendPassMarginFragment, u"NPR_ColorPencilBlendPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ColorPencilBlendPassMarginFragment)

private:
    // std::size takes the count from this array, so a name added here raises it from 3 to 4
    // without another edit.
    static constexpr const wchar* kInputs[] = {u"scene", u"hue", u"shade"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
