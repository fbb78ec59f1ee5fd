#include <cmath>

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "core/bsp/BSPCell.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "tests/consolidation/lod/LODWorldTestSupport.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "tests/pipeline/AgentListTestSupport.h"

namespace LODWorldTests
{
namespace
{
// A camera on the z axis at -distance looking along +z, 90 degrees wide, on
// a viewport of 100 pixels.
void CameraAt(Devices::ADrawContext& dc, float distance)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -distance}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 500.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(dc);
    dc.ViewportSize(100, 100);
}

// The first cell of the world that holds members.
LODConsolidationCell* CellWithMembers(LODConsolidatedWorld& world)
{
    std::vector<Objects::ISpatialNode*> nodes = Yield(world.GetIterator(Objects::eSceneFilterOriginal));
    for (Objects::ISpatialNode* n : nodes)
        if (auto* cell = static_cast<LODConsolidationCell*>(n->GetInterface(LODConsolidationCell::InterfaceID())))
            if (cell->MemberCount() >= 1)
                return cell;
    LODConsolidationCell* root = world.RootCell();
    return root && root->MemberCount() >= 1 ? root : nullptr;
}
} // namespace

// The realize-box agent over a LOD-consolidated world that supports it
// gives a cell the pixel size of its largest member as the camera sees it;
// without the support, and for cells of other worlds, the cell hands over
// its box.
TEST_F(LODWorldTest, TheRealizeBoxAgentSizesACellByItsLargestMember)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    world->SupportLargestPixelSize(true);
    for (float x : {0.0f, 3.0f, 6.0f})
        ASSERT_TRUE(world->Add(Leaf(x)));
    LODConsolidationCell* cell = CellWithMembers(*world);
    ASSERT_NE(cell, nullptr);
    AutoPtr<RealizeBoxAgent> agent(new RealizeBoxAgent());
    AutoPtr<LODAgent> lod(new LODAgent());
    for (float distance : {10.0f, 40.0f, 200.0f})
    {
        SCOPED_TRACE(distance);
        Devices::ADrawContext dc;
        CameraAt(dc, distance);
        lod->BeginPass(dc, nullptr, false);
        // By hand: the largest radius over distance among the members, over
        // the 90-degree view (half the width per unit), times the viewport.
        double best = 0.0;
        for (int i = 0; i < cell->MemberCount(); ++i)
        {
            const Objects::SBox3 b = cell->Member(i)->WorldBox();
            best = std::max(best, b.Radius() / (b.Center().z + distance));
        }
        ASSERT_GT(best, 0.0);
        for (bool supported : {true, false})
        {
            world->SupportLargestPixelSize(supported);
            TraversalState* state = PipelineTests::NewRootState();
            state->SpatialNode(cell);
            EXPECT_EQ(agent->Visit(dc, state, nullptr), eContinue);
            EXPECT_EQ(state->LargestPixelSizeReady(), supported);
            if (supported)
            {
                EXPECT_NEAR(state->ScreenSize(), best, 1e-5);
                EXPECT_NEAR(state->PixelSize(), best * 100.0, 1e-3);
            }
            else
            {
                EXPECT_EQ(state->CurrentBox().mMin.x, cell->WorldBox().mMin.x) << "the plain cell path";
            }
            state->Delete();
        }
    }
    // A cell of another world never asks.
    AutoPtr<BSPCell> plain(new BSPCell(0));
    plain->AddMember(Leaf(1.0f));
    Devices::ADrawContext dc;
    CameraAt(dc, 10.0f);
    TraversalState* state = PipelineTests::NewRootState();
    state->SpatialNode(plain.Get());
    agent->Visit(dc, state, nullptr);
    EXPECT_FALSE(state->LargestPixelSizeReady());
    state->Delete();
}
} // namespace LODWorldTests
