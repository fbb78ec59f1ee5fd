/*
 * Checks that mesh and effect changes from two packets merge into one, and that applying them
 * without payloads resets the geometry node's realized state.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/ItemChangePacket.h"
#include "core/nodes/GeometryNode.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(ItemChangePacket, NewMeshAndEffectReachTheGeometryNode)
{
    Ref<GeometryNode> node;
    Objects::AutoPtr<ItemChangePacket> first(static_cast<ItemChangePacket*>(node->NewChangePacket()));
    Objects::AutoPtr<ItemChangePacket> later(static_cast<ItemChangePacket*>(node->NewChangePacket()));
    first->ChangeType(ChangeFlag::NewEffect);
    later->ChangeType(ChangeFlag::NewMesh);
    first->MergeChanges(*later);
    // The two changes do not exclude each other, so the merged mask holds both bits.
    EXPECT_EQ(first->ChangeType(), ChangeFlag::NewEffect | ChangeFlag::NewMesh);
    // Starts from a realized node, so that the cleared flags below are the work of the update.
    node->SetFlags(ItemFlag::FullyRealized, true);
    // Without a mesh or an effect the realized flags are dropped.
    EXPECT_TRUE(first->UpdateNode());
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
}
