/*
 * Runs the instancing world through the draw pipeline and checks what comes out at the device end.
 * The first test files leaves as occurrences, makes a pass on a recording device and compares the
 * instance counts of the draws with the record counts of the instancing nodes, then repeats the
 * pass with one occurrence withdrawn. The second renders five quads from a plain list and again
 * through the instancing world and compares the pixels. Both tests hold the occurrences until
 * their passes are over and release them before the world.
 */
#include <set>
#include <vector>

#include "tests/consolidation/GLWorldTest.h"
#include "tests/consolidation/instancing/InstancingWorldTestSupport.h"

#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/items/InstancingNode.h"
#include "core/worlds/ListWorld.h"
#include "platform/objects/math/SharedMatrix.h"

namespace InstancingWorldTests
{
namespace
{
// Occurrences of the leaves filed into the world's root cell.
std::vector<AutoPtr<OccurrenceNode>> Occur(LODInstancingWorld& world,
                                           const std::vector<GeometryNode*>& leaves)
{
    // The vector holds a reference to each occurrence, since the world is handed raw pointers. Its
    // order is that of the leaves, so entry 0 belongs to leaf 0.
    std::vector<AutoPtr<OccurrenceNode>> out;
    for (GeometryNode* leaf : leaves)
    {
        out.push_back(InstancingWorldTest::MakeOccurrence(leaf));
        world.AddOccurrenceNode(out.back().Get());
    }
    return out;
}

// One pass of the world on the device.
void RunPass(Devices::AVirtualDevice* device, Objects::IWorld& world)
{
    auto* list = new ListOfAgents();
    for (const wchar* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
        list->AddAgent(Objects::Intern(name));
    APipeline pipeline;
    pipeline.Agents(list);
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    // The stamp moves on before the run, so two calls of RunPass in one test count as two frames.
    Devices::Sys::NextFrameStamp();
    pipeline.Run(
        *dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        &world);
}

// The instancing nodes of the root cell's LOD instancing node, every LOD.
std::vector<Instancing::InstancingNode*> InstancingNodes(LODInstancingWorld& world)
{
    std::vector<Instancing::InstancingNode*> out;
    // A world without a root cell gives a null node, which ends the loop at once and returns an
    // empty vector.
    LODInstancingNode* node = world.RootCell() ? world.RootCell()->InstancingNode() : nullptr;
    for (int lod = 0; node && lod < LODInstancingNode::kLODCount; ++lod)
    {
        LODInstancingBins& bins = node->Bins(lod);
        for (int b = 0; b < bins.Count(); ++b)
            if (const UnorderedListOfNodes* made = bins.Data()[b]->Consolidations())
                for (int i = 0; i < made->Count(); ++i)
                    out.push_back(static_cast<Instancing::InstancingNode*>(made->Data()[i]));
    }
    return out;
}

TEST_F(InstancingWorldTest, TheRecordingDeviceShowsOneInstancedDrawPerInstancingNode)
{
    // The limit is static and outlives this world, so the old value is kept and put back at the
    // end.
    const int limit = LODInstancingWorld::MaxInstancingSize();
    // A node is closed once it holds more than the limit, so 4 lets five records into each.
    LODInstancingWorld::MaxInstancingSize(4);
    AutoPtr<LODInstancingWorld> world(new LODInstancingWorld());
    // Ten leaves of one mesh and three of another.
    AutoPtr<Devices::SimpleMesh> one(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2));
    AutoPtr<Devices::SimpleMesh> other(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 3));
    AutoPtr<Devices::SolidEffectInstance> red(Solid(1, 0, 0));
    std::vector<GeometryNode*> leaves;
    for (int i = 0; i < 13; ++i)
    {
        // Leaves 0 to 9 share one mesh and 10 to 12 the other, all with the same effect, so the
        // mesh alone separates the two groups.
        leaves.push_back(Node(i < 10 ? one.Get() : other.Get(), red, {float(i), 0, 0}));
        leaves.back()->SetFlags(ItemFlag::SharedVertexBuffers, true);
    }
    std::vector<AutoPtr<OccurrenceNode>> occurrences = Occur(*world, leaves);
    // From here the log holds nothing but the draws of the pass that follows.
    device->ClearLog();
    RunPass(device, *world);

    std::vector<Instancing::InstancingNode*> nodes = InstancingNodes(*world);
    // A multiset ignores the order of bins and draws but keeps duplicates, so both nodes of five
    // records have to show up.
    std::multiset<int> records;
    for (Instancing::InstancingNode* n : nodes)
        records.insert(n->RecordCount());
    // Five records start a new node: ten give 5 and 5, three give 3.
    EXPECT_EQ(records, (std::multiset<int>{5, 5, 3}));
    std::multiset<int> drawn;
    // A recorded instance count of 0 marks a plain draw. Any leaf that escaped instancing would be
    // counted here.
    int single = 0;
    for (const Devices::RecordingDevice::DrawRecord& d : device->Draws())
        if (d.instanceCount > 0)
            drawn.insert(d.instanceCount);
        else
            ++single;
    EXPECT_EQ(drawn, records);
    EXPECT_EQ(single, 0);

