/*
 * Draws a small scene of tiles through LOD consolidation with multi-draw on and checks it in two
 * ways: by comparing the pixels of a merged frame with an unmerged one, and by counting the draw
 * calls a recording device logs. Both tests fill the world with Build and afterwards walk its
 * cells with MultiDrawNodes, because equal images alone would not show that multi-draw took part.
 * Merging happens while a frame is drawn, so the nodes can be counted only after a merged frame.
 * RunMerged drives a pipeline of its own for the recording device, while the pixel test uses the
 * DrawWorld it inherits.
 */
#include "tests/consolidation/GLWorldTest.h"

#include <string>
#include <vector>

#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/multidraw/MultiDrawBatch.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"

namespace MultiDrawTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Tiles of uber-advanced materials under shared groups in a LOD-consolidated
// world with multi-draw on, drawn merged (scene filter 1) and as added
// (filter 0).
class GLMultiDrawTest : public ConsolidationTests::GLWorldTest
{
protected:
    // Each call makes a new instance, so two calls with the same colour still give two materials.
    // Tiles share a material only when they are given the same pointer.
    Devices::EffectInstance* Uber(float r, float g, float b)
    {
        Devices::ARenderEffect* effect =
            Device().Caches().Effects().Acquire(Objects::Intern(u"Stock_UberAdvancedMaterial"));
        auto* uber = static_cast<Devices::UberAdvancedMaterialEffectInstance*>(
            effect->NewInstance()->GetInterface(Devices::UberAdvancedMaterialEffectInstance::InterfaceID()));
        uber->AmbientColor({0, 0, 0});
        uber->DiffuseColor({r, g, b});
        return uber;
    }

    // A square of side 2h around the origin facing the viewer, in the
    // uber-advanced layout.
    static Devices::IRenderGeom* Tile(float h)
    {
        Devices::VertexBufferBuilder vb(Devices::UberAdvancedMaterialEffectInstance::VertexLayout());
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (const auto& c : corners)
        {
            // The 14 floats must fill exactly one vertex of the layout named above. The position
            // comes first, at depth 0.3, then a normal along -z.
            const float v[14] = {c[0], c[1], 0.3f, 0, 0, -1, 1, 1, 1, 1, 0, 0, 0, 0};
            vb.AddVertices(1, v);
        }
        Devices::IndexBufferBuilder ib(6, false);
        // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way,
        // clockwise with x to the right and y up.
        ib.AddTriangle(0, 2, 1);
        ib.AddTriangle(0, 3, 2);
        return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                       ib.ToIndexBuffer());
    }

    // Two rows of tiles of three materials, one row through two groups (one
    // moved up), and a tile of a solid colour that is merged on its own.
    void Build(LODConsolidatedWorld& world)
    {
        world.ConsolidationOption()->EnableMultiDraw(true);
        Devices::EffectInstance* effects[3] = {Uber(1, 0, 0), Uber(0, 1, 0), Uber(0, 0, 1)};
        auto group = [&]
        {
            AutoPtr<GroupNode> g = Objects::MakeShared<GroupNode>();
            g->World(new ARenderList(nullptr, false));
            // The member keeps a reference after the local g is gone, so the raw pointer returned
            // stays valid.
            mGroups.push_back(g);
            return g.Get();
        };
        auto tile = [&](Devices::EffectInstance* effect, float x, float y)
        {
            AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
            node->RenderItem(new Devices::RenderItem(effect, Tile(0.2f)));
            node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0})), true);
            mNodes.push_back(node);
            return node.Get();
        };
        GroupNode* row = group();
        // Centres lie at -0.6, 0 and 0.6. With a half side of 0.2, neighbours stay 0.2 apart and
        // no tile covers another.
        for (int x = 0; x < 3; ++x)
            row->AddChild(tile(effects[x], -0.6f + 0.6f * x, -0.6f), false);
        GroupNode* lower = group();
        GroupNode* upper = group();
        // Lifts this use of the row from y = -0.6 to y = 0, between the lower row and the tiles at
        // 0.6.
        upper->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({0, 0.6f, 0})), true);
        // The row gets two parents, so each of its tiles occurs twice with different transforms
        // and the merged geometry needs both placements.
        lower->AddChild(row, false);
        upper->AddChild(row, false);
        world.Add(lower);
        world.Add(upper);
        // Materials are shifted by one, green at -0.6 and blue at 0, so these tiles share
        // materials with the row but not with the tile below them.
        for (int x = 0; x < 2; ++x)
            world.Add(tile(effects[(x + 1) % 3], -0.6f + 0.6f * x, 0.6f));
        // This effect is not uber-advanced, so the tile stays out of the multi-draw nodes; the
        // recording test counts on its separate draw.
        world.Add(tile(DeviceTests::Solid(Device(), 1, 1, 0), 0.6f, 0.6f));
    }

    // One merged frame of the world on another device.
    static void RunMerged(LODConsolidatedWorld& world, Devices::AVirtualDevice& device)
    {
        auto* list = new ListOfAgents();
        for (const wchar* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            list->AddAgent(Objects::Intern(name));
        APipeline pipeline;
        pipeline.Agents(list);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&device);
        // Advances the frame stamp before the run, so that each call is a frame of its own.
        Devices::Sys::NextFrameStamp();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            &world);
    }

    // The multi-draw nodes of every batch of every LOD consolidation node.
    static int MultiDrawNodes(ISpatialCell* cell)
    {
        int n = 0;
        auto* lodCell =
            cell ? static_cast<LODConsolidationCell*>(cell->GetInterface(LODConsolidationCell::InterfaceID()))
                 : nullptr;
        // Returns before the recursion below, so children of a null cell or of one without the LOD
        // interface are not searched.
        if (!lodCell)
            return 0;
        for (int i = 0; i < lodCell->ConsolidationNodeCount(); ++i)
            if (LODConsolidationNode* node = lodCell->ConsolidationNode(i))
            {
                // Adds to n by reference, so the same lambda serves the common bins and the bins
                // of each LOD.
                auto count = [&n](OccurrenceItemBins& bins)
                {
                    for (int b = 0; b < bins.MultiDrawBatchCount(); ++b)
                        n += bins.MultiDrawBatchAt(b)->Nodes().Count();
                };
                count(node->CommonBins());
                for (int lod = 0; lod < LODConsolidationNode::kLODCount; ++lod)
                    count(node->LODBins(lod));
            }
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                n += MultiDrawNodes(cell->Child(c));
        return n;
    }

    // Build passes raw pointers around; these members hold the references for the length of the
    // test.
    std::vector<AutoPtr<GroupNode>> mGroups;
    std::vector<AutoPtr<GeometryNode>> mNodes;
};

