#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Culls the traversal against the view planes and the clipping planes: a box
// found fully inside ends the tests of its subtree, a child is tested only
// against the planes its parent straddled, and an outside node is pruned.
class VYX_GRAPHICS_API FrustumAgent : public AAgent
{
public:
    FrustumAgent() = default;
    FrustumAgent(const FrustumAgent&) : AAgent() {}

    VYX_CLASS_IDENTITY(FrustumAgent, u"FrustumAgent", AAgent)
    VYX_CLONE_NEW(FrustumAgent)

    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}

    // The cull code of the state's box (0x80 inside, 0x100 outside, else the
    // straddled view planes in bits 0 to 5 and 0x40 for clipping planes).
    static int CullTest(Devices::ADrawContext& dc, TraversalState* state, Objects::ISpatialNode* node);
    // Whether this agent would prune members of a BSP cell reached under
    // `parent`, told by the member's entry alone, when the realize-box agent
    // realized the member's box before it: only a plain geometry node under
    // no matrix, outside any subtree wholly inside, with the library's own
    // attribute and box hooks and no view locale. The entry's box contains
    // the kept box and the plane distances grow with the box, so a box
    // outside a view plane here is outside for the kept box too; any other
    // answer is left to the visits.
    // For `count` members at once: pruned[i] takes the answer for members[i].
    static void PrunesOnMemberBoxes(Devices::ADrawContext& dc, TraversalState* parent, const CellMember* members,
                                    int count, bool* pruned);

protected:
    ~FrustumAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
