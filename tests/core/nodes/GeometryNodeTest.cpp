/*
 * Checks how a GeometryNode keeps its render item, its world box and its traversal state in step.
 * Setting an item or a mesh updates the realized flags and the attribute cache; setting a matrix
 * decides whether the cached box still holds; RealizeWorldBox then hands box, matrix and LOD
 * radius to the traversal state. The realize hook and the report sink are shared beyond a single
 * node, so the tests that replace them also restore them.
 */
#include "tests/core/nodes/GeometryTestSupport.h"

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GeometryNodeDouble.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace Fixtures;

namespace
{
Objects::SharedMatrix* Translation(float x, float y, float z)
{
    return new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, z}));
}
} // namespace

TEST(GeometryNode, ANewNodeCarriesAnItemAsBaseData)
{
    Ref<GeometryNode> node;
    ASSERT_NE(node->RenderItem(), nullptr);
    EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid | ItemFlag::GeometryRealized | ItemFlag::EffectRealized));
    CacheContainer c;
    ASSERT_TRUE(node->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(),
                                                      AttributeLODList::UnstylizedID(), 15, 1));
    // The item is registered in the attribute cache as well as in the node, and both have to name
    // the same object.
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c[0], static_cast<Objects::ARefCounted*>(node->RenderItem()));
    EXPECT_NE(node->GetInterface(GeometryNode::InterfaceID()), nullptr);
    Ref<GeometryNodeDouble> d;
    // The derived class also answers to the ID of its base. The answer is an untyped pointer to
    // the ARenderNode part, so the expected value is cast to that base first; a void pointer taken
    // straight from the derived class could hold another address.
    EXPECT_EQ(d->GetInterface(GeometryNode::InterfaceID()), static_cast<void*>(static_cast<ARenderNode*>(d)));
}

TEST(GeometryNode, ItemsAreReplacedButNeverDropped)
{
    Ref<GeometryNode> node;
    Devices::IRenderItem* first = node->RenderItem();
    // Null is refused with false and the old item stays, so a node has an item at any time.
    EXPECT_FALSE(node->RenderItem(nullptr));
    EXPECT_EQ(node->RenderItem(), first);

    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1})));
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, mesh.Get()));
    EXPECT_TRUE(node->RenderItem(item.Get()));
    // The flags follow what the new item brings: it has a mesh, so the geometry counts as
    // realized, but the effect does not.
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
    EXPECT_EQ(node->VertexCountOfLOD(15), 7);
    CacheContainer c;
    node->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                                          15, 1);
    // Still one entry: the new item took the place of the first in the cache and was not added
    // beside it.
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c[0], static_cast<Objects::ARefCounted*>(item.Get()));
}

TEST(GeometryNode, WorldBoxIsTheMeshBoxPlacedByTheMatrixAndCached)
{
    Ref<GeometryNode> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 2, 3})));
    node->RenderGeometry(mesh.Get());
    node->WorldMatrix(Translation(10, 0, 0), true);
    EXPECT_EQ(node->WorldBox(), Box(10, 0, 0, 11, 2, 3));
    EXPECT_TRUE(node->Test(ItemFlag::WorldBoxValid));
    // The node is not told when its mesh changes its box. The cached box holds until something
    // clears WorldBoxValid.
    mesh->ModelBox(Objects::Box3({0, 0, 0}, {5, 5, 5}));
    EXPECT_EQ(node->WorldBox(), Box(10, 0, 0, 11, 2, 3)); // cached
    // Handing the current matrix again on a node without locale keeps the cache.
    node->WorldMatrix(node->WorldMatrix(), true);
    EXPECT_TRUE(node->Test(ItemFlag::WorldBoxValid));
    // Setting the same mesh again does not clear the flag either, so this is no way to force a new
    // box.
    node->RenderGeometry(mesh.Get());
    EXPECT_TRUE(node->Test(ItemFlag::WorldBoxValid));
}

