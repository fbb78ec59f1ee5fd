/*
 * Hands a one-entry source list to BaseByPassMarginFragment and gives the fragment its name.
 * Evaluation happens in the inherited Run, so a change to that base method changes this margin
 * too.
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
// The margin of "NPR_PigmentationPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_PigmentationPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_PigmentationPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_PigmentationPass_TileMargin"));
    }
    NPR_PigmentationPassMarginFragment(const NPR_PigmentationPassMarginFragment& other) = default;
    NPR_PigmentationPassMarginFragment& operator=(const NPR_PigmentationPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_PigmentationPassMarginFragment, u"NPR_PigmentationPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_PigmentationPassMarginFragment)

private:
    // Shared by all instances and fixed at compile time, which lets the constructor pass it to the
    // base before the rest of this class exists.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
