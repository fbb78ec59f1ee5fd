/*
 * Checks how a consolidation node treats items meant to be drawn as instances. One test asks
 * FindBin directly and looks at the kind of bin it makes; the other runs a whole pipeline over a
 * world and counts the draws that reach the recording device. Both rely on an effect that offers
 * an instanced counterpart, together with the shared vertex buffer flag on the node.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/OccurrenceItemBinIterator.h"
#include "consolidation/instancing/bins/InstancingBin.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/effects/SolidEffectInstance.h"

namespace LODWorldTests
{
namespace
{
// A solid effect instance with an instanced counterpart.
class ProvidingSolid : public Devices::SolidEffectInstance
{
public:
    ProvidingSolid(Devices::ARenderEffect* effect, Devices::EffectInstance* instanced)
        : SolidEffectInstance(effect), mInstanced(instanced)
    {
    }
    // The pointer is borrowed: this object holds the counterpart for as long as it lives itself.
    Devices::EffectInstance* InstancedEffectInst() const override { return mInstanced.Get(); }

private:
    AutoPtr<Devices::EffectInstance> mInstanced;
};
} // namespace

// The bins a LOD consolidation node makes: an instancing bin for an item
// whose key asks for instancing, a consolidation bin otherwise.
TEST_F(LODWorldTest, FindBinMakesAnInstancingBinForItemsDrawnAsInstances)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    AutoPtr<Devices::EffectInstance> solid = Solid(1, 0, 0);
    AutoPtr<Devices::EffectInstance> providing = new ProvidingSolid(solid->Effect(), Solid(0, 1, 0));
    GeometryNode* instanced = Leaf(0, providing.Get());
    // The instanced leaf has both the providing effect and this flag, while the merged one has
    // neither.
    instanced->SetFlags(ItemFlag::SharedVertexBuffers, true);
    GeometryNode* merged = Leaf(2, solid.Get());
    world->Add(instanced);
    world->Add(merged);
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->HasInstancingBins());

    AOccurrenceItemBin* plain = node->FindBin(0, nullptr, merged, merged->RenderItem());
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->GetInterface(ConsolidationBin::InterfaceID()), nullptr);
    EXPECT_FALSE(node->HasInstancingBins());

    // The first instancing bin turns HasInstancingBins true; the consolidation bin made above did
    // not.
    AOccurrenceItemBin* bin = node->FindBin(0, nullptr, instanced, instanced->RenderItem());
    ASSERT_NE(bin, nullptr);
    EXPECT_NE(bin->GetInterface(Instancing::InstancingBin::InterfaceID()), nullptr);
    EXPECT_TRUE(node->HasInstancingBins());
    // The same key finds the same bin.
    EXPECT_EQ(node->FindBin(0, nullptr, instanced, instanced->RenderItem()), bin);
}
} // namespace LODWorldTests

namespace LODWorldTests
{
TEST_F(LODWorldTest, ItemsOfOneMeshDrawnAsInstancesDrawOnceThroughTheMergedView)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    AutoPtr<Devices::EffectInstance> solid = Solid(1, 0, 0);
    AutoPtr<Devices::SolidEffectInstance> instanced = Solid(1, 0, 0);
    // Asserted because the five items can only become one instanced draw if the counterpart
    // accepts the flag.
    ASSERT_TRUE(instanced->InstancedFlag(true));
    AutoPtr<Devices::EffectInstance> providing = new ProvidingSolid(solid->Effect(), instanced.Get());
    // One mesh object is shared by all five leaves, which differ only in position, so they can be
    // instances of each other.
    AutoPtr<Devices::IRenderGeom> mesh = Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        GeometryNode* leaf = Node(mesh.Get(), providing.Get(), {float(i), 0, 0});
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
        world->Add(leaf);
    }
    auto* list = new ListOfAgents();
    for (const wchar* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
        list->AddAgent(Objects::Intern(name));
    APipeline pipeline;
    pipeline.Agents(list);
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    auto* recording = static_cast<Devices::RecordingDevice*>(device);
    // Cleared just before the run, so that the draws read afterwards are those of this pipeline
    // alone.
    recording->ClearLog();
    pipeline.Run(
        *dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        world.Get());
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->HasInstancingBins());
    const auto draws = recording->Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Five instances in a single draw, rather than five draws or one merged mesh of 5 * 2 = 10
    // triangles.
    EXPECT_EQ(draws[0].instanceCount, 5);
    APipeline::Terminate();
}
} // namespace LODWorldTests
