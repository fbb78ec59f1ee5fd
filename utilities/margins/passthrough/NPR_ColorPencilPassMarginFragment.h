/*
 * Binds the shared pass-through base to one source and gives the fragment its name, leaving the
 * margin computation to the inherited Run.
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
// The margin of "NPR_ColorPencilPass": the largest margin of its sources.
class VYX_GRAPHICS_API NPR_ColorPencilPassMarginFragment : public BaseByPassMarginFragment
{
public:
    // The base receives the source list first, and the name is set in the body once the base has
    // been constructed.
    NPR_ColorPencilPassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"NPR_ColorPencilPass_TileMargin"));
    }
    NPR_ColorPencilPassMarginFragment(const NPR_ColorPencilPassMarginFragment& other) = default;
    NPR_ColorPencilPassMarginFragment& operator=(const NPR_ColorPencilPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_ColorPencilPassMarginFragment, u"NPR_ColorPencilPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_ColorPencilPassMarginFragment)

private:
    // Static storage keeps the array alive for the whole program, so the pointer given to the base
    // outlasts every instance.
    static constexpr const wchar* kInputs[] = {u"scene"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
