#include <gtest/gtest.h>

#include "core/states/TraversalState.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "symbolization/nodes/SymbolChangePacket.h"
#include "symbolization/nodes/SymbolNode.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
Devices::ASymbol SymbolAt(float x, float y, float z, int atlas = 0)
{
    return Devices::ASymbol(atlas, {x, y, z}, {1.0f, 0.5f, 0.0f, 1.0f});
}

class SymbolNodeTest : public DeviceTests::GLDeviceTest
{
};

TEST_F(SymbolNodeTest, OneQuadAtTheSymbolWithSharedIndices)
{
    Objects::AutoPtr<SymbolNode> node(new SymbolNode(SymbolAt(1, 2, 3)));
    EXPECT_TRUE(node->Test(ItemFlag::AlreadyConsolidated));
    Devices::ADrawContext dc(&Device());
    auto* mesh = static_cast<Devices::SimpleMesh*>(
        node->RenderGeometry(dc)->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount(), 4);
    for (const vec3<float>& p : mesh->Positions())
        EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3);
    const bool frontCCW = Objects::ObjModel::mFrontIsCCW;
    EXPECT_EQ(mesh->DrawIndices(), frontCCW ? (std::vector<uint32_t>{0, 2, 1, 0, 3, 2})
                                            : (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    Objects::ARefCounted* shared = Device().Caches().Buffers().Acquire(SymbolNode::IndexBufferName(frontCCW));
    ASSERT_NE(shared, nullptr);
    Objects::AutoPtr<SymbolNode> other(new SymbolNode(SymbolAt(5, 5, 5)));
    auto* second = static_cast<Devices::SimpleMesh*>(
        other->RenderGeometry(dc)->GetInterface(Devices::SimpleMesh::InterfaceID()));
    EXPECT_EQ(static_cast<Objects::ARefCounted*>(second->IndexBuffer()), shared);
    EXPECT_EQ(node->VertexCountOfLOD(3), 4);

    // A new symbol remakes the geometry; the box follows it.
    node->Symbol(SymbolAt(7, 8, 9));
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    const Objects::SBox3 box = node->WorldBox();
    EXPECT_EQ(box.mMin.x, 7.0);
    EXPECT_EQ(box.mMax.z, 9.0);
}

TEST_F(SymbolNodeTest, VisibilityCopiesAndPackets)
{
    Objects::AutoPtr<SymbolNode> node(new SymbolNode(SymbolAt(0, 0, 0)));
    node->IsVisible(true, 32);
    node->IsVisible(false, -1);
    EXPECT_TRUE(node->IsVisible(31));
    EXPECT_FALSE(node->IsVisible(40));
    node->IsVisible(false, 3);
    EXPECT_FALSE(node->IsVisible(3));
    EXPECT_TRUE(node->IsVisible(4));

    // A copy has its own item: moving it leaves the original where it was.
    Objects::AutoPtr<SymbolNode> copy(new SymbolNode(*node));
    EXPECT_NE(copy->Item(), node->Item());
    Objects::AutoPtr<Objects::SharedMatrix> moved(new Objects::SharedMatrix());
    moved->M41(10.0f);
    copy->WorldMatrix(moved.Get(), false);
    EXPECT_NE(node->WorldMatrix(), moved.Get());
    EXPECT_EQ(copy->WorldBox().mMin.x, 10.0);
    EXPECT_EQ(node->WorldBox().mMin.x, 0.0);

    Objects::AutoPtr<Devices::SolidEffectInstance> effect(DeviceTests::Solid(Device(), 1, 0, 0));
    Objects::AutoPtr<SymbolChangePacket> first(static_cast<SymbolChangePacket*>(node->NewChangePacket()));
    first->NewEffectInst(effect.Get());
    first->ChangeType(SymbolChangePacket::kNewEffect);
    Objects::AutoPtr<SymbolChangePacket> later(static_cast<SymbolChangePacket*>(node->NewChangePacket()));
    later->NewEffectInst(nullptr);
    later->NewSymbol(SymbolAt(4, 4, 4));
    later->ChangeType(SymbolChangePacket::kNewEffect | SymbolChangePacket::kNewSymbol);
    first->MergeChanges(*later);
    EXPECT_EQ(first->NewEffectInst(), nullptr);
    EXPECT_EQ(first->NewSymbol().Position().x, 4.0f);
    node->EffectInst(effect.Get());
    Devices::ADrawContext dc(&Device());
    node->RenderGeometry(dc);
    first->UpdateNode();
    EXPECT_EQ(node->Symbol().Position().y, 4.0f);
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
}
} // namespace
} // namespace Vyx::Graphics
