/*
 * Sets up a margin fragment whose single source is called u"previousScript", not u"input" as in
 * several of its siblings; the base class does the calculation.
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
// The margin of "VE_SharpShadowMap": the largest margin of its sources.
class VYX_GRAPHICS_API VE_SharpShadowMapMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_SharpShadowMapMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_SharpShadowMap_TileMargin"));
    }
    VE_SharpShadowMapMarginFragment(const VE_SharpShadowMapMarginFragment& other) = default;
    VE_SharpShadowMapMarginFragment& operator=(const VE_SharpShadowMapMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_SharpShadowMapMarginFragment, u"VE_SharpShadowMapMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SharpShadowMapMarginFragment)

private:
    // These strings are the names the base is given for its sources, so they must follow the
    // source names of the effect described.
    static constexpr const wchar* kInputs[] = {u"previousScript"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
