/*
 * Checks how the agent turns a node's box into projected sizes and detail levels, and when it
 * prunes. BeginPass puts the projection figures into the context and takes up the strategy from
 * the agent's input; Visit then measures the box, lets the strategy choose levels and writes both
 * into the traversal state. The rig has already begun a pass when a test starts, so a test that
 * replaces the strategy input must call BeginPass again before its next visit.
 */
#include "core/bsp/BSPCell.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// The eye looks along growing z from z = -10, so a box centred at z = 0 has depth 10 and one at z
// = 30 has depth 40.
struct LODRig
{
    ADrawContext* dc = NewContext(nullptr);
    LODAgent* agent = new LODAgent();
    TraversalState* state = NewRootState();
    Objects::AutoPtr<TestNode> node = Objects::MakeShared<TestNode>(0);

    explicit LODRig(bool orthographic = false)
    {
        LookAtOrigin(*dc, orthographic);
        // Camera and viewport must be set before BeginPass, which derives the context's projection
        // scale and viewport extent from them.
        dc->ViewportSize(200, 100);
        agent->BeginPass(*dc, nullptr, false);
    }
    ~LODRig()
    {
        state->Delete();
        agent->Delete();
        node = nullptr;
        dc->ReleaseRef();
    }
    // Visits a node whose box is a cube of half-size r centred at (0, 0, z).
    EAgentControl Visit(double z, double r, Objects::ISpatialNode* visited = nullptr)
    {
        // Starting from the root state again keeps the levels and culling state of an earlier
        // visit out of this one.
        state->Reset(NewRootStateHolder());
        state->SpatialNode(visited ? visited : node);
        Objects::SBox3 box(vec3<double>{-r, -r, z - r}, vec3<double>{r, r, z + r});
        state->CurrentBox(box);
        // The radius is that of the sphere around the cube, half its diagonal: for r = 1 it is
        // sqrt(3), about 1.732.
        state->CurrentLODRadius(static_cast<float>(box.Radius()));
        return agent->Visit(*dc, state, nullptr);
    }
    TraversalState* NewRootStateHolder()
    {
        // Created at the first call and kept for the rest of the run, so each reset starts from
        // the same inherited levels, 15 for both GeomLOD and LOD.
        static TraversalState* root = NewRootState();
        return root;
    }
};
} // namespace

TEST(LODAgent, PassFiguresGoIntoTheContext)
{
    LODRig perspective;
    EXPECT_NEAR(perspective.dc->LODProjectionScale(), 0.5f, 1e-6f); // 90 degrees: 0.5 / tan(45)
    EXPECT_FLOAT_EQ(perspective.dc->ViewportExtent(), 200.0f);
    LODRig orthographic(true);
    EXPECT_NEAR(orthographic.dc->LODProjectionScale(), 0.05f, 1e-6f); // one over the view width
}

TEST(LODAgent, ProjectedSizesFollowDepthInPerspectiveOnly)
{
    LODRig rig;
    rig.Visit(0.0, 1.0); // depth 10
    const float r = static_cast<float>(std::sqrt(3.0));
    // Radius over depth gives 1.732 / 10 = 0.173, times the extent 200 gives about 34.6 pixels.
    // The distance is measured to the near side of the sphere: 10 - 1.732 = 8.268.
    EXPECT_NEAR(rig.state->ScreenSize(), r / 10.0f, 1e-5f);
    EXPECT_NEAR(rig.state->PixelSize(), r / 10.0f * 200.0f, 1e-3f);
    EXPECT_NEAR(rig.state->ScreenDistance(), 10.0f - r, 1e-4f);
    rig.Visit(-20.0, 1.0); // behind the eye
    // There is no usable depth behind the eye, so the sizes take fixed large values and the node
    // gets full detail instead of being pruned.
    EXPECT_FLOAT_EQ(rig.state->PixelSize(), 32768.0f);
    EXPECT_FLOAT_EQ(rig.state->ScreenSize(), 1.0f);
    EXPECT_EQ(rig.state->GeomLOD(), 12) << "the default strategy's highest level";

    LODRig ortho(true);
    ortho.Visit(0.0, 1.0);
    const float near = ortho.state->PixelSize();
    ortho.Visit(30.0, 1.0);
    EXPECT_FLOAT_EQ(ortho.state->PixelSize(), near);
}

