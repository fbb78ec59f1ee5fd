/*
 * Realizes point nodes and point arrays and inspects what they leave behind: cached render items,
 * vertex and index buffers, item matrices, bounding boxes and flags. A visit through the rig fills
 * a node's item cache, and the cached meshes are compared with worked-out numbers. Geometry is
 * stored relative to the node's origin and put in place by a matrix, which is why a moved point
 * keeps its items. Change packets are tested for how their bits select values, how packets merge,
 * and how making or applying one marks the node.
 */
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/nodes/ItemFlags.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "primitives/points/PointArrayNode.h"
#include "primitives/points/PointChangePacket.h"
#include "primitives/points/PointNode.h"
#include "primitives/points/PointStyle.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
using Objects::AutoPtr;

// The positions of a vertex buffer (stream 0, x, y, z first in each stride).
using Xyz = std::array<float, 3>;
std::vector<Xyz> PositionsOf(Devices::AVertexBuffer* vb)
{
    std::vector<Xyz> out;
    if (!vb)
        return out;
    const auto* data = reinterpret_cast<const float*>(vb->StreamData(0));
    const int stride = vb->Stride(0); // in floats
    // Vertex i starts at float i * stride, whatever else the vertex carries: with a stride of 8,
    // vertex 2 is read from floats 16, 17 and 18.
    for (int i = 0; i < vb->VertexCount(); ++i)
        out.push_back({data[i * stride], data[i * stride + 1], data[i * stride + 2]});
    return out;
}

// Widens 16-bit and 32-bit indices to one type, so that expectations need not know which size the
// buffer uses. A null buffer gives an empty list.
std::vector<uint32_t> IndicesOf(Devices::AIndexBuffer* ib)
{
    std::vector<uint32_t> out;
    if (!ib)
        return out;
    for (int i = 0; i < ib->ElementCount(); ++i)
        out.push_back(ib->ElementSize() == 2 ? uint32_t(reinterpret_cast<const uint16_t*>(ib->Data())[i])
                                             : reinterpret_cast<const uint32_t*>(ib->Data())[i]);
    return out;
}

template <class T> PointNode<T>* NewPoint(T x, T y, T z)
{
    return new PointNode<T>(new Objects::Point<T>(x, y, z));
}

template <class T> PointArrayNode<T>* NewFivePoints()
{
    // The first point becomes the array's origin, and it is not (0, 0, 0), so that local and world
    // positions differ and cannot be mistaken for each other.
    const vec3<T> points[5] = {{1, 2, 0}, {3, 2, 0}, {-1, 0, 1}, {0, 5, 0}, {2, -2, 0}};
    return new PointArrayNode<T>(new Objects::PointArray<T>(points, 5));
}

// Builds 128 unstyled nodes and lets eight threads realize them at once, 16 each. No node is
// shared between threads, so what they compete for is the named buffer in the device's cache:
// several may find it absent at the same moment, yet every node must end up with the same buffer.
template <class T> void UnstyledPointsShareOneUnitBufferBuiltOnce()
{
    CurveRig rig;
    constexpr int kThreads = 8, kPerThread = 16;
    std::vector<AutoPtr<PointNode<T>>> nodes;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        nodes.emplace_back(NewPoint<T>(T(i), T(-i), T(0)));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                AutoPtr<ADrawContext> dc(Objects::MakeShared<ADrawContext>(rig.device));
                TraversalState* ts = TraversalState::NewTraversalState(
                    static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
                // Waiting for the flag lets the threads start realizing together; without it the
                // first could finish building the buffer before the last was even created.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kPerThread; ++i)
                    nodes[size_t(t * kPerThread + i)]->RealizeNode(*dc, *ts, nullptr);
                ts->Delete();
            });
    go = true;
    for (auto& th : threads)
        th.join();

    Objects::ARefCounted* cached = rig.device->Caches().Buffers().Acquire(PointNode<T>::UnitBufferName());
    ASSERT_NE(cached, nullptr);
    auto* unit =
        static_cast<Devices::AVertexBuffer*>(cached->GetInterface(Devices::AVertexBuffer::InterfaceID()));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Name(), PointNode<T>::UnitBufferName());
    // One vertex at the origin is enough for every point, because the position is carried by a
    // matrix.
    EXPECT_EQ(PositionsOf(unit), (std::vector<Xyz>{{0, 0, 0}}));
    for (auto& node : nodes)
    {
        std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
        ASSERT_EQ(items.size(), 1u);
        Devices::SimpleMesh* mesh = MeshOf(items[0]);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->VertexBuffer(), unit) << "every unstyled point draws the one shared buffer";
        EXPECT_EQ(mesh->PrimitiveType() & 0xFFF, Objects::EPRIMITIVE_POINTLIST);
        EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized));
    }
}

