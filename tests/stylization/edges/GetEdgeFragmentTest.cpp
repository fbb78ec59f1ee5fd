/*
 * Runs the get-edge fragment on small meshes and checks the line items it makes, along with the
 * data it leaves on the node. EdgeRig wires the fragment into a graph, Visit runs it, and the
 * results are read from three places: the traversal state for the items, the node's attachments
 * for topology and polyline connectivity, and the node's attribute cache when an output data type
 * is named. Several tests visit twice, to see what is reused and what is replaced.
 */
#include <gtest/gtest.h>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "stylization/edges/EdgeContainer.h"
#include "stylization/edges/GetEdgeFragment.h"
#include "stylization/edges/TempEdge.h"
#include "stylization/lines/LineConnectivity.h"
#include "tests/stylization/edges/EdgeTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Objects::Intern;

// A node of one mesh item run through a one-fragment get-edge graph.
struct EdgeRig : Testing::NodeRig
{
    // Plain pointer to the fragment in the rig's graph, for changing inputs and parameters between
    // visits.
    GetEdgeFragment* fragment = nullptr;

    // The base has already made the node and an empty graph, so Graph can attach the fragment here
    // and the rig is ready to visit.
    explicit EdgeRig(Objects::AutoPtr<Devices::SimpleMesh> mesh) : NodeRig(mesh)
    {
        fragment = new GetEdgeFragment();
        Graph(*fragment);
    }
    // Takes part in the next Visit; items already made are left as they are.
    void Set(GetEdgeFragment::EParameter p, bool value) { fragment->Parameter(p)->AsBool(value); }
    // Looked up on the node at each call, so it gives the present attachment; tests check for null
    // before relying on it.
    LineConnectivityContainer* Connectivities() const
    {
        return static_cast<LineConnectivityContainer*>(
            node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
    }
    EdgeContainer* Edges() const
    {
        return static_cast<EdgeContainer*>(node->GetAttachmentRefCountedData(EdgeContainer::InterfaceID()));
    }
};

TEST(GetEdgeFragmentTest, CubeBecomesOneLineItemOfItsTwelveEdges)
{
    EdgeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1) << "feature edges only: the contour edges are all feature edges";
    Devices::RenderItem* item = rig.Item(0);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->IgnoreParentTransform());
    EXPECT_TRUE(item->Unselectable());
    Devices::SimpleMesh* lines = rig.Lines(0);
    ASSERT_TRUE(lines);
    EXPECT_EQ(int(lines->PrimitiveType()), int(Objects::EPRIMITIVE_LINELIST));
    // Two vertices per segment of a line list: 12 * 2 = 24. The diagonals across the faces would
    // bring it to 36.
    EXPECT_EQ(lines->VertexCount(), 24);
    auto* solid = static_cast<Devices::SolidEffectInstance*>(
        item->EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->ColorSource(), Devices::eColorSourceInstance);
    EXPECT_FALSE(solid->OpacityOverrideable());

    LineConnectivityContainer* connectivities = rig.Connectivities();
    ASSERT_TRUE(connectivities);
    // Connectivity is looked up by the output item, so one container can serve several items of a
    // run.
    LineConnectivity* c = connectivities->GetConnectivity(item);
    ASSERT_TRUE(c);
    int segments = 0;
    for (int i = 0; i < c->PolylineCount(); ++i)
        segments += c->LineSegmentCount(i);
    EXPECT_EQ(segments, 12);
    EXPECT_EQ(c->PolylineCount(), 12) << "right-angle turns are past the 45-degree join: one polyline per edge";

    // A second visit reuses the topology.
    ASSERT_TRUE(rig.Edges());
    ASSERT_EQ(rig.Edges()->Count(), 1);
    // The address is kept to be compared after the second visit: an equal count alone would not
    // show that the topology was reused and not rebuilt.
    TempEdge* topology = rig.Edges()->At(0).edges;
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    EXPECT_EQ(rig.Edges()->Count(), 1);
    EXPECT_EQ(rig.Edges()->At(0).edges, topology);
    EXPECT_EQ(rig.Connectivities()->Count(), 1) << "the connectivities of the last run only";
}

TEST(GetEdgeFragmentTest, EveryItemOfARunKeepsItsConnectivity)
{
    EdgeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    // A second item with a mesh of its own, so the run has two topologies to hold and two outputs
    // to describe.
    rig.extra.push_back(new Devices::RenderItem(rig.effect.Get(), Devices::Testing::Mesh(Devices::Testing::Cube()).Get()));
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(rig.Connectivities()->GetConnectivity(rig.Item(i))) << i;
    EXPECT_EQ(rig.Edges()->Count(), 2);
}

