/*
 * Checks which visited nodes count as carriers of intersection edges, what is recorded for them,
 * and when a recording counts as dirty. Visit prepares a traversal state with a node, a path, a
 * box and render items, and the tests pass that state to GetGeometryNode and AddGeometry. The last
 * test stores results and records the same visit again to see the dirty flag drop.
 */
#include <gtest/gtest.h>

#include "MeshFixtures.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "hiddenline/intersection/OccurrencePair.h"
#include "platform/devices/drawing/RenderItem.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;

namespace
{
// A geometry node with a realized-data cache, visited by one state that
// carries its items and its occurrence path.
struct Visit
{
    // Must stay declared before path, whose initializer uses it: members are initialized in order
    // of declaration.
    Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    Objects::AutoPtr<Occurrence> path = Objects::MakeShared<Occurrence>(nullptr, node.Get());

    explicit Visit(std::vector<Objects::AutoPtr<Devices::IRenderGeom>> meshes, bool cache = true)
    {
        node->Attributes(cache ? AttributeCache::New() : nullptr);
        state->SpatialNode(node.Get(), node.Get());
        state->Path(path.Get());
        state->CurrentBox(Objects::SBox3({-1, -1, -1}, {1, 1, 1}));
        for (auto& mesh : meshes)
        {
            Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(nullptr, mesh.Get());
            state->AddItem(item.Get());
        }
    }
    // The state is held by a raw pointer, so it has to be released here by hand, after its items
    // are cleared.
    ~Visit()
    {
        state->RenderItems().Clear();
        state->Delete();
        node->Attributes(nullptr);
    }
};

Objects::AutoPtr<Devices::IRenderGeom> Lines()
{
    return MakeMesh({0, 0, 0, 1, 0, 0}, {}, Objects::EPRIMITIVE_LINELIST);
}
} // namespace

TEST(OccurrenceGeometry, OnlyNodesWithTriangleMeshesAndACacheCarryEdges)
{
    {
        // One triangle mesh among the items is enough; the line list beside it does no harm.
        Visit v({Lines(), MakeCube(0, 0, 0, 1)});
        EXPECT_EQ(OccurrenceNode::GetGeometryNode(*v.state), v.node.Get());
        // Nothing but the flag changes between the two checks, so it alone turns the node away.
        v.node->SetFlags(ItemFlag::NoIntersectionEdges, true);
        EXPECT_EQ(OccurrenceNode::GetGeometryNode(*v.state), nullptr);
    }
    {
        Visit v({Lines()});
        EXPECT_EQ(OccurrenceNode::GetGeometryNode(*v.state), nullptr);
        OccurrenceNode tree;
        OccurrenceNode::AddGeometry(&tree, *v.state);
        EXPECT_EQ(tree.mData.load(), nullptr); // line lists give no data
    }
    {
        Visit v({MakeCube(0, 0, 0, 1)}, false);
        EXPECT_EQ(OccurrenceNode::GetGeometryNode(*v.state), nullptr);
    }
}

TEST(OccurrenceGeometry, RecordedOccurrenceIsDirtyUntilItsResultsAreStored)
{
    // The two cubes give 2 meshes and 8 + 8 = 16 vertices; the two vertices of the line list are
    // left out.
    Visit v({MakeCube(0, 0, 0, 1), Lines(), MakeCube(3, 0, 0, 1)});
    OccurrenceNode first;
    OccurrenceNode::AddGeometry(&first, *v.state);
    OccurrenceNode::OccurrenceData* data = first.mData.load();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mMeshes.size(), 2u);
    EXPECT_EQ(data->mVertexTotal, 16u);
    EXPECT_EQ(data->mLOD, 15);
    EXPECT_EQ(data->mOccurrence.Get(), v.path.Get());
    EXPECT_TRUE(first.mDirty);
    // The box is the one set on the state, not one measured from the meshes: the second cube
    // reaches x = 4.
    EXPECT_DOUBLE_EQ(first.mBox.mMax.x, 1.0);

    // A self pair with a null result is enough to count as stored.
    ListOfOccurrencePairs pairs{{&first, &first, nullptr}};
    IEAttribute::StoreResults(pairs);
    // A fresh node filled from the same visit, so a clean flag here cannot be left over from the
    // first node.
    OccurrenceNode second;
    OccurrenceNode::AddGeometry(&second, *v.state);
    ASSERT_NE(second.mData.load(), nullptr);
    EXPECT_FALSE(second.mDirty);
    OccurrenceNode::DestroyTree(&first);
    OccurrenceNode::DestroyTree(&second);
}