TEST(PointNodeRealization, UnstyledPointsShareOneUnitBufferBuiltOnceUnderManyThreads)
{
    // A fatal assertion returns from the helper it stands in and no further, so the double run
    // still takes place when the float run fails.
    UnstyledPointsShareOneUnitBufferBuiltOnce<float>();
    UnstyledPointsShareOneUnitBufferBuiltOnce<double>();
}

// What a style draws: the primitive type, vertex and index counts of each
// item in order.
struct ItemShape
{
    int type, vertices, indices;
    bool operator==(const ItemShape&) const = default;
};

// Items without a mesh are left out, so the list can be shorter than the items given. A mesh
// without an index buffer counts 0 indices, which tells the dots from the circles.
std::vector<ItemShape> ShapesOf(const std::vector<Devices::IRenderItem*>& items)
{
    std::vector<ItemShape> shapes;
    for (Devices::IRenderItem* item : items)
    {
        Devices::SimpleMesh* mesh = MeshOf(item);
        if (!mesh)
            continue;
        shapes.push_back({int(mesh->PrimitiveType() & 0xFFF), mesh->VertexBuffer()->VertexCount(),
                          mesh->IndexBuffer() ? mesh->IndexBuffer()->ElementCount() : 0});
    }
    return shapes;
}

// Realizes one point and five points under different styles, compares the items with a table, then
// checks the circle geometry sample by sample. The style has to be attached before the visit,
// since setting a style does not clear the realized flag.
template <class T> void StylesDrawTheirMarkers()
{
    struct Case
    {
        int style;
        int points;
        std::vector<ItemShape> shapes;
    };
    // A circle has 32 samples and so 31 segments of two indices, 62 in all; five circles share one
    // mesh with 5 * 32 = 160 vertices and 5 * 62 = 310 indices. The dots follow as a second item
    // with one vertex per point. Styles 7 and -1 are neither dot nor circle and give no items.
    const std::vector<Case> cases = {
        {0, 1, {{1, 1, 0}}}, {1, 1, {{2, 32, 62}, {1, 1, 0}}},   {7, 1, {}},
        {0, 5, {{1, 5, 0}}}, {1, 5, {{2, 160, 310}, {1, 5, 0}}}, {-1, 5, {}},
    };
    for (const Case& c : cases)
    {
        CurveRig rig;
        AutoPtr<PointStyle> style(new PointStyle(PointStyle::EPOINTSTYLE(c.style)));
        AutoPtr<APrimitiveNode> node;
        if (c.points == 1)
        {
            auto* point = NewPoint<T>(T(100.5), T(-3), T(2));
            point->Style(style.Get());
            node = point;
        }
        else
        {
            auto* array = NewFivePoints<T>();
            array->Style(style.Get());
            node = array;
        }
        rig.Visit(node.Get());
        std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
        EXPECT_EQ(ShapesOf(items), c.shapes) << "style " << c.style << ", " << c.points << " points";
        // This holds for a style that draws nothing as well: the node counts as realized with an
        // empty cache.
        EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized)) << "style " << c.style;
        if (c.style == 1)
        {
            // The circles: k - 1 segments (b + j, b + j + 1) per circle of k
            // samples, radius 10 around each point's local position.
            Devices::SimpleMesh* lines = MeshOf(items[0]);
            std::vector<uint32_t> indices = IndicesOf(lines->IndexBuffer());
            std::vector<Xyz> ring = PositionsOf(lines->VertexBuffer());
            std::vector<Xyz> centres = PositionsOf(MeshOf(items[1])->VertexBuffer());
            ASSERT_EQ(indices.size(), size_t(c.points * 62));
            for (int circle = 0; circle < c.points; ++circle)
                for (int j = 0; j < 31; ++j)
                {
                    // Segment 5 of circle 2 starts at index 2 * 62 + 2 * 5 = 134 and must join
                    // samples 69 and 70, as circle 2 begins at sample 64.
                    EXPECT_EQ(indices[size_t(circle * 62 + 2 * j)], uint32_t(circle * 32 + j));
                    EXPECT_EQ(indices[size_t(circle * 62 + 2 * j + 1)], uint32_t(circle * 32 + j + 1));
                    const Xyz& s = ring[size_t(circle * 32 + j)];
                    const Xyz& m = centres[size_t(circle)];
                    EXPECT_NEAR(std::hypot(s[0] - m[0], s[1] - m[1]), 10.0f, 1e-4f);
                    EXPECT_EQ(s[2], m[2]) << "in the plane normal to +Z";
                }
        }
    }
}

