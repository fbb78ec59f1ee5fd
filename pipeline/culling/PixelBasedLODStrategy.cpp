#include "pipeline/culling/PixelBasedLODStrategy.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "core/nodes/ARenderNode.h"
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
    {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const uint32_t mantissa = bits & kMantissa;
        const int exponent = int(bits >> 23) - 127;
        if (bits < 0x7f800000u && (bits >> 23) != 0 && mantissa >= kNearPowerOfTwo &&
            mantissa <= kMantissa - kNearPowerOfTwo)
        {
            ApplyLevel(state, exponent < 0 ? 0 : (exponent > 15 ? 15 : exponent));
            return;
        }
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
void PixelBasedLODStrategy::ComputeLevel(TraversalState& state)
{
    // The whole level without pressure, as ComputeLOD and ApplyLevel take it,
    // with this class's own map and pressure named; the rest goes through
    // ComputeLOD itself.
    if (ALODStrategy::CombinedPressure() == 1.0f)
    {
        const float x = mReciprocal * state.PixelSize();
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const uint32_t mantissa = bits & kMantissa;
        const int exponent = int(bits >> 23) - 127;
        if (bits < 0x7f800000u && (bits >> 23) != 0 && mantissa >= kNearPowerOfTwo &&
            mantissa <= kMantissa - kNearPowerOfTwo)
        {
            const int level = exponent < 0 ? 0 : (exponent > 15 ? 15 : exponent);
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
            state.GeomLOD(lod);
            state.TextureLOD(lod);
            state.LOD(level);
            state.ShaderLOD(level);
            return;
        }
    }
    PixelBasedLODStrategy::ComputeLOD(&state, 128);
}
} // namespace Graphics
} // namespace Vyx
