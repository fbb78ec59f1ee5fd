/*
 * Runs meshes through the silhouette data fragment and, unless a test leaves it out, the filter
 * behind it, then checks which render items come out. A test sets up the eye, the extra items or
 * an attachment first, calls Visit, and only then reads the drawn count, the meshes or their
 * segments. Several tests change the eye or a filter option and visit the same rig again, so they
 * also cover fragments that already hold the result of an earlier run.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshDataContainer.h"
#include "stylization/edges/SilhouetteDataFragment.h"
#include "stylization/edges/SilhouetteFilterFragment.h"
#include "tests/stylization/edges/EdgeTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
// The exact-silhouette chain: data fragment, then filter.
struct SilhouetteRig : Testing::NodeRig
{
    SilhouetteDataFragment* data = nullptr;
    SilhouetteFilterFragment* filter = nullptr;

    // With chain false the graph ends at the data fragment, so a test sees the mesh that the
    // filter would receive. The filter pointer then stays null and must not be used.
    explicit SilhouetteRig(Objects::AutoPtr<Devices::SimpleMesh> mesh, bool chain = true) : NodeRig(mesh)
    {
        data = new SilhouetteDataFragment();
        if (chain)
        {
            filter = new SilhouetteFilterFragment();
            // Off by default here, so that line items in the input come through next to the
            // silhouette; one test turns it on to see them dropped.
            filter->SilhouetteOnly()->AsBool(false);
            Testing::Connect(*data, *filter);
            Graph(*filter);
        }
        else
            Graph(*data);
    }
    // Collects segments as start and end coordinates, so the order of the segments doesn't matter
    // and repeats collapse. Floats are compared exactly and the ends are not sorted: the same
    // segment with its ends swapped counts as a different one.
    std::set<std::array<float, 6>> Segments(int i) const
    {
        std::set<std::array<float, 6>> out;
        Devices::SimpleMesh* lines = Lines(i);
        // Reads stream 0 as packed positions, three floats per vertex: the pair at v = 2 takes
        // p[6] to p[11].
        const auto* p = reinterpret_cast<const float*>(lines->VertexBuffer()->StreamData(0));
        for (int v = 0; v + 1 < lines->VertexCount(); v += 2)
            out.insert({p[3 * v], p[3 * v + 1], p[3 * v + 2], p[3 * v + 3], p[3 * v + 4], p[3 * v + 5]});
        return out;
    }
};

TEST(SilhouetteFragmentsTest, ClosedMeshGivesOneLineItemThatFollowsTheEye)
{
    SilhouetteRig rig(Devices::Testing::Mesh(Devices::Testing::Sphere(24, 32)));
    rig.view.Look(vec3<float>(0, 0.5f, 5), false);
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    Devices::SimpleMesh* lines = rig.Lines(0);
    ASSERT_TRUE(lines);
    EXPECT_EQ(int(lines->PrimitiveType()), int(Objects::EPRIMITIVE_LINELIST));
    // Without indices, consecutive vertices form the pairs, which is what Segments relies on.
    EXPECT_EQ(lines->IndexBuffer(), nullptr);
    EXPECT_GT(lines->VertexCount(), 0);
    EXPECT_EQ(lines->VertexCount() % 2, 0);
    const auto parallel = rig.Segments(0);

    // In perspective the eye point, not the direction alone, decides: the
    // same direction from nearer shows a smaller rim.
    rig.view.Look(vec3<float>(0, 0.5f, 5));
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    const auto far = rig.Segments(0);
    // This is the previous eye point times 0.4. On a unit sphere the rim's radius falls from about
    // 0.98 at distance 5.02 to about 0.87 at distance 2.01.
    rig.view.Look(vec3<float>(0, 0.2f, 2));
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    EXPECT_NE(rig.Segments(0), far);
    EXPECT_NE(far, parallel);
}

TEST(SilhouetteFragmentsTest, LinesPassOrAreDroppedAndUnindexedMeshesEndTheRun)
{
    SilhouetteRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    auto line = Testing::LineMesh(Testing::Square(), {0, 1, 1, 2});
    Objects::AutoPtr<Devices::IRenderItem> lineItem(new Devices::RenderItem(rig.effect.Get(), line.Get()));
    rig.extra.push_back(lineItem);
    rig.Visit();
    // The cube's silhouette and the line item.
    ASSERT_EQ(rig.Drawn(), 2);
    rig.filter->SilhouetteOnly()->AsBool(true);
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    // The count alone could not tell which of the two items was dropped.
    EXPECT_NE(rig.state->RenderItems()[0], lineItem.Get());

    Devices::Testing::Shape soup = Devices::Testing::Cube();
    std::vector<float> flat;
    // Copies the position behind each index, so the cube's 36 indices give 36 vertices and no two
    // triangles share one.
    for (uint32_t i : soup.triangles)
        flat.insert(flat.end(), &soup.xyz[i * 3], &soup.xyz[i * 3] + 3);
    soup.xyz = flat;
    Objects::AutoPtr<Devices::SimpleMesh> unindexed(
        new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, Devices::Testing::Vertices(soup).Get()));
    SilhouetteRig none(unindexed);
    none.Visit();
    // Zero also means that the source triangles are not handed on in place of a silhouette.
    EXPECT_EQ(none.Drawn(), 0);
}

// Under "skipCreases" a mesh of flat faces gives no silhouette (the run
// ends), while a smooth one keeps its whole outline.
TEST(SilhouetteFragmentsTest, SkippingCreasesLeavesOnlyTheSmoothOutline)
{
    SilhouetteRig cube(Devices::Testing::Mesh(Devices::Testing::Cube()));
    // No component of this parallel view direction is zero, so no cube face is exactly edge-on.
    cube.view.Look(vec3<float>(0.3f, 0.5f, 5), false);
    cube.Visit();
    ASSERT_EQ(cube.Drawn(), 1);
    cube.filter->SkipCreases()->AsBool(true);
    cube.Visit();
    EXPECT_EQ(cube.Drawn(), 0);

    SilhouetteRig sphere(Devices::Testing::Mesh(Devices::Testing::Sphere(24, 32)));
    sphere.view.Look(vec3<float>(0, 0.5f, 5), false);
    sphere.Visit();
    ASSERT_EQ(sphere.Drawn(), 1);
    const auto whole = sphere.Segments(0);
    sphere.filter->SkipCreases()->AsBool(true);
    sphere.Visit();
    ASSERT_EQ(sphere.Drawn(), 1);
    EXPECT_EQ(sphere.Segments(0), whole);
}

TEST(SilhouetteFragmentsTest, DataFragmentCompletesOnlyMeshesThatLackNormals)
{
    auto bare = Devices::Testing::Mesh(Devices::Testing::Cube());
    SilhouetteRig rig(bare, false);
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    // Without the filter, Lines returns the triangle mesh that the data fragment put out.
    Devices::SimpleMesh* completed = rig.Lines(0);
    ASSERT_TRUE(completed);
    EXPECT_NE(completed, bare.Get());
    EXPECT_NE(completed->VertexBuffer(), bare->VertexBuffer());
    EXPECT_TRUE(completed->VertexBuffer()->VertexFormat()->Contains(Devices::eUsageNormal));
    // Sharing the index buffer works only if the added normals leave the number and order of the
    // vertices as they were.
    EXPECT_EQ(completed->IndexBuffer(), bare->IndexBuffer());

    std::vector<float> normals;
    const Devices::Testing::Shape s = Testing::NormalCube(normals);
    Objects::AutoPtr<Devices::SimpleMesh> full(new Devices::SimpleMesh(
        Objects::EPRIMITIVE_TRIANGLELIST, Testing::NormalVertices(s, normals).Get(), Devices::Testing::Indices(s).Get()));
    SilhouetteRig same(full, false);
    same.Visit();
    ASSERT_EQ(same.Drawn(), 1);
    // The node's own render item comes out, not merely an equal one.
    EXPECT_EQ(same.state->RenderItems()[0], same.node->RenderItem());
}

TEST(SilhouetteFragmentsTest, AnAttachedAnalysisIsReusedWhileItFitsTheMesh)
{
    // A unit sphere whose normals are its positions: the data fragment passes it on.
    const Devices::Testing::Shape sphere = Devices::Testing::Sphere(12, 16);
    Objects::AutoPtr<Devices::SimpleMesh> mesh(new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                                                       Testing::NormalVertices(sphere, sphere.xyz).Get(),
                                                                       Devices::Testing::Indices(sphere).Get()));
    SilhouetteRig rig(mesh);
    Objects::AutoPtr<Devices::MeshDataContainer> container(new Devices::MeshDataContainer);
    Objects::AutoPtr<Devices::MeshData> data(new Devices::MeshData);
    ASSERT_TRUE(data->Initialize(mesh->IndexBuffer(), mesh->VertexBuffer(), mesh->PrimitiveType()));
    ASSERT_TRUE(data->InitializeVertexBindings(0.0));
    // The analysis is filed under this mesh pointer, so a completed copy of the mesh would not
    // match it. That is why the mesh brings its own normals.
    container->Add(mesh.Get(), data.Get());
    rig.node->AddRefCountedAttachment(Devices::MeshDataContainer::InterfaceID(), container.Get());
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    EXPECT_NE(data->EdgeMatchChannel(), nullptr) << "built on the attached analysis";
    // Still one entry: the run added no second analysis beside the attached one.
    EXPECT_EQ(container->Count(), 1);
}
} // namespace
} // namespace Vyx::Graphics
