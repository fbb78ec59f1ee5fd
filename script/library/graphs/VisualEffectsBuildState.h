#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/GraphBuildEnums.h"

namespace Vyx
{
namespace Utilities
{
// The ambient occlusion and background of a rendering graph. background: bits 0 and 1 are two clear
// flags, bits 2 to 4 (mask 0x1C) the kind: 4 a clear to white, 8 a gradient, 12 an image, 16 the
// physical sky, any other none. The default 7 is both flags and kind 4.
class VYX_GRAPHICS_API VisualEffectsBuildState
{
public:
    VisualEffectsBuildState() = default;
    VisualEffectsBuildState(const VisualEffectsBuildState&) = default;
    VisualEffectsBuildState& operator=(const VisualEffectsBuildState&) = default;
    virtual ~VisualEffectsBuildState() = default;

    ESSAOAlgorithm ssao() const { return mSsao; }
    void ssao(ESSAOAlgorithm value) { mSsao = value; }
    int background() const { return mBackground; }
    void background(int value) { mBackground = value; }

private:
    ESSAOAlgorithm mSsao = eSSAONone;
    int mBackground = 7;
};
} // namespace Utilities
} // namespace Vyx
