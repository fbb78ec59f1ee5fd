#pragma once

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
    struct RunLevels
    {
        bool whole = false;
        mutable int lod[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };
    void PrepareRun(RunLevels& run);
    // ComputeLevel with those reads taken from `run`, as PrepareRun left it
    // (the strategy unchanged since).
    void ComputeLevel(TraversalState& state, const RunLevels& run);

protected:
    ~PixelBasedLODStrategy() override = default;
};
} // namespace Graphics
} // namespace Vyx
