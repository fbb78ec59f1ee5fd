/*
 * Combines the margins of two sources through the base class, then adds one pixel on each axis.
 * The constructor registers the source names, and Run does the reading, widening and writing in
 * that order.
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
// The margin of "NPR_ScharrEdgePostPass": the largest margin of its sources, widened by 1 pixel.
class VYX_GRAPHICS_API NPR_ScharrEdgePostPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_ScharrEdgePostPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_ScharrEdgePostPass_TileMargin"));
    }
    NPR_ScharrEdgePostPassMarginFragment(const NPR_ScharrEdgePostPassMarginFragment& other) = default;
    NPR_ScharrEdgePostPassMarginFragment&
    operator=(const NPR_ScharrEdgePostPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_ScharrEdgePostPassMarginFragment, u"NPR_ScharrEdgePostPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ScharrEdgePostPassMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // Both axes grow by the same amount, but each keeps its own source value: m = (2, 6) is
        // written as (3, 7). The sum keeps any widening already present in the sources.
        MarginSupport::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"normals", u"depth"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
