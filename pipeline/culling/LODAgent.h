#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ILODStrategy;
class PixelBasedLODStrategy;

// Chooses the level of detail of every visited node: projects its bounding
// sphere, stores the projected size in the state, lets the strategy of the
// input "LOD Strategy" turn it into levels and prunes nodes whose level falls
// into the invisible band.
class VYX_GRAPHICS_API LODAgent : public AAgent
{
public:
    LODAgent();
    // A new agent with a clone of the source's strategy.
    LODAgent(const LODAgent& other);

    VYX_CLASS_IDENTITY(LODAgent, u"LODAgent", AAgent)
    VYX_CLONE_COPY(LODAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}

    // The projected size of the node and its levels.
    void ComputeNodeLOD(Devices::ADrawContext& dc, TraversalState* state, Objects::ISpatialNode* node);

    ILODStrategy* PassStrategy() const { return mStrategy; }
    static Objects::UString* StrategyInputName();

    // The figures computed from a context's projection and viewport.
    static void ComputeFigures(const Devices::ADrawContext& dc, float& scale, float& extent);

    // The device layer orders the view planes left, right, bottom, top, near,
    // far; the depth measures are taken from the near plane.
    static constexpr int kNearPlane = 4;

protected:
    ~LODAgent() override = default;

private:
    void Initialize(ILODStrategy* strategy);
    // What projecting a node reads of the context and of the pass figures,
    // read once for a run.
    struct Projection
    {
        Objects::ALocale* viewLocale;
        // The near plane's normal widened to double, and its offset.
        double x, y, z;
        float w;
        float near, twiceScale, extent;
        bool perspective;
    };
    Projection ProjectionOf(const Devices::ADrawContext& dc) const;
    // The node's projected size from its state's radius and box (unless its
    // largest pixel size is set already); false, with nothing written, for a
    // node without radius, whose levels stay as they are.
    static bool ProjectNode(const Projection& view, TraversalState* state);
    // A level in the invisible band culls the node; cells without imposters
    // take the level below.
    void ClassifyLevel(TraversalState* state, Objects::ISpatialNode* node);

    ILODStrategy* mStrategy = nullptr;
    // The strategy when it is the library's pixel-based one itself (no
    // class derived from it), whose levels are taken without virtual calls.
    PixelBasedLODStrategy* mPixelStrategy = nullptr;
    // Copies of the pass figures, for the concurrent visits.
    float mScale = 0.0f;
    float mExtent = 0.0f;
    float mNear = 0.0f;
    bool mPerspective = false;
};
} // namespace Graphics
} // namespace Vyx