// A world matrix that is not finite gives a box no view meets: where the
// box is made, once for as long as matrix and box hold, a warning names the
// node, which would otherwise drop out of frames and picks unseen.
TEST(GeometryNode, AWorldMatrixThatIsNotFiniteIsReportedOnceWhereTheBoxIsMade)
{
    // Collects the first text of each warning while it lives. The sink is a plain function
    // pointer, so the object travels along as the untyped second argument.
    struct Warnings
    {
        Warnings() { previous = Devices::Sys::SetReportSink(&Sink, this); }
        ~Warnings() { Devices::Sys::SetReportSink(previous, nullptr); }
        static void Sink(const Objects::ErrorReport& r, void* self)
        {
            if (r.isWarning)
                static_cast<Warnings*>(self)->contexts.push_back(OS::Utf16ToUtf8(r.texts[0]));
        }
        std::vector<std::string> contexts;
        // This initializer runs before the constructor's body, so it does not overwrite the sink
        // saved there.
        Devices::Sys::ReportSink previous = nullptr;
    };
    Objects::ADevMatrix broken = Objects::ADevMatrix::Translation({1, 2, 3});
    // Row 3, column 1 is the y part of the translation; a single NaN is enough to make the matrix
    // not finite.
    broken(3, 1) = std::nanf("");
    Ref<GeometryNode> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1})));
    node->RenderGeometry(mesh.Get());
    Ref<GroupNode> group;
    // Declared after the nodes, so it is destroyed first and the old sink is back before they are
    // released.
    Warnings warnings;
    node->WorldMatrix(new Objects::SharedMatrix(broken), true);
    group->WorldMatrix(new Objects::SharedMatrix(broken), true);
    // Only the first pass makes the boxes. The two later ones find them cached and must not warn
    // again.
    for (int pass = 0; pass < 3; ++pass)
    {
        node->WorldBox();
        group->WorldBox();
    }
    char named[2][64];
    // The warning gives the class name and the address of the ARenderNode part, so the expected
    // text is built from the same cast.
    std::snprintf(named[0], sizeof named[0], "GeometryNode %p",
                  static_cast<void*>(static_cast<ARenderNode*>(node)));
    std::snprintf(named[1], sizeof named[1], "GroupNode %p",
                  static_cast<void*>(static_cast<ARenderNode*>(group)));
    EXPECT_EQ(warnings.contexts, (std::vector<std::string>{named[0], named[1]}));
    // A finite matrix says nothing; a new one that is not finite is named again.
    node->WorldMatrix(Translation(1, 2, 3), true);
    node->WorldBox();
    EXPECT_EQ(warnings.contexts.size(), 2u);
    node->WorldMatrix(new Objects::SharedMatrix(broken), true);
    node->WorldBox();
    // Two from the first round and one for the new matrix; the group was not asked again.
    EXPECT_EQ(warnings.contexts.size(), 3u);
}

TEST(GeometryNode, RealizeWorldBoxComposesWithTheParentMatrix)
{
    Ref<GeometryNode> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1})));
    node->RenderGeometry(mesh.Get());
    node->WorldMatrix(Translation(1, 0, 0), true);

    Traversal t;
    t.state->WorldMatrix(Translation(0, 100, 0));
    EXPECT_EQ(node->RealizeWorldBox(t.dc, *t.state), 0);
    // The node's shift of 1 in x and the parent's 100 in y add up, so the unit cube lands at (1,
    // 100, 0) to (2, 101, 1).
    EXPECT_EQ(t.state->CurrentBox(), Box(1, 100, 0, 2, 101, 1));
    ASSERT_NE(t.state->WorldMatrix(), nullptr);
    EXPECT_EQ(t.state->WorldMatrix()->M41(), 1.0f);
    EXPECT_EQ(t.state->WorldMatrix()->M42(), 100.0f);
    // The radius is half the diagonal of the box: a unit cube has the diagonal sqrt(3), so about
    // 0.866.
    EXPECT_NEAR(t.state->CurrentLODRadius(), std::sqrt(3.0) / 2, 1e-6);

    // Without a parent the node's own matrix is taken as it is.
    Traversal root;
    EXPECT_EQ(node->RealizeWorldBox(root.dc, *root.state), 0);
    // With nothing to multiply no new matrix is made; the state gets the node's own object.
    EXPECT_EQ(root.state->WorldMatrix(), node->WorldMatrix());
}

