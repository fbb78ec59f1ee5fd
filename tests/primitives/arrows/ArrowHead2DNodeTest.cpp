/*
 * Checks how an arrow head node turns its model into cached render items, one for the fill and one
 * for the outline, and when it has to make them again. The tests change one input at a time
 * (effect, model or vertex format), look at the realization flags, then visit the node through a
 * CurveRig and compare the cached items. A new effect keeps the items, while a new model or a
 * different format replaces them. Nodes lacking a model, format or effect are covered as well, and
 * the shared checks run for float and double.
 */
#include <vector>

#include "core/nodes/ItemFlags.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "primitives/arrows/ArrowHead2DNode.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
using Objects::AutoPtr;

// The x-y positions of a mesh's vertices in index order.
std::vector<vec2<float>> Corners(Devices::SimpleMesh* mesh)
{
    std::vector<vec2<float>> out;
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    Devices::AIndexBuffer* ib = mesh->IndexBuffer();
    const auto* data = reinterpret_cast<const float*>(vb->StreamData(0));
    // The stride is used below to index a float pointer, so it counts floats, not bytes.
    const int stride = vb->Stride(0);
    for (int i = 0; i < ib->ElementCount(); ++i)
    {
        // Indices are 16 or 32 bits wide depending on the buffer; reading with the wrong width
        // would merge or split neighbouring indices.
        const uint32_t v = ib->ElementSize() == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(ib->Data())[i])
                                                  : reinterpret_cast<const uint32_t*>(ib->Data())[i];
        out.push_back({data[v * stride], data[v * stride + 1]});
    }
    return out;
}

// Builds a head with its tip at (x, y), pointing along +y, 4 long and 2 wide. The expected boxes
// and areas below follow from these sizes.
template <class T> Objects::ArrowHead2D<T>* NewArrow(T x, T y, bool filled)
{
    return new Objects::ArrowHead2D<T>({x, y, T(0)}, {T(0), T(1)}, T(4), T(2), filled);
}

template <class T> void ArrowPartsBecomeItemsWithTheEffect()
{
    CurveRig rig;
    AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    AutoPtr<ArrowHead2DNode<T>> node(
        new ArrowHead2DNode<T>(NewArrow<T>(10, 20, true), effect.Get(), nullptr));
    // The visit uses level 3 while the items are looked up at level 15, which shows that the node
    // ignores the level of the traversal.
    rig.Visit(node.Get(), 3);
    std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
    ASSERT_EQ(items.size(), 2u) << "fill and outline, at level 15 whatever the traversal's level";
    EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized));
    Devices::SimpleMesh* fill = MeshOf(items[0]);
    Devices::SimpleMesh* outline = MeshOf(items[1]);
    // Only the low 12 bits are compared, so other bits set in the primitive type do not matter
    // here.
    EXPECT_EQ(fill->PrimitiveType() & 0xFFF, Objects::EPRIMITIVE_TRIANGLELIST);
    EXPECT_EQ(outline->PrimitiveType() & 0xFFF, Objects::EPRIMITIVE_LINELIST);
    // A line list stores two indices per segment: three sides make 6.
    EXPECT_EQ(outline->IndexBuffer()->ElementCount(), 6);
    // The triangle: tip at the start point (the local origin), pointing up,
    // counter-clockwise.
    std::vector<vec2<float>> t = Corners(fill);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].x, 0.0f);
    EXPECT_EQ(t[0].y, 0.0f);
    // The cross product of two sides is twice the signed area: 2 * (4 * 2 / 2) = 8. A clockwise
    // triangle would give -8, so this checks the winding too.
    const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    EXPECT_FLOAT_EQ(area, 8.0f) << "twice the area of a 4 long, 2 wide head, positive";
    for (Devices::IRenderItem* item : items)
    {
        EXPECT_EQ(item->EffectInst(), effect.Get());
        EXPECT_EQ(item->WorldMatrix(), node->WorldMatrix());
    }
    EXPECT_EQ(node->WorldMatrix()->Matrix().M41(), 10.0f) << "the start point places the items";
    Objects::SBox3 box = node->WorldBox();
    // The tip is at (10, 20) and the base lies 4 below it, reaching 1 to each side: x runs from 9
    // to 11 and y from 16 to 20.
    EXPECT_EQ(box.mMin.x, 9.0);
    EXPECT_EQ(box.mMax.x, 11.0);
    EXPECT_EQ(box.mMin.y, 16.0);
    EXPECT_EQ(box.mMax.y, 20.0);

    // A new effect reaches the same items without a rebuild.
    AutoPtr<Devices::EffectInstance> other(new Devices::EffectInstance(nullptr));
    node->EffectInst(effect.Get());
    EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized)) << "the same effect again changes nothing";
    // Setting a different effect clears only EffectRealized. The geometry stays valid, and the
    // next visit passes the effect on to the existing items.
    node->EffectInst(other.Get());
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
    rig.Visit(node.Get());
    // Comparing the pointers proves that these are the same items and not equal-looking new ones.
    EXPECT_EQ(CachedItems(node.Get(), 15), items);
    for (Devices::IRenderItem* item : items)
        EXPECT_EQ(item->EffectInst(), other.Get());

    // A new model moves the matrix by the change of start point and builds
    // new items.
    node->Model(NewArrow<T>(13, 24, false));
    // The flags drop and the matrix moves as soon as the model is set, before any visit; only the
    // items wait for the next visit.
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid));
    EXPECT_EQ(node->WorldMatrix()->Matrix().M41(), 13.0f);
    EXPECT_EQ(node->WorldMatrix()->Matrix().M42(), 24.0f);
    rig.Visit(node.Get());
    std::vector<Devices::IRenderItem*> rebuilt = CachedItems(node.Get(), 15);
    ASSERT_EQ(rebuilt.size(), 1u) << "an unfilled head is its outline only";
    // The box was marked invalid above, so this has to come from the new model, whose tip is at y
    // = 24.
    EXPECT_EQ(node->WorldBox().mMax.y, 24.0);
}

