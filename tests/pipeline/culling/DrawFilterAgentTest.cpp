#include "tests/pipeline/AgentRigTestSupport.h"

#include "pipeline/culling/DrawFilterAgent.h"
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
    const Case cases[] = {{0, eContinue, eContinue},
                          {ItemFlag::NotDrawn, ePrune, eContinue},
                          {ItemFlag::DrawnByMergedBuffer, ePrune, eContinue},
                          {ItemFlag::Hidden, ePrune, eContinue},
                          {ItemFlag::NoCastShadow, eContinue, ePrune}};
    auto* filter = new DrawFilterAgent();
    auto* shadow = new ShadowCastingFilterAgent();
    for (const Case& c : cases)
    {
        AgentRig rig;
        rig.node->ItemFlags(c.flags);
        EXPECT_FALSE(filter->BeginPass(rig.dc, nullptr, false));
        EXPECT_EQ(rig.dc.SceneFilter(), int(Objects::eSceneFilterDrawing));
        EXPECT_EQ(filter->Visit(rig.dc, rig.state, nullptr), c.draw) << c.flags;
        EXPECT_EQ(rig.node->realized, 1);
        EXPECT_EQ(shadow->Visit(rig.dc, rig.state, nullptr), c.shadow) << c.flags;
    }
    filter->Delete();
    shadow->Delete();
}

} // namespace PipelineTests