TEST(PointNodeRealization, StyleZeroDrawsDotsStyleOneCirclesThenDotsOtherStylesNothing)
{
    StylesDrawTheirMarkers<float>();
    StylesDrawTheirMarkers<double>();
    AutoPtr<PointStyle> plain(new PointStyle());
    EXPECT_EQ(plain->Style(), PointStyle::eDot) << "a new style draws dots";
}

template <class T> void PointArrayDrawsItsPointsInOrderRelativeToTheOrigin()
{
    CurveRig rig;
    AutoPtr<PointArrayNode<T>> node(NewFivePoints<T>());
    ASSERT_EQ(node->GeometryOrigin().x, 1.0);
    rig.Visit(node.Get());
    std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
    ASSERT_EQ(items.size(), 1u);
    // Each point less the first one, (1, 2, 0): the third, (-1, 0, 1), becomes (-2, -2, 1).
    EXPECT_EQ(PositionsOf(MeshOf(items[0])->VertexBuffer()),
              (std::vector<Xyz>{{0, 0, 0}, {2, 0, 0}, {-2, -2, 1}, {-1, 3, 0}, {1, -4, 0}}));
    // Drawn where they belong: the item's matrix followed by the node's.
    rig.state->SpatialNode(node.Get());
    rig.state->WorldMatrix(node->WorldMatrix());
    // The state now holds the node and its world matrix, which the combined matrix is made from.
    // Its translation is the origin, so the local point (2, 0, 0) lands on (3, 2, 0) again.
    AutoPtr<Objects::SharedMatrix> placed(rig.state->GetItemMatrix(*items[0]));
    EXPECT_EQ(placed->Matrix().M41(), 1.0f);
    EXPECT_EQ(placed->Matrix().M42(), 2.0f);

    // The box of the points; the cleared box without points.
    Objects::SBox3 box = node->WorldBox();
    // The box is in world coordinates, not relative to the origin: the third point gives the
    // lowest x and the highest z, the fourth the highest y.
    EXPECT_EQ(box.mMin.x, -1.0);
    EXPECT_EQ(box.mMax.y, 5.0);
    EXPECT_EQ(box.mMax.z, 1.0);
    AutoPtr<PointArrayNode<T>> empty(new PointArrayNode<T>(new Objects::PointArray<T>()));
    EXPECT_TRUE(empty->WorldBox().IsEmpty());
    rig.Visit(empty.Get());
    EXPECT_TRUE(CachedItems(empty.Get(), 15).empty());
    EXPECT_TRUE(empty->Test(ItemFlag::GeometryRealized));
}

