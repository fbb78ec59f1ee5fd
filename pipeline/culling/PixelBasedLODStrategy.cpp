#include "pipeline/culling/PixelBasedLODStrategy.h"

#include <cmath>
#include <new>

#include "core/nodes/GeometryNode.h"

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
    // Without pressure the level is the whole part of log2(x), clamped to 0
    // to 15: the exponent of x, unless x lies within a hair of a power of two
    // (or is not a positive normal number), where the logarithm decides.
    if (p == 1.0f)
        if (const int level = WholeLevel(x); level >= 0)
        {
            ApplyLevel(state, level);
            return;
        }
    const float l = static_cast<float>(log(static_cast<double>(x))) * 1.442695f;
    const float v = p * l;
    float raw;
    if (v >= 16.0f)
        raw = 15.99999f;
    else
        raw = v > 0.0f ? v : 0.0f;
    ApplyRaw(state, raw);
}

void PixelBasedLODStrategy::PrepareRun(RunLevels& run)
{
    run.whole = ALODStrategy::CombinedPressure() == 1.0f;
    run.plain = &typeid(GeometryNode);
    if (!run.whole)
        return;
    if (!IsMapBuilt())
        ABandLODStrategy::BuildLODToSchemaMap();
}

void PixelBasedLODStrategy::ComputeLevel(TraversalState& state)
{
    // The whole level without pressure, as ComputeLOD and ApplyLevel take it,
    // with this class's own map and pressure named; the rest goes through
    // ComputeLOD itself.
    if (ALODStrategy::CombinedPressure() == 1.0f)
    {
        const int level = WholeLevel(mReciprocal * state.PixelSize());
        if (level >= 0)
        {
            ARenderNode* node = state.SpatialNode() ? state.RenderNode() : nullptr;
            int lod;
            if (ILODMapSchema* schema = node ? node->LODMapSchema() : nullptr)
                lod = (*schema)(level);
            else
            {
                if (!IsMapBuilt())
                    ABandLODStrategy::BuildLODToSchemaMap();
                lod = ALODStrategy::MapLODToSchema(static_cast<float>(level));
            }
            SetLevels(state, lod, level);
            return;
        }
    }
    PixelBasedLODStrategy::ComputeLOD(&state, 128);
}
} // namespace Graphics
} // namespace Vyx
