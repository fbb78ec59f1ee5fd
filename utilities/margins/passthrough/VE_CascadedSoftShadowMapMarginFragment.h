/*
 * Tells the base class to look at one source, named "previousScript", when the margin is
 * evaluated. Run is inherited unchanged, so no pixels are added for this pass in this class.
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
// The margin of "VE_CascadedSoftShadowMap": the largest margin of its sources.
class VYX_GRAPHICS_API VE_CascadedSoftShadowMapMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_CascadedSoftShadowMapMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_CascadedSoftShadowMap_TileMargin"));
    }
    VE_CascadedSoftShadowMapMarginFragment(const VE_CascadedSoftShadowMapMarginFragment& other) = default;
    VE_CascadedSoftShadowMapMarginFragment&
    operator=(const VE_CascadedSoftShadowMapMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_CascadedSoftShadowMapMarginFragment, u"VE_CascadedSoftShadowMapMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_CascadedSoftShadowMapMarginFragment)

private:
    // This name differs from the "input" or "scene" used by many sibling fragments, so take care
    // when copying a constructor or list between them.
    static constexpr const wchar* kInputs[] = {u"previousScript"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
