/*
 * Maps screen area to a level on a logarithmic scale: the full-resolution area and above give t =
 * 1, and 1/32768 of it or less gives 0. Pressure then scales the result, which ApplyRaw in the
 * base turns into the state's levels.
 */
#include "pipeline/culling/ScreenWidthLODStrategy.h"

#include <cmath>
#include <new>

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// 1 / ln(32768), computed once at load.
const float kInvLog32768 = 1.0f / logf(32768.0f);
} // namespace

ScreenWidthLODStrategy::ScreenWidthLODStrategy() : ABandLODStrategy(10, 0.1f) {}

ScreenWidthLODStrategy::ScreenWidthLODStrategy(const ScreenWidthLODStrategy& other) : ABandLODStrategy(other)
{
}

void ScreenWidthLODStrategy::FullResArea(float area)
{
    mScale = area == 0.0f ? 0.0005f : area;
    mReciprocal = 1.0f / mScale;
    MarkUnbuilt();
}

void ScreenWidthLODStrategy::ComputeLOD(TraversalState* state, int)
{
    if (!state)
        return;
    const float a = state->ScreenArea();
    float t;
    if (!(mScale > a))
        t = 1.0f;
    else
    {
        // With mScale 0.0005, an area 32 times smaller gives ln(1024) / ln(32768) = 10/15. Area 0
        // yields minus infinity, which the next test clamps to 0.
        t = logf(a * 32768.0f * mReciprocal) * kInvLog32768;
        if (!(t > 0.0f))
            t = 0.0f;
    }
    const float raw = (static_cast<float>(mMaxLODCount) - 0.01f) * t * CombinedPressure();
    ApplyRaw(state, raw);
}
} // namespace Graphics
} // namespace Vyx
