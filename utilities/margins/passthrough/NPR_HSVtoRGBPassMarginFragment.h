/*
 * Feeds one source name to the base class, whose Run then determines the margin. This class holds
 * no per-instance state of its own, so the defaulted copies have just the base part to copy.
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
// The margin of "NPR_HSVtoRGBPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_HSVtoRGBPassMarginFragment : public BaseByPassMarginFragment
{
public:
    NPR_HSVtoRGBPassMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_HSVtoRGBPass_TileMargin"));
    }
    NPR_HSVtoRGBPassMarginFragment(const NPR_HSVtoRGBPassMarginFragment& other) = default;
    NPR_HSVtoRGBPassMarginFragment& operator=(const NPR_HSVtoRGBPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_HSVtoRGBPassMarginFragment, u"NPR_HSVtoRGBPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_HSVtoRGBPassMarginFragment)

private:
    // The array has static storage, so a pointer to it stays valid however long a fragment or its
    // copies live.
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
