/*
 * Checks how the hardware pick stage treats nodes whose geometry is drawn with a line style. The
 * fixture gives the stage its own list of agents, in which a marking agent sets a flag on the
 * selection record of the node that gStyled points to, ahead of HWLineStyleAgent. Each test sets
 * gStyled, picks with a rectangle and looks at the hits and at what the stage was handed for
 * styled nodes.
 */
#include "core/states/TraversalState.h"
#include "picking/GFXItemIntersection.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/picking/hardware/HWPickGLSupport.h"

namespace HWPickTests
{
namespace
{
// Marks the selection record of one node as carrying line-styled geometry, as
// the line-index mappings of styled lines do.
ARenderNode* gStyled = nullptr;
class MarkLineStyledAgent : public AAgent
{
public:
    // A plain new agent is enough: the class keeps no state, as the node to mark is found through
    // gStyled.
    Objects::IClone* Clone() override { return new MarkLineStyledAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        // The flag is or-ed in, so flags already on the record stay. Other nodes, and states
        // without a selection record, pass through unchanged, and the later agents run in either
        // case.
        if (state->RenderNode() == gStyled && state->SelectionState())
            state->SelectionState()->Flags(state->SelectionState()->Flags() | NodeState::kLineIndices);
        return eContinue;
    }

protected:
    ~MarkLineStyledAgent() override = default;
};
} // namespace

class HWLineStyleGLTest : public HWPickGLTest
{
protected:
    void SetUp() override
    {
        HWPickGLTest::SetUp();
        Objects::ClassFactory* factory = Objects::ObjModel::Factory();
        // The toolkit starts once for the suite while SetUp runs for each test, so the second test
        // finds the name registered already and must not add it again.
        if (!factory->Find(Objects::Intern(u"MarkLineStyledAgent")))
            factory->AddObject(Objects::Intern(u"MarkLineStyledAgent"), new MarkLineStyledAgent());
        std::vector<Objects::UString*> names;
        // Order matters: the marking agent stands before HWLineStyleAgent, so the flag is there
        // when that agent runs, and HWPickAgent comes last.
        for (const wchar* n : {u"HWSelectionFilterAgent", u"RealizeBoxAgent", u"SwapAgent",
                               u"MarkLineStyledAgent", u"HWLineStyleAgent", u"HWPickAgent"})
            names.push_back(Objects::Intern(n));
        stage->Arguments()[Vyx::Graphics::StageNames::ListOfAgentStrings()]->AsUStringArray(names);
    }
    void TearDown() override
    {
        // The node belonged to the scene of the finished test, so the pointer must not reach the
        // next one.
        gStyled = nullptr;
        HWPickGLTest::TearDown();
    }
};

TEST_F(HWLineStyleGLTest, LineStyledNodesCountOnlyInWindowMode)
{
    PickScene scene;
    // Lies wholly outside the region of 100 to 200, so it can add no facet to the count at the
    // end.
    GeometryNode* styled = scene.Quad(300, 300, 340, 320);
    gStyled = styled;
    GeometryNode* inside = scene.Quad(120, 120, 130, 130);
    AutoPtr<RectangleRegion> region(new RectangleRegion({100, 100}, {200, 200}));

    // Crossing mode: the agent does nothing.
    SelectionContext crossing;
    crossing.level = eLevelFace;
    Pick(scene, *region, crossing);
    EXPECT_FALSE(stage->HasLineStyleNodes());

    // Window mode at face level: the styled node's window box is handed over.
    hits.Clear();
    SelectionContext window;
    window.mode = Devices::eSelectWindow;
    window.level = eLevelFace;
    Pick(scene, *region, window);
    EXPECT_TRUE(stage->HasLineStyleNodes());
    // The box is in window pixels as left, top, right, bottom, matching the corners given to Quad
    // to within half a pixel.
    const vec4<float> box = stage->LineStyleBox();
    EXPECT_NEAR(box.x, 300.0f, 0.5f);
    EXPECT_NEAR(box.y, 300.0f, 0.5f);
    EXPECT_NEAR(box.z, 340.0f, 0.5f);
    EXPECT_NEAR(box.w, 320.0f, 0.5f);
    EXPECT_EQ(Hits<FacetIntersection>().size(), 2u) << "the inside quad's two triangles";
    (void)inside;
}

// At object level a styled node crossing the outline goes to the remove list,
// and none of its hits is kept.
TEST_F(HWLineStyleGLTest, AStyledNodeCrossingTheOutlineIsDroppedWhole)
{
    PickScene scene;
    // Runs from x = 180 to 220 and so crosses the region's right side at 200.
    GeometryNode* styled = scene.Quad(180, 150, 220, 160);
    gStyled = styled;
    GeometryNode* inside = scene.Quad(120, 120, 130, 130);
    AutoPtr<RectangleRegion> region(new RectangleRegion({100, 100}, {200, 200}));
    SelectionContext window;
    window.mode = Devices::eSelectWindow;
    Pick(scene, *region, window);
    EXPECT_TRUE(stage->HasLineStyleNodes());
    ASSERT_EQ(stage->RemoveList().size(), 1u);
    EXPECT_EQ(stage->RemoveList()[0], styled);
    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), inside);
}
} // namespace HWPickTests
