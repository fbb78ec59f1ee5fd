#include "platform/devices/drawing/RenderItem.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/nodes/WorldTrait.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;

// The render items of the loaded nodes: geometry and effect described, the
// item matrix in hexadecimal, sorted.
std::vector<std::string> ItemsOf(Objects::IWorld* world, std::vector<Devices::IRenderGeom*>* meshes = nullptr)
{
    std::vector<std::string> out;
    for (ARenderNode* n : NodesOf(world))
    {
        auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID()));
        Devices::IRenderItem* item = g ? g->RenderItem() : nullptr;
        if (!item)
        {
            out.push_back("not an item node");
            continue;
        }
        if (meshes)
            meshes->push_back(item->RenderGeometry());
        out.push_back(
            DescribeGeometry(item->RenderGeometry()) + " fx={" + DescribeEffect(item->EffectInst()) +
            "} m=" + (item->WorldMatrix() ? Hex(item->WorldMatrix()->Matrix().Data(), 64) : "none"));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PersistenceFixture, PublishedRenderItemsLoadAsNodesOfTheirOwn)
{
    // The items are those the standard agents realize, registered at library start-up.
    PipelineTests::RegisterStandardAgents();
    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    std::vector<std::string> published;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> shared(BoxMesh(1.0f, true));
        AutoPtr<Devices::EffectInstance> material(NewMaterial(0.75f, 7));
        manager.World()->Add(Geometry(shared, material, 1.0f));
        manager.World()->Add(Geometry(shared, nullptr, 2.0f));
        manager.World()->Add(Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(3.0f, false)), material, 3.0f));
        // A trait the host set keeps its mode; the manager's cache keeps its traits.
        AutoPtr<WorldTrait> trait(new WorldTrait());
        trait->PublishMode(eSerializeNodes);
        manager.GetSerializerTraitCache()->Add(Objects::IWorld::InterfaceID(), trait.Get());
        const int traits = manager.GetSerializerTraitCache()->Count();
        ASSERT_TRUE(manager.PublishRenderItems(package.Get(), u"DefaultScene"));
        EXPECT_EQ(trait->PublishMode(), eSerializeNodes);
        EXPECT_EQ(manager.GetSerializerTraitCache()->Count(), traits);
        // The items the nodes realize, as the world holds them.
        for (ARenderNode* n : NodesOf(manager.World()))
        {
            auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID()));
            published.push_back(DescribeGeometry(g->RenderGeometry()) + " fx={" +
                                DescribeEffect(g->EffectInst()) +
                                "} m=" + Hex(n->WorldMatrix()->Matrix().Data(), 64));
        }
        std::sort(published.begin(), published.end());
    }
    PersistentObjectManager loaded(device.Get());
    ASSERT_TRUE(loaded.LoadRenderItems(package.Get(), u"DefaultScene"));
    std::vector<Devices::IRenderGeom*> meshes;
    EXPECT_EQ(ItemsOf(loaded.World(), &meshes), published);
    ASSERT_EQ(meshes.size(), 3u);
    // The mesh two items shared loads as one object.
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(std::unique(meshes.begin(), meshes.end()) - meshes.begin(), 2);
}

TEST_F(PersistenceFixture, PublishingWithoutATraitLeavesTheCacheAsItWas)
{
    PipelineTests::RegisterStandardAgents();
    AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
    PersistentObjectManager manager(device.Get());
    manager.World()->Add(Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(1.0f, true)), nullptr, 1.0f));
    ASSERT_EQ(manager.GetSerializerTraitCache()->Find(Objects::IWorld::InterfaceID()), nullptr);
    ASSERT_TRUE(manager.PublishRenderItems(package.Get(), u"DefaultScene"));
    EXPECT_EQ(manager.GetSerializerTraitCache()->Find(Objects::IWorld::InterfaceID()), nullptr);
    // A later save writes nodes again.
    ASSERT_TRUE(manager.SaveWorld(package.Get(), u"Nodes"));
    PersistentObjectManager loaded(device.Get());
    ASSERT_TRUE(loaded.LoadWorld(package.Get(), u"Nodes"));
    const std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    ASSERT_EQ(nodes.size(), 1u);
    // A node record keeps the node's own matrix; a node made for an item has none.
    ASSERT_NE(nodes[0]->WorldMatrix(), nullptr);
    EXPECT_TRUE(nodes[0]->WorldMatrix()->Matrix() == Objects::ADevMatrix::Translation({1, 0, 0}));
}

} // namespace SerializationTests
