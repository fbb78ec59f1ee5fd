/*
 * Describes a fragment with one source purely through constructor arguments and a name; it
 * overrides no Run, so the behaviour comes from the shared base.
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
// The margin of "NPR_ContrastEnhance": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_ContrastEnhanceMarginFragment : public BaseByPassMarginFragment
{
public:
    // Only the source list is handed over: no width parameter is registered, so nothing declared
    // here enlarges the margin.
    NPR_ContrastEnhanceMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_ContrastEnhance_TileMargin"));
    }
    NPR_ContrastEnhanceMarginFragment(const NPR_ContrastEnhanceMarginFragment& other) = default;
    NPR_ContrastEnhanceMarginFragment& operator=(const NPR_ContrastEnhanceMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_ContrastEnhanceMarginFragment, u"NPR_ContrastEnhanceMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ContrastEnhanceMarginFragment)

private:
    // All instances share this one list. Being constexpr, it is ready before any constructor can
    // use it.
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
