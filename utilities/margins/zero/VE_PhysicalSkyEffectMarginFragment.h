/*
 * Specialises EmptyMarginFragment by name and identity alone, so the margin it yields is the
 * base's zero.
 */
#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_PhysicalSkyEffect": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_PhysicalSkyEffectMarginFragment : public EmptyMarginFragment
{
public:
    VE_PhysicalSkyEffectMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_PhysicalSkyEffect_TileMargin")); }
    // Copies are written out as defaulted since they need no extra work: the class owns no
    // resources and has no members beyond the inherited ones.
    VE_PhysicalSkyEffectMarginFragment(const VE_PhysicalSkyEffectMarginFragment& other) = default;
    VE_PhysicalSkyEffectMarginFragment& operator=(const VE_PhysicalSkyEffectMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_PhysicalSkyEffectMarginFragment, u"VE_PhysicalSkyEffectMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_PhysicalSkyEffectMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
