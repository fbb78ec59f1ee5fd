#include "tests/serialization/SerializationTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "platform/data/Package.h"
#include "serialization/drivers/DataPackage.h"

namespace SerializationTests
{
namespace Pkg = quorvan::platform::package;

class RoundTrip : public PersistenceFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RoundTrip, TheLoadedWorldEqualsTheSavedOne)
{
    const bool archive = GetParam();
    const std::u16string path = Wide(OutputPath(archive ? "roundtrip_archive.zip" : "roundtrip_package.vyx"));
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        saved = Describe(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene"));
        EXPECT_TRUE(errors.messages.empty()) << OS::Utf16ToUtf8(errors.messages.front());
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    EXPECT_EQ(Describe(loaded.World()), saved);

    // The mesh shared by two nodes (and a node of the group) loads as one object.
    std::vector<Devices::IRenderGeom*> geoms;
    for (ARenderNode* n : NodesOf(loaded.World()))
        if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
            geoms.push_back(g->RenderGeometry());
    ASSERT_GE(geoms.size(), 2u);
    int sharing = 0;
    for (Devices::IRenderGeom* g : geoms)
        sharing += g == geoms[0] ? 1 : 0;
    // The first two nodes and the billboard node share it.
    EXPECT_EQ(sharing, 3);
}

// World matrices come back bit for bit, the sign of a zero included: a
// matrix that equals the identity only by value (a -0.0 where the identity
// holds 0) is stored like any other, and so is one with a -0.0 elsewhere.
TEST_P(RoundTrip, WorldMatricesKeepTheSignOfTheirZeros)
{
    const bool archive = GetParam();
    const std::u16string path = Wide(OutputPath(archive ? "zeros.zip" : "zeros.vyx"));
    std::vector<Objects::ADevMatrix> matrices(3, Objects::ADevMatrix());
    matrices[0].Data()[12] = -0.0f; // the identity by value
    matrices[1] = Objects::ADevMatrix::Translation({-0.0f, 2.0f, 3.0f});
    matrices[2].Data()[1] = -0.0f;
    matrices[2].Data()[14] = 5.0f;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        for (const Objects::ADevMatrix& m : matrices)
        {
            GeometryNode* node = Geometry(mesh, nullptr, 0.0f);
            node->WorldMatrix(AutoPtr<Objects::SharedMatrix>(new Objects::SharedMatrix(m)), false);
            manager.World()->Add(node);
        }
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene"));
    }
    PersistentObjectManager loaded(device.Get());
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene"));
    std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    ASSERT_EQ(nodes.size(), matrices.size());
    // The loaded nodes in any order: each saved matrix is found bit for bit.
    for (const Objects::ADevMatrix& m : matrices)
    {
        bool found = false;
        for (ARenderNode* n : nodes)
            found = found || (n->WorldMatrix() &&
                              std::memcmp(n->WorldMatrix()->Matrix().Data(), m.Data(), 16 * sizeof(float)) == 0);
        EXPECT_TRUE(found) << std::signbit(m.Data()[12]) << std::signbit(m.Data()[1]);
    }
}

// One node placed in two groups, each with a render list of its own: it is
// written once and both groups load the same object.
TEST_P(RoundTrip, ANodeInTwoGroupsLoadsAsOneObjectInBoth)
{
    const bool archive = GetParam();
    const std::u16string path = Wide(OutputPath(archive ? "shared_node.zip" : "shared_node.vyx"));
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        AutoPtr<GeometryNode> shared(Geometry(mesh, nullptr, 1.0f));
        for (float y : {0.0f, 5.0f})
        {
            auto* group = new GroupNode();
            group->WorldMatrix(Moved(0, y, 0), false);
            group->World(AutoPtr<ARenderList>(new ARenderList(device.Get(), false)));
            group->AddChild(shared.Get(), true);
            group->AddChild(Geometry(mesh, nullptr, 2.0f + y), true);
            manager.World()->Add(group);
        }
        saved = Describe(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    EXPECT_EQ(Describe(loaded.World()), saved);
    std::vector<std::vector<ARenderNode*>> members;
    for (ARenderNode* n : NodesOf(loaded.World()))
        if (auto* group = static_cast<GroupNode*>(n->GetInterface(GroupNode::InterfaceID())))
            members.push_back(NodesOf(group->World()));
    ASSERT_EQ(members.size(), 2u);
    ASSERT_EQ(members[0].size(), 2u);
    ASSERT_EQ(members[1].size(), 2u);
    int common = 0;
    for (ARenderNode* a : members[0])
        common += static_cast<int>(std::count(members[1].begin(), members[1].end(), a));
    EXPECT_EQ(common, 1) << "the shared node is one object in both groups";
}

INSTANTIATE_TEST_SUITE_P(PackageAndArchive, RoundTrip, ::testing::Values(false, true));

TEST_F(PersistenceFixture, AGroupWithALODConsolidatedWorldLoadsWithAWorldOfThatKind)
{
    const std::u16string path = Wide(OutputPath("lod_world.vyx"));
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        auto* group = new GroupNode();
        group->WorldMatrix(Moved(0, 0, 3), false);
        group->World(AutoPtr<LODConsolidatedWorld>(new LODConsolidatedWorld()));
        group->AddChild(Geometry(mesh, nullptr, 1.0f), true);
        group->AddChild(Geometry(mesh, nullptr, 2.0f), true);
        manager.World()->Add(group);
        saved = Describe(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), false, u"DefaultScene")) << errors.Text();
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), false, u"DefaultScene")) << errors.Text();
    EXPECT_EQ(Describe(loaded.World()), saved);
    std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    ASSERT_EQ(nodes.size(), 1u);
    auto* group = static_cast<GroupNode*>(nodes[0]->GetInterface(GroupNode::InterfaceID()));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->World(), nullptr);
    EXPECT_NE(group->World()->GetInterface(LODConsolidatedWorld::InterfaceID()), nullptr);
    // The world files its nodes into cells of its own: it counts them.
    EXPECT_EQ(group->World()->Count(), 2);
}

