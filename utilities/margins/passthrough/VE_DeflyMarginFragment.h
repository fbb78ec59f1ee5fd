/*
 * Defines a margin fragment that leaves the calculation to BaseByPassMarginFragment and supplies
 * just what that base needs: the list of source names and the name the margin goes by.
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
// The margin of "VE_Defly": the largest margin of its sources.
class VYX_GRAPHICS_API VE_DeflyMarginFragment : public BaseByPassMarginFragment
{
public:
    // The base constructor runs before this class's own members are set up, so the list it
    // receives has to be static.
    VE_DeflyMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_Defly_TileMargin"));
    }
    VE_DeflyMarginFragment(const VE_DeflyMarginFragment& other) = default;
    VE_DeflyMarginFragment& operator=(const VE_DeflyMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DeflyMarginFragment, u"VE_DeflyMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DeflyMarginFragment)

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
