#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Utilities
{
// The builders' own running record while they build (reset by MakeRenderingGraph); a host does
// not set it.
class VYX_GRAPHICS_API CurrentInternalState
{
public:
    CurrentInternalState() = default;
    CurrentInternalState(const CurrentInternalState&) = default;
    CurrentInternalState& operator=(const CurrentInternalState&) = default;
    virtual ~CurrentInternalState() = default;

    EGraphColorSpace colorSpace() const { return mColorSpace; }
    void colorSpace(EGraphColorSpace value) { mColorSpace = value; }

private:
    EGraphColorSpace mColorSpace = eGraphColorSpaceColour;
};
} // namespace Utilities
} // namespace Vyx