TEST(GetEdgeFragmentTest, PlainLineListsAndPassThrough)
{
    EdgeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    // Leaves the fragment to emit bare line lists, which is why no connectivity is expected for
    // its item further down.
    rig.Set(GetEdgeFragment::eDoClipping, false);
    rig.Set(GetEdgeFragment::eGetFeatureEdges, false);
    // Indices 0 1 1 2 make two segments. The input is lines already, so there are no faces to take
    // edges from.
    auto line = Testing::LineMesh(Testing::Square(), {0, 1, 1, 2});
    Objects::AutoPtr<Devices::IRenderItem> lineItem(new Devices::RenderItem(rig.effect.Get(), line.Get()));
    rig.extra.push_back(lineItem);
    rig.Visit();
    // The contours (hanging edges come with them; the cube has none) and the
    // line item passed through.
    ASSERT_EQ(rig.Drawn(), 2);
    int lines = 0, passed = 0;
    for (int i = 0; i < 2; ++i)
    {
        // Compared by address, since the item must come through as the same object and not as a
        // copy. The order of the two outputs is left open.
        if (rig.state->RenderItems()[i] == lineItem.Get())
            ++passed;
        else if (rig.Lines(i))
        {
            ++lines;
            EXPECT_GT(rig.Lines(i)->VertexCount(), 0);
            EXPECT_FALSE(rig.Connectivities()->GetConnectivity(rig.Item(i))) << "no polylines: none published";
        }
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(passed, 1);
}

TEST(GetEdgeFragmentTest, ChangedBuffersAndStripsAreReadAnew)
{
    Devices::Testing::Shape strip;
    strip.xyz = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
    // As a strip these are triangles 0 1 2 and 1 2 3, which share edge 1-2. Five edges less the
    // shared one leave four, and so 8 vertices.
    strip.triangles = {0, 1, 2, 3};
    Objects::AutoPtr<Devices::SimpleMesh> mesh(new Devices::SimpleMesh(
        Objects::EPRIMITIVE_TRIANGLESTRIP, Devices::Testing::Vertices(strip).Get(), Devices::Testing::Indices(strip).Get()));
    EdgeRig rig(mesh);
    // Contours depend on the view; without them the vertex count follows from the mesh alone.
    rig.Set(GetEdgeFragment::eGetContours, false);
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    EXPECT_EQ(rig.Lines(0)->VertexCount(), 8) << "the strip's four outer edges, not its diagonal";

    // The same mesh with other vertices: the topology follows.
    Devices::Testing::Shape wide = strip;
    // Two more vertices extend the strip to a 2 by 1 rectangle of four triangles. Its outline has
    // two edges along the bottom, two along the top and one at either end: 6 * 2 = 12 vertices.
    wide.xyz.insert(wide.xyz.end(), {2, 0, 0, 2, 1, 0});
    wide.triangles = {0, 1, 2, 3, 4, 5};
    // The mesh object stays the same while its buffers change, so a topology remembered by mesh
    // alone would still give 8 vertices.
    mesh->VertexBuffer(Devices::Testing::Vertices(wide).Get());
    mesh->IndexBuffer(Devices::Testing::Indices(wide).Get());
    rig.Visit();
    ASSERT_EQ(rig.Drawn(), 1);
    EXPECT_EQ(rig.Lines(0)->VertexCount(), 12);
}
} // namespace
} // namespace Vyx::Graphics

namespace Vyx::Graphics
{
namespace
{
TEST(GetEdgeFragmentTest, AnOutputDataTypeSendsTheItemsToTheNodesCache)
{
    EdgeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    // Input 1 names the data type to store under; once it is set, the items go to the node's cache
    // and not to the traversal state.
    rig.fragment->Input(1)->AsString(u"EdgeLines");
    rig.Visit();
    EXPECT_EQ(rig.Drawn(), 0) << "the output stays empty";
    CacheContainer cached;
    ASSERT_TRUE(rig.node->Attributes()->GetCacheContainer(cached, Objects::Intern(u"EdgeLines"),
                                                          AttributeLODList::UnstylizedID(), 15, 1));
    EXPECT_EQ(cached.Count(), 1);
}
} // namespace
} // namespace Vyx::Graphics

namespace Vyx::Graphics
{
namespace
{
// Each regenerating visit replaces the items under "outputDataType": the
// entry does not grow from frame to frame.
TEST(GetEdgeFragmentTest, RepeatedVisitsReplaceTheItemsUnderTheOutputDataType)
{
    EdgeRig rig(Devices::Testing::Mesh(Devices::Testing::Cube()));
    rig.fragment->Input(1)->AsString(u"EdgeLines");
    for (int visit = 0; visit < 3; ++visit)
    {
        rig.Visit();
        // A new container per round, so the count comes from this lookup alone. If visits
        // appended, the rounds would read 1, 2 and 3.
        CacheContainer cached;
        ASSERT_TRUE(rig.node->Attributes()->GetCacheContainer(cached, Objects::Intern(u"EdgeLines"),
                                                              AttributeLODList::UnstylizedID(), 15, 1));
        EXPECT_EQ(cached.Count(), 1) << "visit " << visit;
    }
    // The node's own base data is never the target: with "BaseData" named,
    // the items go to the output and the node's mesh item stays.
    rig.fragment->Input(1)->AsString(u"BaseData");
    // The same rig goes on with its earlier cache entry in place; the item now has to show up in
    // the drawn output again.
    rig.Visit();
    EXPECT_EQ(rig.Drawn(), 1);
    CacheContainer base;
    ASSERT_TRUE(rig.node->Attributes()->GetCacheContainer(base, AttributeLODList::BaseDataID(),
                                                          AttributeLODList::UnstylizedID(), 15, 1));
    // Edge items are marked unselectable, as the cube test checks, so the flag tells them from the
    // node's own mesh item.
    for (int i = 0; i < base.Count(); ++i)
        EXPECT_FALSE(static_cast<Devices::IRenderItem*>(base[i]->GetInterface(Devices::IRenderItem::InterfaceID()))
                         ->Unselectable())
            << "no edge item in the node's own data";
}
} // namespace
} // namespace Vyx::Graphics
