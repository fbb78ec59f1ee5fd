/*
 * Checks the two agents that prune nodes by their item flags, one for drawing and one for shadow
 * casting, and when the drawing filter may prune early. The first test visits one node per flag
 * with both agents. The second only tells the filter which agents follow it and reads its answer.
 */
#include "tests/pipeline/AgentRigTestSupport.h"

#include <vector>

#include "pipeline/culling/DrawFilterAgent.h"
#include "pipeline/culling/FrustumAgent.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/culling/ShadowCastingFilterAgent.h"

namespace PipelineTests
{
TEST(DrawFilterAgent, PrunesNodesNotToBeDrawnAfterRealizingTheirAttributes)
{
    struct Case
    {
        unsigned flags;
        EAgentControl draw, shadow;
    };
    // The flags that stop drawing leave shadow casting alone, and the other way round.
    const Case cases[] = {{0, eContinue, eContinue},
                          {ItemFlag::NotDrawn, ePrune, eContinue},
                          {ItemFlag::DrawnByMergedBuffer, ePrune, eContinue},
                          {ItemFlag::Hidden, ePrune, eContinue},
                          {ItemFlag::NoCastShadow, eContinue, ePrune}};
    auto* filter = new DrawFilterAgent();
    auto* shadow = new ShadowCastingFilterAgent();
    for (const Case& c : cases)
    {
        // A new rig per case starts the node's realize count at zero, while the two agents are
        // reused throughout.
        AgentRig rig;
        rig.node->ItemFlags(c.flags);
        EXPECT_FALSE(filter->BeginPass(rig.dc, nullptr, false));
        EXPECT_EQ(rig.dc.SceneFilter(), int(Objects::eSceneFilterDrawing));
        EXPECT_EQ(filter->Visit(rig.dc, rig.state, nullptr), c.draw) << c.flags;
        // Read before the shadow agent's visit, so the one realization is the drawing filter's. It
        // is expected for pruned nodes too.
        EXPECT_EQ(rig.node->realized, 1);
        EXPECT_EQ(shadow->Visit(rig.dc, rig.state, nullptr), c.shadow) << c.flags;
    }
    filter->Delete();
    shadow->Delete();
}

// It prunes early only when the realize-box agent and then the frustum
// agent follow it, and forgets that when told of another list.
TEST(DrawFilterAgent, PrunesEarlyOnlyBeforeTheRealizeBoxAndFrustumAgents)
{
    auto* filter = new DrawFilterAgent();
    AAgent* realize = new RealizeBoxAgent();
    AAgent* frustum = new FrustumAgent();
    AAgent* lod = new LODAgent();
    struct Case
    {
        std::vector<AAgent*> following;
        bool early;
    };
    // Agents after the pair do no harm, but the reverse order, a missing frustum agent or one in
    // between rules early pruning out.
    const Case cases[] = {
        {{realize, frustum}, true},    {{realize, frustum, lod}, true}, {{frustum, realize}, false},
        {{realize}, false},            {{realize, lod, frustum}, false}, {{}, false},
    };
    for (const Case& c : cases)
    {
        // The same filter goes through all the cases, so a false answer after a true one shows
        // that it forgot the earlier list.
        filter->FollowedBy(c.following.data(), int(c.following.size()));
        EXPECT_EQ(filter->PrunesEarly(), c.early) << c.following.size();
    }
    // The cast gives the braced list a single element type, without which the loop would not
    // compile.
    for (AAgent* a : {static_cast<AAgent*>(filter), realize, frustum, lod})
        a->Delete();
}

} // namespace PipelineTests
