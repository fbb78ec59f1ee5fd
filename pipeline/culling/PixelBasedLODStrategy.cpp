#include "pipeline/culling/PixelBasedLODStrategy.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/GeometryNode.h"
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

namespace
{
// Mantissas this close to a power of two (in units of the last place) are
// left to the logarithm: there its rounding may land on either side.
constexpr uint32_t kNearPowerOfTwo = 1u << 7;
constexpr uint32_t kMantissa = (1u << 23) - 1u;

// The whole level of `x` without pressure, or -1 where the logarithm decides.
inline int WholeLevel(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t mantissa = bits & kMantissa;
    const int exponent = int(bits >> 23) - 127;
    if (bits < 0x7f800000u && (bits >> 23) != 0 && mantissa >= kNearPowerOfTwo &&
        mantissa <= kMantissa - kNearPowerOfTwo)
        return exponent < 0 ? 0 : (exponent > 15 ? 15 : exponent);
    return -1;
}

inline void SetLevels(TraversalState& state, int lod, int level)
{
    state.GeomLOD(lod);
    state.TextureLOD(lod);
    state.LOD(level);
    state.ShaderLOD(level);
}
} // namespace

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
    if (!run.whole)
        return;
    if (!IsMapBuilt())
        ABandLODStrategy::BuildLODToSchemaMap();
}

void PixelBasedLODStrategy::ComputeLevel(TraversalState& state, const RunLevels& run)
{
    if (run.whole)
    {
        const int level = WholeLevel(mReciprocal * state.PixelSize());
        if (level >= 0)
        {
            // Plain geometry nodes carry no schema of their own.
            ARenderNode* node = state.SpatialNode() ? state.RenderNode() : nullptr;
            ILODMapSchema* schema =
                node && !IsExactly<GeometryNode>(*node) ? node->LODMapSchema() : nullptr;
            int lod;
            if (schema)
                lod = (*schema)(level);
            else
            {
                if (run.lod[level] < 0) [[unlikely]]
                    run.lod[level] = ALODStrategy::MapLODToSchema(static_cast<float>(level));
                lod = run.lod[level];
            }
            SetLevels(state, lod, level);
            return;
        }
    }
    PixelBasedLODStrategy::ComputeLOD(&state, 128);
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