TEST(PointNodeRealization, MarkersAreBuiltOnTheDrawContextsDevice)
{
    // The rig's device is the first the system knows; the node is drawn on
    // another one.
    CurveRig rig;
    AutoPtr<Devices::RecordingDevice> second(Objects::MakeShared<Devices::RecordingDevice>());
    AutoPtr<ADrawContext> dc(Objects::MakeShared<ADrawContext>(second.Get()));
    const std::vector<Devices::AVirtualDevice*> devices = Devices::Sys::VirtualDevices();
    ASSERT_FALSE(devices.empty());
    // Without this the test would prove nothing: a node that built on the first known device
    // instead of the context's would pass as well.
    ASSERT_NE(devices.front(), second.Get());
    AutoPtr<PointStyle> style(new PointStyle(PointStyle::eCircle));
    AutoPtr<PointArrayNode<float>> node(NewFivePoints<float>());
    node->Style(style.Get());
    node->RealizeNode(*dc, *rig.state, nullptr);
    std::vector<Devices::IRenderItem*> items = CachedItems(node.Get(), 15);
    ASSERT_EQ(items.size(), 2u);
    for (Devices::IRenderItem* item : items)
        EXPECT_EQ(MeshOf(item)->VertexBuffer()->VirtualDevice(), second.Get());
}

TEST(PointNodeRealization, PointArrayDrawsItsPointsInArrayOrderRelativeToItsOrigin)
{
    PointArrayDrawsItsPointsInOrderRelativeToTheOrigin<float>();
    PointArrayDrawsItsPointsInOrderRelativeToTheOrigin<double>();
}

template <class T> void MovedPointKeepsItsItemsAndIsDrawnAtTheNewPlace()
{
    for (bool styled : {false, true})
    {
        CurveRig rig;
        AutoPtr<PointNode<T>> node(NewPoint<T>(T(5), T(6), T(7)));
        AutoPtr<PointStyle> style(new PointStyle(PointStyle::eCircle));
        if (styled)
            node->Style(style.Get());
        rig.Visit(node.Get());
        std::vector<Devices::IRenderItem*> before = CachedItems(node.Get(), 15);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(node->WorldBox().mMin.x, 5.0);

        // Moving clears the box flag but leaves the realized flag, as the stored vertices are
        // relative to the point. The next WorldBox call must then come up with the new box itself,
        // before any further visit.
        node->Position(vec3<float>{-20.0f, 30.0f, 1.0f});
        EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized)) << "moving keeps the realized items";
        EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid));
        Objects::SBox3 box = node->WorldBox();
        EXPECT_EQ(box.mMin.x, -20.0);
        EXPECT_EQ(box.mMax.y, 30.0);
        EXPECT_EQ(box.mMin.z, 1.0);
        EXPECT_EQ(node->Position().y, 30.0f);

        rig.Visit(node.Get());
        std::vector<Devices::IRenderItem*> after = CachedItems(node.Get(), 15);
        EXPECT_EQ(after, before);
        for (Devices::IRenderItem* item : after)
        {
            AutoPtr<Objects::SharedMatrix> placed(rig.state->GetItemMatrix(*item));
            // The vertices are local, so the matrix carries the whole new position. One left over
            // from the first visit would still show 5, 6 and 7.
            EXPECT_EQ(placed->Matrix().M41(), -20.0f) << (styled ? "styled" : "unstyled");
            EXPECT_EQ(placed->Matrix().M42(), 30.0f) << (styled ? "styled" : "unstyled");
            EXPECT_EQ(placed->Matrix().M43(), 1.0f) << (styled ? "styled" : "unstyled");
        }
    }
}

TEST(PointNodeRealization, PositionMovesTheBoxAndTheDrawnItemsWithoutRealizingAgain)
{
    MovedPointKeepsItsItemsAndIsDrawnAtTheNewPlace<float>();
    MovedPointKeepsItsItemsAndIsDrawnAtTheNewPlace<double>();
}