    // A withdrawn occurrence leaves its node's records at the next pass.
    LODInstancingNode* cellNode = world->RootCell()->InstancingNode();
    // Leaf 0 is one of the ten, so one node of five falls to four while the other five and the
    // three stay as they are. Records are not moved between nodes to even them out.
    cellNode->RemoveNode(occurrences[0].Get());
    device->ClearLog();
    RunPass(device, *world);
    // The set still holds the counts of the first pass.
    drawn.clear();
    for (const Devices::RecordingDevice::DrawRecord& d : device->Draws())
        if (d.instanceCount > 0)
            drawn.insert(d.instanceCount);
    EXPECT_EQ(drawn, (std::multiset<int>{4, 5, 3}));
    LODInstancingWorld::MaxInstancingSize(limit);
    occurrences.clear();
    world = nullptr;
}
} // namespace
} // namespace InstancingWorldTests

namespace ConsolidationTests
{
namespace
{
using namespace Vyx::Graphics::Instancing;

// Instanced quads against the same quads drawn one by one.
class GLInstancingTest : public GLWorldTest
{
};

TEST_F(GLInstancingTest, InstancedItemsGiveTheImageOfTheItemsDrawnOneByOne)
{
    // Four corners of a square 0.3 wide. The two triangles share the diagonal between corners 1
    // and 2.
    const std::vector<float> xyz = {0, 0, 0.5f, 0.3f, 0, 0.5f, 0, 0.3f, 0.5f, 0.3f, 0.3f, 0.5f};
    AutoPtr<Devices::IRenderGeom> quad(
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, xyz, {0, 1, 2, 1, 3, 2}));
    AutoPtr<Devices::SolidEffectInstance> green(DeviceTests::Solid(Device(), 0, 1, 0));
    AutoPtr<Devices::SolidEffectInstance> red(DeviceTests::Solid(Device(), 1, 0, 0));
    std::vector<AutoPtr<GeometryNode>> leaves;
    std::vector<ARenderNode*> plain;
    // Lower left corners, spaced so that no two quads overlap: the fourth covers x 0.5 to 0.8 and
    // y -0.7 to -0.4. The order of drawing therefore cannot change the image.
    const float places[][2] = {{-0.9f, -0.9f}, {-0.4f, -0.2f}, {0.2f, 0.1f}, {0.5f, -0.7f}, {-0.6f, 0.5f}};
    for (int i = 0; i < 5; ++i)
    {
        AutoPtr<GeometryNode> leaf = Objects::MakeShared<GeometryNode>();
        // Three quads are green and two red, so a wrong colour in a record shows up as well as a
        // wrong place.
        leaf->RenderItem(new Devices::RenderItem(i % 2 ? red.Get() : green.Get(), quad));
        leaf->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(
                              vec3<float>{places[i][0], places[i][1], 0.0f})),
                          true);
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
        // This list has raw pointers; the references that keep the nodes alive are in leaves.
        plain.push_back(leaf.Get());
        leaves.push_back(leaf);
    }
    ListWorld oneByOne(plain.data(), 0, int(plain.size()));
    const std::vector<uint8_t> expected = DrawWorld(oneByOne, false);

    AutoPtr<LODInstancingWorld> world(new LODInstancingWorld());
    std::vector<AutoPtr<InstancingWorldTests::OccurrenceNode>> occurrences;
    for (auto& leaf : leaves)
    {
        occurrences.push_back(InstancingWorldTests::InstancingWorldTest::MakeOccurrence(leaf.Get()));
        world->AddOccurrenceNode(occurrences.back().Get());
    }
    const std::vector<uint8_t> instanced = DrawWorld(*world, true);
    // Every instanced pixel matches, edge pixels of the quads aside.
    const int width = Device().RenderTarget(0)->Width();
    const int height = Device().RenderTarget(0)->Height();
    int differing = 0;
    int lit = 0;
    // The outermost pixels are left out because the edge check reads all eight neighbours, which
    // would run past the image there.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
        {
            // Pixels take four bytes each. The comparisons use the first three and ignore the
            // fourth.
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (expected[at] || expected[at + 1] || expected[at + 2])
                ++lit;
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && expected[at + c] == instanced[at + c];
            if (same)
                continue;
            // A pixel whose neighbourhood differs in the expected image lies on an edge.
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                {
                    const size_t n = (size_t(y + dy) * size_t(width) + size_t(x + dx)) * 4;
                    for (int c = 0; c < 3; ++c)
                        edge = edge || expected[n + c] != expected[at + c];
                }
            if (!edge)
                ++differing;
        }
    // Without this, two blank images would pass as equal.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differing, 0);
    occurrences.clear();
    world = nullptr;
}
} // namespace
} // namespace ConsolidationTests