TEST(LODAgent, InvisibleBandIsPrunedAndOtherNodesPass)
{
    LODRig rig;
    // The radius is about 0.00173 at depth 40, which is 0.0087 pixels. Divided by the scale 0.5
    // that is 0.017, whose logarithm is negative, so the level is 0 and the node is pruned.
    EXPECT_EQ(rig.Visit(30.0, 0.001), ePrune);
    EXPECT_EQ(rig.state->CullingState(), 0x400u);
    EXPECT_EQ(rig.Visit(0.0, 1.0), eContinue);

    // No box radius: the inherited levels stay.
    rig.state->Reset(rig.NewRootStateHolder());
    rig.state->SpatialNode(rig.node);
    EXPECT_EQ(rig.agent->Visit(*rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(rig.state->GeomLOD(), 15);
    EXPECT_EQ(rig.state->LOD(), 15);

    // Never-culled nodes keep their levels whatever their size.
    rig.node->SetFlags(ItemFlag::NoCulling, true);
    EXPECT_EQ(rig.Visit(30.0, 0.001), eContinue);
    EXPECT_EQ(rig.state->GeomLOD(), 15);
}

TEST(LODAgent, ImposterBandOfCellsAndReadySizes)
{
    LODRig rig;
    auto* strategy = static_cast<PixelBasedLODStrategy*>(rig.agent->PassStrategy());
    ASSERT_NE(strategy, nullptr);
    strategy->DrawImpostorsForCells(false);
    // Raw level 1 or 2: the imposter band (pixel size 2 to 8 times the scale).
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    rig.state->Reset(rig.NewRootStateHolder());
    rig.state->SpatialNode(cell);
    // 1.5 pixels over the scale 0.5 is 3, and log2(3) is about 1.58, so the raw level is 1.
    rig.state->PixelSize(0.5f * 3.0f);
    // Tells ComputeNodeLOD to use the pixel size set above; no box has been given from which it
    // could be measured.
    rig.state->LargestPixelSizeReady(true);
    rig.agent->ComputeNodeLOD(*rig.dc, rig.state, cell);
    EXPECT_EQ(rig.state->GeomLOD(), 2)
        << "cells leave the imposter band when no imposters are drawn for them";
    rig.state->SpatialNode(rig.node);
    rig.agent->ComputeNodeLOD(*rig.dc, rig.state, rig.node);
    EXPECT_EQ(rig.state->GeomLOD(), 1);
    delete cell;
}

// A host's strategy derived from the pixel-based one keeps its own levels:
// the agent's direct path is only for the library's class itself.
TEST(LODAgent, AStrategyDerivedFromThePixelBasedOneIsAskedItself)
{
    // The levels 3 and 7 differ from the library strategy's 4 and 6 for the same visit, so they
    // can only come from this override.
    struct FixedLevels : PixelBasedLODStrategy
    {
        void ComputeLOD(TraversalState* state, int) override
        {
            state->GeomLOD(3);
            state->LOD(7);
        }
    };
    LODRig rig;
    rig.Visit(0.0, 1.0);
    EXPECT_EQ(rig.state->LOD(), 6) << "the library's strategy: log2 of 2 * 200 * sqrt(3) / 10";
    Devices::AParameter* input = rig.agent->Inputs()[LODAgent::StrategyInputName()];
    ASSERT_NE(input, nullptr);
    input->AsCountedObject(Objects::MakeShared<FixedLevels>().Get());
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    rig.Visit(0.0, 1.0);
    EXPECT_EQ(rig.state->GeomLOD(), 3);
    EXPECT_EQ(rig.state->LOD(), 7);
}

TEST(LODAgent, ClonesOwnACopyOfTheStrategyAndAnEmptyInputPassesNodes)
{
    LODRig rig;
    auto* clone = static_cast<LODAgent*>(rig.agent->Clone());
    Devices::AParameter* mine = rig.agent->Inputs()[LODAgent::StrategyInputName()];
    Devices::AParameter* theirs = clone->Inputs()[LODAgent::StrategyInputName()];
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    // Both the parameter and the strategy behind it must differ, or a setting changed on one agent
    // would also change the other.
    EXPECT_NE(mine->AsCountedObject(), theirs->AsCountedObject());
    EXPECT_NE(theirs->AsCountedObject(), nullptr);
    clone->Delete();

    mine->AsCountedObject(nullptr);
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    // This box is pruned under the default strategy. Without a strategy the node passes and keeps
    // the inherited level 15.
    EXPECT_EQ(rig.Visit(30.0, 0.001), eContinue);
    EXPECT_EQ(rig.state->GeomLOD(), 15);
}
} // namespace PipelineTests