TEST(PointNodeRealization, StyleAccessorsReplaceAddAndRemoveTheAttachment)
{
    AutoPtr<PointNode<float>> node(NewPoint<float>(0, 0, 0));
    // Null on a node without a style must do nothing, in particular not add an empty attachment.
    node->Style(nullptr);
    EXPECT_FALSE(node->HasAttachment(PointStyle::InterfaceID()));
    AutoPtr<PointStyle> a(new PointStyle()), b(new PointStyle(PointStyle::eCircle));
    // The node was never realized, so the flag is set by hand to see whether the accessor touches
    // it.
    node->SetFlags(ItemFlag::GeometryRealized, true);
    node->Style(a.Get());
    EXPECT_EQ(node->Style(), a.Get());
    node->Style(b.Get());
    EXPECT_EQ(node->Style(), b.Get());
    // The second style took the place of the first; had it been added beside it, the count would
    // be 2.
    EXPECT_EQ(node->AttachmentCount(), 1);
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized)) << "no flag changes";
    node->Style(nullptr);
    EXPECT_EQ(node->Style(), nullptr);
    EXPECT_FALSE(node->HasAttachment(PointStyle::InterfaceID()));
}

// Takes a node and a second model of its kind, holds both in AutoPtrs, and leads the node through
// three packets: one with a value but no bit, one with model, effect and style bits, and one with
// a style bit but no style. The visits between them show when the node is marked and what it
// realizes afterwards.
template <class N>
void PacketsApplyTheirBitsAndMarkTheNodeForRealization(N* raw, typename PointModelOf<N>::Type* other)
{
    CurveRig rig;
    AutoPtr<N> node(raw);
    AutoPtr<typename PointModelOf<N>::Type> newModel(other);
    AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    AutoPtr<PointStyle> style(new PointStyle(PointStyle::eCircle));
    node->EffectInst(effect.Get());
    rig.Visit(node.Get());
    ASSERT_TRUE(node->Test(ItemFlag::GeometryRealized));

    // A value without its bit is not applied, yet the node is realized anew.
    AutoPtr<IChangePacket> idle(node->NewChangePacket());
    auto* idlePacket = dynamic_cast<PointChangePacketRep<N>*>(idle.Get());
    ASSERT_NE(idlePacket, nullptr);
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized)) << "making a packet marks the node";
    idlePacket->NewPointStyle(style.Get());
    idle->UpdateNode();
    EXPECT_EQ(node->Style(), nullptr);
    rig.Visit(node.Get());
    // No style was applied, so this is the dots alone; a cache that also kept the earlier item
    // would hold 2.
    EXPECT_EQ(CachedItems(node.Get(), 15).size(), 1u) << "one set of items after realizing again";

    // A frame drawn between the packet's making and its application
    // realizes the old node; applying the packet marks it again.
    AutoPtr<IChangePacket> edit(node->NewChangePacket());
    auto* packet = dynamic_cast<PointChangePacketRep<N>*>(edit.Get());
    packet->NewMathModel(newModel.Get());
    packet->NewPointStyle(style.Get());
    // The effect bit is set though no effect was stored, so a null effect is what gets applied.
    packet->ChangeType(PointChange::NewModel | PointChange::NewEffect | PointChange::NewStyle);
    rig.Visit(node.Get());
    ASSERT_TRUE(node->Test(ItemFlag::GeometryRealized));
    edit->UpdateNode();
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_EQ(packet->ChangeType() & PointChange::NewModel, 0u) << "applied bits are used up";
    EXPECT_EQ(node->Model(), newModel.Get());
    EXPECT_EQ(node->EffectInst(), nullptr) << "a new-effect bit without an effect removes it";
    EXPECT_EQ(node->Style(), style.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15).size(), 2u) << "circles and dots of the new style";

    // A style bit without a style removes the attachment.
    AutoPtr<IChangePacket> unstyle(node->NewChangePacket());
    unstyle->ChangeType(PointChange::NewStyle);
    unstyle->UpdateNode();
    EXPECT_FALSE(node->HasAttachment(PointStyle::InterfaceID()));
}

