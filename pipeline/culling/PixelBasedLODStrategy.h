#pragma once

#include <bit>
#include <cstdint>
#include <typeinfo>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "foundation/Export.h"
#include "pipeline/culling/ABandLODStrategy.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Levels by the node's projected diameter in pixels.
class VYX_GRAPHICS_API PixelBasedLODStrategy : public ABandLODStrategy
{
public:
    PixelBasedLODStrategy();
    PixelBasedLODStrategy(const PixelBasedLODStrategy& other);
    PixelBasedLODStrategy& operator=(const PixelBasedLODStrategy& other) = default;

    VYX_CLASS_IDENTITY(PixelBasedLODStrategy, u"Vyx.Gfx.PixelBasedLODStrategy", ALODStrategy)
    VYX_CLONE_COPY(PixelBasedLODStrategy)

    void PixelScale(float scale);
    float PixelScale() const { return mScale; }
    float PixelScaleReciprocal() const { return mReciprocal; }
    void ComputeLOD(TraversalState* state, int) override;
    // ComputeLOD for a strategy that is this class itself, not a class
    // derived from it: the methods it uses are this class's own, called
    // without the virtual calls. The LOD agent uses it for every node.
    void ComputeLevel(TraversalState& state);

    // What ComputeLevel reads of the strategy for every node, read once for
    // a run of nodes: whether the whole-level rule holds (no pressure), and
    // then the schema level of each whole level, looked up the first time a
    // node of the run takes it (-1 until then).
    // `plain` is the type record of the plain geometry node, whose nodes
    // carry no schema of their own: a node of another record (or of the same
    // class under a repeated record) is asked for its schema.
    struct RunLevels
    {
        bool whole = false;
        const std::type_info* plain = nullptr;
        mutable int lod[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };
    void PrepareRun(RunLevels& run);
    // ComputeLevel with those reads taken from `run`, as PrepareRun left it
    // (the strategy unchanged since); inline, as the LOD agent's run loop
    // calls it for every node.
    void ComputeLevel(TraversalState& state, const RunLevels& run);

protected:
    ~PixelBasedLODStrategy() override = default;

private:
    // The whole level of `x` without pressure, or -1 where the logarithm
    // decides (x within a hair of a power of two, or not a positive normal
    // number).
    static int WholeLevel(float x)
    {
        const uint32_t bits = std::bit_cast<uint32_t>(x);
        const uint32_t mantissa = bits & kMantissa;
        const int exponent = int(bits >> 23) - 127;
        if (bits < 0x7f800000u && (bits >> 23) != 0 && mantissa >= kNearPowerOfTwo &&
            mantissa <= kMantissa - kNearPowerOfTwo)
            return exponent < 0 ? 0 : (exponent > 15 ? 15 : exponent);
        return -1;
    }
    static void SetLevels(TraversalState& state, int lod, int level)
    {
        state.GeomLOD(lod);
        state.TextureLOD(lod);
        state.LOD(level);
        state.ShaderLOD(level);
    }
    // Mantissas this close to a power of two (in units of the last place)
    // are left to the logarithm: there its rounding may land on either side.
    static constexpr uint32_t kNearPowerOfTwo = 1u << 7;
    static constexpr uint32_t kMantissa = (1u << 23) - 1u;
};

inline void PixelBasedLODStrategy::ComputeLevel(TraversalState& state, const RunLevels& run)
{
    if (run.whole)
    {
        const int level = WholeLevel(mReciprocal * state.PixelSize());
        if (level >= 0)
        {
            ARenderNode* node = state.SpatialNode() ? state.RenderNode() : nullptr;
            ILODMapSchema* schema = node && &typeid(*node) != run.plain ? node->LODMapSchema() : nullptr;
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
} // namespace Graphics
} // namespace Vyx
