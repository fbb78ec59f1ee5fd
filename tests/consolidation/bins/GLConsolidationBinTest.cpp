/*
 * Draws three separate quads to get a reference image, then merges two of them in a bin, draws the
 * merged node, adds the third quad and merges again. The refilled node must give the same image as
 * the three separate quads. The draw between the two merges matters, because it makes the device
 * buffers that the refill has to copy from. The whole sequence runs twice with fresh worlds, nodes
 * and bins, once for each setting of the copy option.
 */
#include "tests/consolidation/GLWorldTest.h"

#include <vector>

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/SourceMapping.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace ConsolidationTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// A merged node already drawn on the OpenGL-core device (its buffers made
// on the device) is refilled: its old contents are copied into the new
// buffers, on the device or through the processor.
class GLConsolidationBinTest : public GLWorldTest
{
protected:
    // A quad of two triangles from (x, y) to (x + 0.4, y + 0.4).
    static Devices::IRenderGeom* Quad(float x, float y)
    {
        // Corners run lower left, lower right, upper left, upper right. The triangles 0-1-2 and
        // 1-3-2 share the edge between corners 1 and 2 and wind the same way.
        const std::vector<float> xyz = {x, y,        0.5f, x + 0.4f, y,        0.5f,
                                        x, y + 0.4f, 0.5f, x + 0.4f, y + 0.4f, 0.5f};
        return DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, xyz, {0, 1, 2, 1, 3, 2});
    }

    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        Device().Clear(Devices::eClearAll, black, 1.0f, 0);
    }

    bool File(ConsolidationBin& bin, LODConsolidatedWorld& world, Devices::ADrawContext& dc,
              GeometryNode* node)
    {
        // The cast gives the null argument a definite list type.
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(node);
        state->RenderItems().Add(node->RenderItem());
        // The mapping is looked up by the world's id, and the test removes it from the host by
        // that same id at the end of the pass.
        ConsolidationMapping* mapping =
            ConsolidationMapping::FindOrCreate(node, ConsolidationMapping::IdOf(&world));
        mapping->IsConsolidated(true);
        return bin.Add(dc, state, mapping);
    }
};

TEST_F(GLConsolidationBinTest, ARefilledNodeKeepsWhatItDrewBeforeWhicheverWayItIsCopied)
{
    AutoPtr<Devices::EffectInstance> holdGreen = DeviceTests::Solid(Device(), 0, 1, 0);
    Devices::EffectInstance* green = holdGreen.Get();
    for (bool onDevice : {true, false})
    {
        AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
        world->ConsolidationOption()->CopyConsolidationUsingGPU(onDevice);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
        std::vector<AutoPtr<GeometryNode>> hosts;
        // The quads span -0.9 to -0.5, -0.3 to 0.1 and 0.3 to 0.7 in x. They do not overlap, so
        // the order in which they are drawn cannot change the image.
        for (float x : {-0.9f, -0.3f, 0.3f})
        {
            AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
            node->RenderItem(new Devices::RenderItem(green, Quad(x, -0.2f)));
            hosts.push_back(node);
        }
        AutoPtr<ConsolidationBin> bin = new ConsolidationBin(world.Get());
        BaseBucketKey prototype;
        // One key serves all three hosts, since they share the effect and their meshes are built
        // alike.
        bin->Key(prototype.GenerateKey(hosts[0].Get(), hosts[0]->RenderItem()));
        Devices::VertexBufferBuilder vb;
        Devices::IndexBufferBuilder ib;

        // Each quad by itself: the image the merged node must give.
        Clear();
        for (auto& h : hosts)
            Draw(h->RenderGeometry(), green);
        const std::vector<uint8_t> expected = Image();

        ASSERT_TRUE(File(*bin, *world, *dc, hosts[0].Get()));
        ASSERT_TRUE(File(*bin, *world, *dc, hosts[1].Get()));
        ASSERT_TRUE(bin->Consolidate(*dc, vb, ib));
        ASSERT_EQ(bin->Consolidations()->Count(), 1);
        auto* node = static_cast<ConsolidatedNode*>((*bin->Consolidations())[0].Get());
        Clear();
        Draw(node->RenderGeometry(), green);
        auto* first = static_cast<Devices::SimpleMesh*>(
            node->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        ASSERT_TRUE(first->VertexBuffer()->IsHwBuffer()) << "drawing made the device buffers";

        // The third quad reaches the bin after the merged node has been drawn, so this merge has
        // to carry over contents that already live in device buffers.
        ASSERT_TRUE(File(*bin, *world, *dc, hosts[2].Get()));
        ASSERT_TRUE(bin->Consolidate(*dc, vb, ib));
        ASSERT_EQ(bin->Consolidations()->Count(), 1) << "the node is refilled";
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            node->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        // The refill gives the node another mesh instead of extending the one it had.
        ASSERT_NE(mesh, first);
        // Three quads of 4 vertices make 12, and three times 6 indices make 18.
        EXPECT_EQ(mesh->VertexBuffer()->VertexCount(), 12);
        EXPECT_EQ(mesh->IndexBuffer()->ElementCount(), 18);
        EXPECT_EQ(SourceMapping::Get(node, false)->Sources().size(), 3u);
        Clear();
        Draw(node->RenderGeometry(), green);
        EXPECT_EQ(Image(), expected) << (onDevice ? "copied on the device" : "copied through the processor");
        // The bin is released while the hosts and their mappings still exist; the mappings are
        // taken off the hosts afterwards.
        bin = nullptr;
        for (auto& h : hosts)
            ConsolidationMapping::RemoveFromNode(h.Get(), ConsolidationMapping::IdOf(world.Get()));
    }
}
} // namespace ConsolidationTests