TEST(PointChangePackets, PacketsReplaceModelEffectAndStyleByTheirBits)
{
    PacketsApplyTheirBitsAndMarkTheNodeForRealization<PointNode<float>>(NewPoint<float>(1, 2, 3),
                                                                        new Objects::Point<float>(4, 5, 6));
    PacketsApplyTheirBitsAndMarkTheNodeForRealization<PointNode<double>>(NewPoint<double>(1, 2, 3),
                                                                         new Objects::Point<double>(4, 5, 6));
    PacketsApplyTheirBitsAndMarkTheNodeForRealization<PointArrayNode<float>>(
        NewFivePoints<float>(), new Objects::PointArray<float>(Objects::Point<float>(7, 8, 9)));
    PacketsApplyTheirBitsAndMarkTheNodeForRealization<PointArrayNode<double>>(
        NewFivePoints<double>(), new Objects::PointArray<double>(Objects::Point<double>(7, 8, 9)));
}

// Three packets are merged into the first one: a later style with its bit and an effect without,
// then a packet for another node kind, then one of the other precision. Each may change just what
// the set bits of a matching packet name.
TEST(PointChangePackets, MergeTakesTheLaterValuesPerBitAndOnlyFromTheSameKind)
{
    AutoPtr<PointNode<float>> node(NewPoint<float>(0, 0, 0));
    AutoPtr<PointArrayNode<float>> array(NewFivePoints<float>());
    AutoPtr<Objects::Point<float>> model(new Objects::Point<float>(1, 1, 1));
    AutoPtr<PointStyle> early(new PointStyle()), late(new PointStyle(PointStyle::eCircle));
    AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));

    AutoPtr<PointChangePacket<float>> first(new PointChangePacket<float>(node.Get()));
    first->NewMathModel(model.Get());
    first->NewPointStyle(early.Get());
    first->ChangeType(PointChange::NewModel | PointChange::NewStyle);
    AutoPtr<PointChangePacket<float>> second(new PointChangePacket<float>(node.Get()));
    second->NewPointStyle(late.Get());
    second->NewColorEffect(effect.Get());
    second->ChangeType(PointChange::NewStyle);
    first->MergeChanges(*second);
    EXPECT_EQ(first->NewMathModel(), model.Get());
    EXPECT_EQ(first->NewPointStyle(), late.Get());
    EXPECT_EQ(first->NewColorEffect(), nullptr) << "a value without its bit is not taken";
    EXPECT_EQ(first->ChangeType() & PointChange::NewEffect, 0u);

    // Another node kind, or the other precision, gives none of its values:
    // only the base packet's merge runs.
    AutoPtr<PointArrayChangePacket<float>> foreign(new PointArrayChangePacket<float>(array.Get()));
    foreign->NewPointStyle(early.Get());
    foreign->NewColorEffect(effect.Get());
    foreign->ChangeType(PointChange::NewStyle | PointChange::NewEffect);
    // Both bits are set and both values are present, so the packet's kind is the one thing that
    // can hold them back.
    first->MergeChanges(*foreign);
    EXPECT_EQ(first->NewPointStyle(), late.Get());
    EXPECT_EQ(first->NewColorEffect(), nullptr);
    AutoPtr<PointNode<double>> twin(NewPoint<double>(0, 0, 0));
    AutoPtr<PointChangePacket<double>> other(new PointChangePacket<double>(twin.Get()));
    other->NewPointStyle(early.Get());
    other->ChangeType(PointChange::NewStyle);
    first->MergeChanges(*other);
    EXPECT_EQ(first->NewPointStyle(), late.Get());
}

TEST(PointChangePackets, FlagChangesFromTwoThreadsAreNeverLost)
{
    // A host thread marking the node while a traversal sets and clears its
    // own bits: each thread's last write of its bit must survive.
    AutoPtr<PointNode<float>> node(NewPoint<float>(0, 0, 0));
    // The count is even, so the last i is 199999, an odd number, and each thread's final write
    // clears its bit.
    constexpr int kRounds = 200000;
    std::thread host(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
                node->SetFlags(ItemFlag::GeometryRealized, (i & 1) == 0);
        });
    // Both loops call SetFlags on the same node. Were that a plain read, change and write of a
    // shared word, one thread could write back a stale copy of the other's bit.
    for (int i = 0; i < kRounds; ++i)
        node->SetFlags(ItemFlag::WorldBoxValid, (i & 1) == 0);
    host.join();
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid));
}
} // namespace
} // namespace CurveTests
