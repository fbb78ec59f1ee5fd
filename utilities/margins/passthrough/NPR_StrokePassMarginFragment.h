/*
 * Configures the base margin fragment for one source called "input". Run is inherited, so the
 * constructor's arguments and the name are what set this fragment apart in behaviour.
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
// The margin of "NPR_StrokePass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_StrokePassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_StrokePassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_StrokePass_TileMargin"));
    }
    NPR_StrokePassMarginFragment(const NPR_StrokePassMarginFragment& other) = default;
    NPR_StrokePassMarginFragment& operator=(const NPR_StrokePassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_StrokePassMarginFragment, u"NPR_StrokePassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_StrokePassMarginFragment)

private:
    // Static storage means the array outlives each fragment, whether or not the base keeps the
    // pointer it is given.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