TEST_F(GLMultiDrawTest, AMultiDrawWorldGivesTheImageOfItsTilesAsAdded)
{
    // Created before the world, so reports made while building and drawing it are captured too.
    DeviceTests::ReportCapture reports;
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    Build(*world);
    const std::vector<uint8_t> asAdded = DrawWorld(*world, false);
    const std::vector<uint8_t> merged = DrawWorld(*world, true);
    EXPECT_GE(MultiDrawNodes(world->RootCell()), 1)
        << "the uber-advanced tiles were drawn by multi-draw nodes";
    ASSERT_EQ(asAdded.size(), merged.size());
    int coloured = 0, differing = 0;
    // A pixel takes four bytes, of which the first three are compared.
    for (size_t i = 0; i < asAdded.size(); i += 4)
    {
        const bool background = asAdded[i] == 0 && asAdded[i + 1] == 0 && asAdded[i + 2] == 0;
        // Counted in the unmerged image, so that two equally black frames cannot pass as a match.
        coloured += background ? 0 : 1;
        // A difference of up to 2 per channel is accepted: 200 against 202 passes, 200 against 203
        // does not. The break counts a pixel once, however many channels differ.
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(asAdded[i + c]) - int(merged[i + c])) > 2)
            {
                ++differing;
                break;
            }
    }
    EXPECT_GT(coloured, 800) << "the tiles cover much of the target";
    // Vertices moved on the processor may round differently from the same
    // move on the device: a few edge pixels may differ.
    EXPECT_LE(differing, 40) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(GLMultiDrawTest, TheRecordingDeviceSeesOneIndirectDrawPerMultiDrawNode)
{
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    Build(*world);
    AutoPtr<Devices::RecordingDevice> recording =
        new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
    // The first merged pass merges, the second draws what was merged.
    RunMerged(*world, *recording);
    // Drops the calls of the merging pass; otherwise they would be added to those of the second
    // pass and the count would not match the nodes.
    recording->ClearLog();
    RunMerged(*world, *recording);
    int indirect = 0, plain = 0;
    for (const std::string& line : recording->Log())
    {
        // The longer name has to be tested first: "DrawMesh" is also the start of
        // "DrawMeshIndirect", so in the other order indirect draws would count as plain.
        if (line.rfind("DrawMeshIndirect", 0) == 0)
            ++indirect;
        else if (line.rfind("DrawMesh", 0) == 0)
            ++plain;
    }
    const int nodes = MultiDrawNodes(world->RootCell());
    // Without this check, a world with no multi-draw nodes would pass the next line as 0 equals 0.
    EXPECT_GE(nodes, 1);
    EXPECT_EQ(indirect, nodes);
    EXPECT_GE(plain, 1) << "the solid tile is drawn by a mesh of its own";
}
} // namespace MultiDrawTests