namespace
{
// A geometry node class that keeps its own box and LOD box.
class OwnBoxNode : public GeometryNode
{
public:
    Objects::SBox3 WorldBox() override { return Box(0, 0, 0, 4, 4, 4); }
    // Hands out a pointer to a member, which is good for as long as the node lives.
    const Objects::SBox3* LODBox() override { return &mLOD; }

private:
    Objects::SBox3 mLOD = Box(0, 0, 0, 2, 0, 0);
};
} // namespace

TEST(GeometryNode, RealizeWorldBoxWithoutMatrixTakesTheKeptBoxOrTheClassOwn)
{
    // A plain node hands over its kept box and radius, and its own (null)
    // matrix; a class of its own keeps its box and LOD box.
    Ref<GeometryNode> plain;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1})));
    plain->RenderGeometry(mesh.Get());
    Traversal t;
    EXPECT_EQ(plain->RealizeWorldBox(t.dc, *t.state), 0);
    EXPECT_EQ(t.state->CurrentBox(), Box(0, 0, 0, 1, 1, 1));
    EXPECT_NEAR(t.state->CurrentLODRadius(), std::sqrt(3.0) / 2, 1e-6);
    EXPECT_EQ(t.state->WorldMatrix(), nullptr);

    Ref<OwnBoxNode> own;
    Traversal u;
    EXPECT_EQ(own->RealizeWorldBox(u.dc, *u.state), 0);
    EXPECT_EQ(u.state->CurrentBox(), Box(0, 0, 0, 4, 4, 4));
    // The radius comes from the LOD box, whose diagonal is 2, and not from the world box, which
    // would give 2 * sqrt(3), about 3.46.
    EXPECT_NEAR(u.state->CurrentLODRadius(), 1.0, 1e-6);

    // An empty box answers 1 and leaves the state's box alone.
    Ref<GeometryNode> empty;
    // This node has no geometry, which makes its box empty. The state gets a box beforehand so
    // that an overwrite would show.
    Traversal v;
    v.state->CurrentBox(Box(7, 7, 7, 8, 8, 8));
    EXPECT_EQ(empty->RealizeWorldBox(v.dc, *v.state), 1);
    EXPECT_EQ(v.state->CurrentBox(), Box(7, 7, 7, 8, 8, 8));
}

TEST(GeometryNode, RealizeNodeCallsTheHookOnlyForIncompleteItems)
{
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer. It is reset by hand because it keeps its value if the test runs again in the same
    // process.
    static int calls;
    calls = 0;
    GeometryNode::RealizeMethodCB(
        [](Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**, GeometryNode*) { ++calls; });
    Ref<GeometryNode> node;
    node->SetFlags(ItemFlag::IgnoreDCClipping, true);
    Traversal t;
    node->RealizeNode(t.dc, *t.state, nullptr);
    EXPECT_EQ(calls, 1);
    // RealizeNode passes the node's clipping flag on to its item.
    EXPECT_TRUE(node->RenderItem()->IgnoreDCClippingPlanes());
    // Once the node is marked as fully realized the hook is skipped and the count stays at 1.
    node->SetFlags(ItemFlag::FullyRealized, true);
    node->RealizeNode(t.dc, *t.state, nullptr);
    EXPECT_EQ(calls, 1);
    // The hook belongs to the class, not to this node. Null brings back the default,
    // RealizeNodeImp, so later tests do not run into the lambda.
    GeometryNode::RealizeMethodCB(nullptr);
    EXPECT_EQ(GeometryNode::RealizeMethodCB(), &GeometryNode::RealizeNodeImp);
}
