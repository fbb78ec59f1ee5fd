/*
 * Points the base class at one source, "input", and takes the inherited Run as it is. Extra pixels
 * for this pass would call for an override of Run.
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
// The margin of "VE_BrightPass": the largest margin of its sources.
class VYX_GRAPHICS_API VE_BrightPassMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_BrightPassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_BrightPass_TileMargin"));
    }
    VE_BrightPassMarginFragment(const VE_BrightPassMarginFragment& other) = default;
    VE_BrightPassMarginFragment& operator=(const VE_BrightPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_BrightPassMarginFragment, u"VE_BrightPassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_BrightPassMarginFragment)

private:
    // The length given to the base is computed from this array, so the list can grow without
    // touching the constructor.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