TEST(ArrowHead2DNode, OneItemPerPartAtLevelFifteenAndANewEffectReachesThemWithoutARebuild)
{
    ArrowPartsBecomeItemsWithTheEffect<float>();
    ArrowPartsBecomeItemsWithTheEffect<double>();
}

TEST(ArrowHead2DNode, TheVertexFormatKeepsItsTwoLowestBitsAndAChangedFormatRebuilds)
{
    CurveRig rig;
    AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Devices::AVertexFormat* seven = Devices::FormatCache::Acquire(7);
    AutoPtr<ArrowHead2DNode<float>> node(
        new ArrowHead2DNode<float>(NewArrow<float>(0, 0, true), effect.Get(), seven));
    rig.Visit(node.Get());
    std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
    ASSERT_EQ(items.size(), 2u);
    // Format 7 is binary 111; keeping the two lowest bits gives 3.
    EXPECT_EQ(MeshOf(items[0])->VertexBuffer()->VertexFormat()->FormatBits(false), 3u);
    // The node must compare with the format it was given (7), not with the reduced one in the
    // vertex buffer (3); otherwise setting the same format would force a rebuild.
    node->VertexFormat(seven);
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized)) << "the same format again changes nothing";
    node->VertexFormat(Devices::FormatCache::Acquire(1));
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    rig.Visit(node.Get());
    std::vector<Devices::IRenderItem*> rebuilt = CachedItems(node.Get(), 15);
    ASSERT_EQ(rebuilt.size(), 2u) << "the old items are dropped, new ones made with the new format";
    // Format 1 lies within the two kept bits and so arrives unchanged.
    EXPECT_EQ(MeshOf(rebuilt[0])->VertexBuffer()->VertexFormat()->FormatBits(false), 1u);
}

template <class T> void NodesWithoutModelOrFormat()
{
    CurveRig rig;
    // No model: an empty box, nothing realized, the flags kept.
    AutoPtr<ArrowHead2DNode<T>> empty(new ArrowHead2DNode<T>());
    EXPECT_TRUE(empty->WorldBox().IsEmpty());
    rig.Visit(empty.Get());
    EXPECT_TRUE(CachedItems(empty.Get(), 15).empty());
    // The visit must not mark a node without a model as realized, since nothing was built.
    EXPECT_FALSE(empty->Test(ItemFlag::GeometryRealized));
    EXPECT_TRUE(empty->WorldBox().IsEmpty());

    // Neither format nor effect: the node takes a "Stock_Solid" instance.
    AutoPtr<ArrowHead2DNode<T>> bare(new ArrowHead2DNode<T>(NewArrow<T>(1, 1, true), nullptr, nullptr));
    rig.Visit(bare.Get());
    std::vector<Devices::IRenderItem*> items = CachedItems(bare.Get(), 15);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_NE(bare->EffectInst(), nullptr);
    // The instance the node took for itself is also the one its items draw with.
    EXPECT_EQ(items[0]->EffectInst(), bare->EffectInst());

    // Never selected by the software tests.
    Devices::IIntersectionList hits;
    Devices::SelectionContext sc;
    // The software test reports that it did not handle the node, which is a different answer from
    // a miss.
    EXPECT_EQ(bare->SelectTest(*rig.dc, sc, *rig.state, &hits), Devices::eSelectionNotHandled);
}

TEST(ArrowHead2DNode, ANodeWithoutModelHasAnEmptyBoxAndOneWithoutFormatOrEffectDrawsStockSolid)
{
    NodesWithoutModelOrFormat<float>();
    NodesWithoutModelOrFormat<double>();
}
} // namespace
} // namespace CurveTests
