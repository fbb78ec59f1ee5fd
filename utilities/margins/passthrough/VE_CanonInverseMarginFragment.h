/*
 * Wires a single source into BaseByPassMarginFragment, which supplies the Run used for evaluation.
 * The defaulted copy operations copy the base part, as this class has no instance fields.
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
// The margin of "VE_CanonInverse": the largest margin of its sources.
class VYX_GRAPHICS_API VE_CanonInverseMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_CanonInverseMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_CanonInverse_TileMargin"));
    }
    VE_CanonInverseMarginFragment(const VE_CanonInverseMarginFragment& other) = default;
    VE_CanonInverseMarginFragment& operator=(const VE_CanonInverseMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_CanonInverseMarginFragment, u"VE_CanonInverseMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_CanonInverseMarginFragment)

private:
    // Being static, the list is one object shared by the original and its copies, not something
    // each fragment has to carry.
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
