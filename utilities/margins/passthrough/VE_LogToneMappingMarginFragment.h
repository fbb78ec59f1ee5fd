/*
 * Sets up a pass-through margin fragment: the constructor hands a one-entry source list to
 * BaseByPassMarginFragment, whose Run is used unchanged, and then names the margin.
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
// The margin of "VE_LogToneMapping": the largest margin of its sources.
class VYX_GRAPHICS_API VE_LogToneMappingMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_LogToneMappingMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_LogToneMapping_TileMargin"));
    }
    VE_LogToneMappingMarginFragment(const VE_LogToneMappingMarginFragment& other) = default;
    VE_LogToneMappingMarginFragment& operator=(const VE_LogToneMappingMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_LogToneMappingMarginFragment, u"VE_LogToneMappingMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_LogToneMappingMarginFragment)

private:
    // A static constexpr array is implicitly inline, so it needs no definition in a .cpp file, and
    // it outlives every fragment that refers to it.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