TEST_F(PersistenceFixture, AMeshWrittenInsideAnotherRecordIsLinkedAgainByItsPath)
{
    // The mesh is first written inside the LOD mesh's record, which is made
    // text once it is whole; the node that shows the mesh on its own links
    // it by the path it was written at.
    const std::u16string path = Wide(OutputPath("nested_mesh.vyx"));
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> inner(BoxMesh(2.0f, true));
        AutoPtr<Devices::LODMesh> lod(new Devices::LODMesh());
        lod->AddMesh(0.5f, inner);
        lod->AddMesh(1.0f, AutoPtr<Devices::SimpleMesh>(BoxMesh(3.0f, false)));
        manager.World()->Add(Geometry(lod, nullptr, 1.0f));
        manager.World()->Add(Geometry(inner, nullptr, 2.0f));
        saved = Describe(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), false, u"DefaultScene")) << errors.Text();
    }
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), false, u"DefaultScene")) << errors.Text();
    EXPECT_EQ(Describe(loaded.World()), saved);
    std::vector<Devices::IRenderGeom*> geoms;
    for (ARenderNode* n : NodesOf(loaded.World()))
        if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
            geoms.push_back(g->RenderGeometry());
    ASSERT_EQ(geoms.size(), 2u);
    auto* lod = static_cast<Devices::LODMesh*>(geoms[0]->GetInterface(Devices::LODMesh::InterfaceID()));
    if (!lod)
    {
        std::swap(geoms[0], geoms[1]);
        lod = static_cast<Devices::LODMesh*>(geoms[0]->GetInterface(Devices::LODMesh::InterfaceID()));
    }
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ((*lod)[0], geoms[1]) << "the mesh loads as one object";
}

TEST_F(PersistenceFixture, LoadingIntoAWorldWithNodesKeepsThemAndAddsTheLoadedOnes)
{
    const std::u16string path = Wide(OutputPath("adds.vyx"));
    {
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), false, u"DefaultScene"));
    }
    PersistentObjectManager manager(device.Get());
    AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(9.0f, true));
    manager.World()->Add(Geometry(mesh, nullptr, 99.0f));
    const size_t before = NodesOf(manager.World()).size();
    ASSERT_TRUE(manager.LoadWorld(path.c_str(), false, u"DefaultScene"));
    EXPECT_EQ(NodesOf(manager.World()).size(), before + 6);
}

