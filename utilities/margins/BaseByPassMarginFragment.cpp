/*
 * Takes the per-axis maximum of any number of source margins, so the largest neighbourhood wanted
 * by one source covers the others. The constructor builds the inputs and their name list, and Run
 * reduces that list to one output value.
 */
#include "utilities/margins/BaseByPassMarginFragment.h"

#include <cassert>

#include "platform/objects/strings/KString.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
BaseByPassMarginFragment::BaseByPassMarginFragment(const wchar* const* inputNames, int count)
    : AProcFragment(eCreatedInCode)
{
    assert(count >= 0 && (count == 0 || inputNames));
    for (int i = 0; i < count; ++i)
    {
        // A base name "Depth" gives the input "Depth_TileMargin".
        Objects::KString full(inputNames[i]);
        full.Append(u"_TileMargin");
        Objects::UString* name = Objects::Intern(full);
        // Listed even if adding the input fails; ReadMargin then yields (0, 0) for it, which
        // leaves the maximum unchanged.
        mInputNames.push_back(name);
        MarginSupport::AddMarginInput(*this, name);
    }
    mInputCount = static_cast<int>(mInputNames.size());
    MarginSupport::AddMarginOutput(*this);
}

vec2<float> BaseByPassMarginFragment::MaxSourceMargin() const
{
    // Starting at zero gives (0, 0) for no inputs; (2, 7) and (5, 3) give (5, 7).
    vec2<float> m{0.0f, 0.0f};
    for (Objects::UString* name : mInputNames)
    {
        const vec2<float> v = MarginSupport::ReadMargin(*this, name);
        if (v.x > m.x)
            m.x = v.x;
        if (v.y > m.y)
            m.y = v.y;
    }
    return m;
}

bool BaseByPassMarginFragment::Run(void*)
{
    const vec2<float> m = MaxSourceMargin();
    MarginSupport::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
