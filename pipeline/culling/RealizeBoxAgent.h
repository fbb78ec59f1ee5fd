#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ISpatialCell;

// Gives every visited node its bounding box in the traversal state before the
// frustum and LOD agents look at it: render nodes realize their world box,
// spatial cells hand over their own box.
class VYX_GRAPHICS_API RealizeBoxAgent : public AAgent
{
public:
    RealizeBoxAgent() = default;
    RealizeBoxAgent(const RealizeBoxAgent& other) : AAgent(), mContinueUnbounded(other.mContinueUnbounded) {}

    VYX_CLASS_IDENTITY(RealizeBoxAgent, u"RealizeBoxAgent", AAgent)
    VYX_CLONE_NEW(RealizeBoxAgent)

    VYX_AGENT_TAKES_RUNS
    // With it set, a node whose world box is unbounded (status 1) goes on to
    // the remaining agents instead of skipping them (false at first).
    bool ContinueUnbounded() const { return mContinueUnbounded; }
    void ContinueUnbounded(bool on) { mContinueUnbounded = on; }
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}

    // One projected size for a cell, taken from the largest of its members;
    // sets the state's sizes and marks them ready for the LOD agent.
    static void LargestProjectedSize(Devices::ADrawContext& dc, TraversalState* state, ISpatialCell* cell);
    // Whether a box projects smaller than `limit` of the projection's scale.
    // A box whose centre lies at or behind the eye is never too small.
    static bool IsBoxTooSmall(Devices::ADrawContext& dc, float limit, const Objects::SBox3& box);
    // Whether a cell's box is dropped by the progressive voxel cone tracing
    // of the context's active graphic scheme (when that asks for it).
    static bool ProgressiveVoxelCull(Devices::ADrawContext& dc, const Objects::SBox3& box);

    // Whether a cell belongs to a LOD-consolidated world that asks for one
    // projected size per cell. Those worlds lie in the consolidation layer,
    // above this one, which installs the test at start-up (null takes it
    // back); without one no cell asks.
    using LargestPixelSizeTest = bool (*)(Objects::ISpatialNode* cell);
    static void LargestPixelSizeCells(LargestPixelSizeTest test);
    // Whether the installed test says so of the cell.
    static bool WantsLargestPixelSize(Objects::ISpatialNode* cell);

protected:
    ~RealizeBoxAgent() override = default;

private:
    bool mContinueUnbounded = false;
};
} // namespace Graphics
} // namespace Vyx