// A world of many nodes, each with a mesh of its own: its stores are written
// into their parts as their records finish, in several deflated pieces, and
// load back whole; a part that is no store of the world and does not parse
// is never asked for, so the load does not report it.
TEST_F(PersistenceFixture, StoresWrittenAsTheirRecordsFinishLoadBackWhole)
{
    const std::u16string path = Wide(OutputPath("streamed.vyx"));
    constexpr int kNodes = 6000;
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        for (int i = 0; i < kNodes; ++i)
            manager.World()->Add(
                Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(1.0f + float(i % 7), i % 2 == 0)), nullptr,
                         float(i)));
        saved = Describe(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), false, u"DefaultScene"));
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    std::string error;
    auto package = Pkg::IPackage::open(path, error);
    ASSERT_TRUE(package) << error;
    auto scene = package->findAsset(u"Vyx")->findAsset(u"DefaultScene");
    auto geoms = scene->findPart(u"rendergeom");
    ASSERT_TRUE(geoms);
    EXPECT_GT(geoms->bytes()->size(), 2 * quorvan::platform::core::io::Deflate::kPiece) << "the store spans pieces";
    auto junk = scene->createPart(u"unused", u"unused.xml", u"application/octet-stream");
    ASSERT_TRUE(junk);
    junk->bytes()->assign(100, '<');
    const std::u16string edited = Wide(OutputPath("streamed_unused_part.vyx"));
    ASSERT_TRUE(package->save(edited, error)) << error;
    for (const std::u16string& p : {path, edited})
    {
        PersistentObjectManager loaded(device.Get());
        ErrorCapture errors;
        ASSERT_TRUE(loaded.LoadWorld(p.c_str(), false, u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
        EXPECT_EQ(Describe(loaded.World()), saved);
    }
}

// A package written before stores were written as their records finish
// loads, and what it holds is saved and loaded again unchanged.
TEST_F(PersistenceFixture, APackageWrittenWholeStillLoads)
{
    const std::u16string kept = Wide(std::string(VYX_DATA_DIR) + "/packages/world_written_whole.vyx");
    std::string held;
    {
        PersistentObjectManager loaded(device.Get());
        ErrorCapture errors;
        ASSERT_TRUE(loaded.LoadWorld(kept.c_str(), false, u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
        EXPECT_EQ(NodesOf(loaded.World()).size(), 3u) << "two nodes and the group";
        held = Describe(loaded.World());
        ASSERT_TRUE(loaded.SaveWorld(Wide(OutputPath("rewritten.vyx")).c_str(), false, u"DefaultScene"));
    }
    PersistentObjectManager again(device.Get());
    ASSERT_TRUE(again.LoadWorld(Wide(OutputPath("rewritten.vyx")).c_str(), false, u"DefaultScene"));
    EXPECT_EQ(Describe(again.World()), held);
}

TEST_F(PersistenceFixture, ASaveReplacesAFileAtThePathAndAFailedSaveKeepsIt)
{
    const std::string narrow = OutputPath("replace.vyx");
    const std::u16string path = Wide(narrow);
    std::ofstream(narrow, std::ios::binary) << "an older file";
    {
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), false, u"DefaultScene"));
    }
    PersistentObjectManager check(device.Get());
    ASSERT_TRUE(check.LoadWorld(path.c_str(), false, u"DefaultScene"));
    const auto goodSize = std::filesystem::file_size(narrow);

    // A node whose entity has no serializer cannot be saved whole: the save
    // fails, with a message, and the package at the path stays as it was.
    for (bool archive : {false, true})
    {
        const std::string target = archive ? OutputPath("replace.zip") : narrow;
        if (archive)
        {
            PersistentObjectManager manager(device.Get());
            BuildScene(manager.World());
            ASSERT_TRUE(manager.SaveWorld(Wide(target).c_str(), true, u"DefaultScene"));
        }
        const auto size = std::filesystem::file_size(target);
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        GeometryNode* odd = Geometry(mesh, nullptr, 0.0f);
        AutoPtr<Objects::SharedMatrix> entity(new Objects::SharedMatrix());
        odd->Entity(entity.Get());
        manager.World()->Add(odd);
        ErrorCapture errors;
        EXPECT_FALSE(manager.SaveWorld(Wide(target).c_str(), archive, u"DefaultScene"));
        EXPECT_TRUE(errors.Mentions(u"No serializer"));
        EXPECT_EQ(std::filesystem::file_size(target), size);
        PersistentObjectManager reload(device.Get());
        EXPECT_TRUE(reload.LoadWorld(Wide(target).c_str(), archive, u"DefaultScene"));
    }
    EXPECT_EQ(std::filesystem::file_size(narrow), goodSize);
}

TEST_F(PersistenceFixture, NullPathsAndMissingFilesAnswerFalse)
{
    PersistentObjectManager manager(device.Get());
    EXPECT_FALSE(manager.SaveWorld(static_cast<const wchar*>(nullptr), false, u"DefaultScene"));
    EXPECT_FALSE(manager.LoadWorld(static_cast<const wchar*>(nullptr), true, u"DefaultScene"));
    ErrorCapture errors;
    EXPECT_FALSE(manager.LoadWorld(u"/nonexistent/scene.vyx", false, u"DefaultScene"));
    EXPECT_FALSE(manager.LoadWorld(u"/nonexistent/scene.zip", true, u"DefaultScene"));
    EXPECT_FALSE(errors.messages.empty());
}

} // namespace SerializationTests

namespace SerializationTests
{
// A load reads the package's mesh pages and leaves them as they are: the same
// package loads again, and saved after a load it still holds its meshes.
TEST_F(PersistenceFixture, APackageLoadsAgainAfterALoad)
{
    using Serialization::DataPackage;
    AutoPtr<DataPackage> package(new DataPackage(u"", Serialization::ePackageCreate));
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        saved = Describe(manager.World());
        ASSERT_TRUE(manager.SaveWorld(package.Get(), u"DefaultScene"));
    }
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        PersistentObjectManager loaded(device.Get());
        ErrorCapture errors;
        ASSERT_TRUE(loaded.LoadWorld(package.Get(), u"DefaultScene")) << errors.Text();
        EXPECT_EQ(Describe(loaded.World()), saved);
    }
}
} // namespace SerializationTests
