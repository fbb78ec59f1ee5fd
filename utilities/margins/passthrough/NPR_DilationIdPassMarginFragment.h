/*
 * Binds the shared margin computation of BaseByPassMarginFragment to four named sources. Run is
 * not overridden here, so the inherited one produces the result, and no widening is added by this
 * class.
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
// The margin of "NPR_DilationIdPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_DilationIdPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_DilationIdPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_DilationIdPass_TileMargin"));
    }
    NPR_DilationIdPassMarginFragment(const NPR_DilationIdPassMarginFragment& other) = default;
    NPR_DilationIdPassMarginFragment& operator=(const NPR_DilationIdPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_DilationIdPassMarginFragment, u"NPR_DilationIdPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_DilationIdPassMarginFragment)

private:
    // Static constant data, so it is already initialised when the base constructor receives it.
    // std::size yields 4 here and follows the list.
    static constexpr const wchar* kInputs[] = {u"lines", u"dilatedLines", u"idMap", u"depthMap"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
