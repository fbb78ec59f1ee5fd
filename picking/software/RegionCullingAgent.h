#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class IIntersectionList;
class ISelectionRegion;
class NodeState;
class SelectionContext;
} // namespace Devices
namespace Graphics
{
// Culls the selection traversal against the query's region: a node or cell
// whose box misses the region is pruned, one wholly inside is marked inside
// (0x80), which its subtree inherits and the picking agents use for whole
// hits. Boxes without extent are grown to two pixels, so that single points
// are found by window regions. When only the nearest object hit through a
// pick point is asked for, a box lying wholly deeper than the nearest hit of
// the intersection list so far is pruned too: the traversal walks the world
// front to back, so most of what lies behind the first hit is never visited.
class VYX_GRAPHICS_API RegionCullingAgent : public AAgent
{
public:
    RegionCullingAgent();
    RegionCullingAgent(const RegionCullingAgent&) : RegionCullingAgent() {}

    VYX_CLASS_IDENTITY(RegionCullingAgent, u"RegionCullingAgent", AAgent)
    VYX_CLONE_NEW(RegionCullingAgent)

    // Takes the selection context and the intersection list; true, so that cells are culled too.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

    static Objects::UString* SelectionContextName();

    // Whether this pass's region test can be made on nodes' kept boxes
    // before their states are prepared (PrunesOnKeptBox); set by BeginPass.
    bool CanPruneEarly() const { return mEarly; }
    // Whether the region test prunes the node (its render-node interface
    // `renderNode`, null for a cell) on its kept box, where that is the box
    // the pass would give it; false, and the node is visited, otherwise.
    // For the selection filter, first of the pipeline, when only the
    // realize-box agent stands between them: neither leaves a trace on a
    // node this agent prunes.
    bool PrunesOnKeptBox(Devices::ADrawContext& dc, TraversalState* parent, Objects::ISpatialNode* node,
                         ARenderNode* renderNode) const;
    // As PrunesOnKeptBox for a member of a BSP cell with its entry: the
    // entry's box, which contains the kept box, answers first where the
    // region's comparison is monotone (the pick segment's), so that most
    // members it misses are pruned without the node being read; the others
    // are asked of the kept box.
    bool PrunesOnMemberBox(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                           const CellMember& member) const;

protected:
    ~RegionCullingAgent() override = default;

private:
    // Whether every point of the box lies deeper than the nearest hit so far,
    // for a query whose record asks for the nearest object hit only.
    bool BeyondNearestHit(Devices::ISelectionRegion& region, const Devices::NodeState* record,
                          const Objects::SBox3& box) const;

    // The box compared with the region: `box` of `locale` moved into the
    // view's locale, a box without extent grown to two pixels.
    static void PlaceInView(Devices::ADrawContext& dc, Devices::ISelectionRegion& region,
                            Objects::ALocale* locale, Objects::SBox3& box);
    // The region's answer for the node's kept box of `locale` (placed in
    // view), kept for the node's visit unless it is outside.
    int PlaceOfKeptBox(Devices::ADrawContext& dc, Devices::ISelectionRegion& region, Objects::ISpatialNode* node,
                       Objects::ALocale* locale, Objects::SBox3& box) const;

    Devices::SelectionContext* mContext = nullptr;
    Devices::IIntersectionList* mList = nullptr;
    bool mEarly = false;
    // The region's answer for the last kept box it did not find outside,
    // which the node's visit takes over when it compares the same box (kept
    // in serial passes only).
    struct KeptAnswer
    {
        const Objects::ISpatialNode* node = nullptr;
        const Devices::ISelectionRegion* region = nullptr;
        vec3<double> min{0.0, 0.0, 0.0}, max{0.0, 0.0, 0.0};
        int place = 0;

        bool Answers(const Objects::ISpatialNode* n, const Devices::ISelectionRegion* r,
                     const Objects::SBox3& box) const
        {
            return node == n && region == r && min.x == box.mMin.x && min.y == box.mMin.y &&
                   min.z == box.mMin.z && max.x == box.mMax.x && max.y == box.mMax.y && max.z == box.mMax.z;
        }
    };
    bool mKeepsAnswers = false;
    mutable KeptAnswer mKept;
};
} // namespace Graphics
} // namespace Vyx
