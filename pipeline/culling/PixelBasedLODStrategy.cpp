#include "pipeline/culling/PixelBasedLODStrategy.h"

#include <cmath>
#include <new>

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
PixelBasedLODStrategy::PixelBasedLODStrategy() : ABandLODStrategy(12, 0.5f) {}

PixelBasedLODStrategy::PixelBasedLODStrategy(const PixelBasedLODStrategy& other) : ABandLODStrategy(other) {}

void PixelBasedLODStrategy::PixelScale(float scale)
{
    mScale = scale;
    mReciprocal = 1.0f / scale;
    MarkUnbuilt();
}

void PixelBasedLODStrategy::ComputeLOD(TraversalState* state, int)
{
    if (!state)
        return;
    const float x = mReciprocal * state->PixelSize();
    const float p = CombinedPressure();
    const float l = static_cast<float>(log(static_cast<double>(x))) * 1.442695f;
    const float v = p * l;
    float raw;
    if (v >= 16.0f)
        raw = 15.99999f;
    else
        raw = v > 0.0f ? v : 0.0f;
    ApplyRaw(state, raw);
}
} // namespace Graphics
} // namespace Vyx
