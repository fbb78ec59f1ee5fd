#include "tests/core/SceneFixtures.h"

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/meshes/SimpleMesh.h"

#include <gtest/gtest.h>

using namespace Fixtures;

namespace
{
// A mesh whose model box is all the node needs.
class BoxMesh : public Devices::IRenderGeom
{
public:
    explicit BoxMesh(const Objects::Box3& box) : mBox(box) {}
    const Objects::Box3& ModelBox() const override { return mBox; }
    void ModelBox(const Objects::Box3& box) override { mBox = box; }
    int VertexCount() const override { return 7; }
    Devices::AVertexFormat* VertexFormat() const override { return nullptr; }
    int PrimitiveType() const override { return 4; }
    int PrimitiveCount() const override { return 0; }
    void Draw(Devices::ADrawContext&, int) override {}

private:
    Objects::Box3 mBox;
};

Objects::SharedMatrix* Translation(float x, float y, float z)
{
    return new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, z}));
}

struct Traversal
{
    Devices::ADrawContext dc;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    ~Traversal() { state->Delete(); }
};
} // namespace

TEST(GeometryNode, ANewNodeCarriesAnItemAsBaseData)
{
    Ref<GeometryNode> node;
    ASSERT_NE(node->RenderItem(), nullptr);
    EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid | ItemFlag::GeometryRealized | ItemFlag::EffectRealized));
    CacheContainer c;
    ASSERT_TRUE(node->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(),
                                                      AttributeLODList::UnstylizedID(), 15, 1));
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c[0], static_cast<Objects::ARefCounted*>(node->RenderItem()));
    EXPECT_NE(node->GetInterface(GeometryNode::InterfaceID()), nullptr);
    Ref<GeometryNodeDouble> d;
    EXPECT_EQ(d->GetInterface(GeometryNode::InterfaceID()), static_cast<void*>(static_cast<ARenderNode*>(d)));
}

TEST(GeometryNode, ItemsAreReplacedButNeverDropped)
{
    Ref<GeometryNode> node;
    Devices::IRenderItem* first = node->RenderItem();
    EXPECT_FALSE(node->RenderItem(nullptr));
    EXPECT_EQ(node->RenderItem(), first);

    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1})));
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, mesh.Get()));
    EXPECT_TRUE(node->RenderItem(item.Get()));
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
    EXPECT_EQ(node->VertexCountOfLOD(15), 7);
    CacheContainer c;
    node->Attributes()->GetCacheContainer(c, AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                                          15, 1);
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
    mesh->ModelBox(Objects::Box3({0, 0, 0}, {5, 5, 5}));
    EXPECT_EQ(node->WorldBox(), Box(10, 0, 0, 11, 2, 3)); // cached
    // Handing the current matrix again on a node without locale keeps the cache.
    node->WorldMatrix(node->WorldMatrix(), true);
    EXPECT_TRUE(node->Test(ItemFlag::WorldBoxValid));
    node->RenderGeometry(mesh.Get());
    EXPECT_TRUE(node->Test(ItemFlag::WorldBoxValid));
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
    EXPECT_EQ(t.state->CurrentBox(), Box(1, 100, 0, 2, 101, 1));
    ASSERT_NE(t.state->WorldMatrix(), nullptr);
    EXPECT_EQ(t.state->WorldMatrix()->M41(), 1.0f);
    EXPECT_EQ(t.state->WorldMatrix()->M42(), 100.0f);
    EXPECT_NEAR(t.state->CurrentLODRadius(), std::sqrt(3.0) / 2, 1e-6);

    // Without a parent the node's own matrix is taken as it is.
    Traversal root;
    EXPECT_EQ(node->RealizeWorldBox(root.dc, *root.state), 0);
    EXPECT_EQ(root.state->WorldMatrix(), node->WorldMatrix());
}

TEST(GeometryNode, DoublePrecisionPlacementFoldsTheOriginIntoTheMatrix)
{
    Ref<GeometryNodeDouble> node;
    // Geometry 1e7 units away, stored around its own origin.
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
    node->RenderGeometry(mesh.Get(), vec3<double>{1.0e7 + 0.25, 0.0, 0.0});
    mat4<double> placement = {};
    for (int i = 0; i < 4; ++i)
        placement.at(i, i) = 1.0;
    node->WorldMatrix(placement, nullptr);
    // The origin is folded into the float matrix's translation.
    ASSERT_NE(node->WorldMatrix(), nullptr);
    EXPECT_EQ(node->WorldMatrix()->M41(), static_cast<float>(1.0e7 + 0.25));
    EXPECT_EQ(node->Locale(), nullptr);
    Objects::ADevMatrix withoutOrigin = node->WorldMatrixWithoutOrigin();
    // Taking the origin out again is done in double: the float matrix lost the quarter.
    EXPECT_EQ(withoutOrigin.M41(), -0.25f);

    // An offset inside the valid box changes nothing.
    node->WorldBox();
    Objects::SharedMatrix* before = node->WorldMatrix();
    float beforeX = before->M41();
    node->GeometryOffset(vec3<double>{1.0e7 + 0.25, 0.0, 0.0});
    EXPECT_EQ(node->WorldMatrix(), before);
    // An offset outside re-bases the matrix by the difference.
    node->GeometryOffset(vec3<double>{1.0e7 + 10.25, 0.0, 0.0});
    EXPECT_EQ(node->GeometryOrigin().x, 1.0e7 + 10.25);
    EXPECT_EQ(node->WorldMatrix()->M41(), static_cast<float>(static_cast<double>(beforeX) + 10.0));
    // With the box invalid only the offset is stored.
    node->SetFlags(ItemFlag::WorldBoxValid, false);
    Objects::SharedMatrix* kept = node->WorldMatrix();
    node->GeometryOffset(vec3<double>{5.0, 0.0, 0.0});
    EXPECT_EQ(node->WorldMatrix(), kept);
    EXPECT_EQ(node->GeometryOrigin().x, 5.0);
}

TEST(GeometryNode, RealizeNodeCallsTheHookOnlyForIncompleteItems)
{
    static int calls;
    calls = 0;
    GeometryNode::RealizeMethodCB(
        [](Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**, GeometryNode*) { ++calls; });
    Ref<GeometryNode> node;
    node->SetFlags(ItemFlag::IgnoreDCClipping, true);
    Traversal t;
    node->RealizeNode(t.dc, *t.state, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(node->RenderItem()->IgnoreDCClippingPlanes());
    node->SetFlags(ItemFlag::FullyRealized, true);
    node->RealizeNode(t.dc, *t.state, nullptr);
    EXPECT_EQ(calls, 1);
    GeometryNode::RealizeMethodCB(nullptr);
    EXPECT_EQ(GeometryNode::RealizeMethodCB(), &GeometryNode::RealizeNodeImp);
}

TEST(GeometryNode, ALocaleStrategyKeepsFarBoxesExactInDouble)
{
    Objects::ALocaleStrategy strategy;
    Ref<GeometryNodeDouble> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
    const double far = 1.0e9 + 0.25;
    node->RenderGeometry(mesh.Get(), vec3<double>{far, 0.0, 0.0});
    mat4<double> placement = {};
    for (int i = 0; i < 4; ++i)
        placement.at(i, i) = 1.0;
    node->WorldMatrix(placement, &strategy);
    ASSERT_NE(node->Locale(), nullptr);
    // The float matrix only holds the short way from the locale's origin.
    EXPECT_LT(std::fabs(node->WorldMatrix()->M41()), 65536.0f);
    // The box in world space is exact, although no float could hold it.
    EXPECT_EQ(node->WorldBox(), Box(far - 0.5, -0.5, -0.5, far + 0.5, 0.5, 0.5));

    Traversal t;
    EXPECT_EQ(node->RealizeWorldBox(t.dc, *t.state), 0);
    EXPECT_EQ(t.state->CurrentBox(), Box(far - 0.5, -0.5, -0.5, far + 0.5, 0.5, 0.5));
    EXPECT_EQ(t.state->WorldLocale(), node->Locale());
    EXPECT_EQ(t.state->WorldMatrix(), node->WorldMatrix());
}
