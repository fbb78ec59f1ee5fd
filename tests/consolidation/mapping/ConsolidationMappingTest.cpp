/*
 * Tests the record that ties a node to its place in a consolidated world, and the notifiers that
 * take a node out again when it changes. The first tests use mappings alone: their flag bits,
 * their lists and the chain that forms when a node is in several worlds. The last two call
 * notifiers by hand against a real world and check what is left in it.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/ConsolidationNotifier.h"
#include "consolidation/mapping/OccurrenceConsolidationNotifier.h"

namespace LODWorldTests
{
using MappingTest = LODWorldTest;

TEST_F(MappingTest, FlagsKeepTheirBitsApart)
{
    ConsolidationMapping m(1);
    m.SetConsolidatedLOD(3);
    // The bit of a LOD is 8 plus its number, so LOD 3 is bit 11.
    EXPECT_EQ(m.Flags(), 1u << 11);
    EXPECT_TRUE(m.ConsolidatedLOD(3));
    EXPECT_FALSE(m.ConsolidatedLOD(4));
    m.IsResolved(true);
    m.SetConsolidatedLODsAll();
    for (int lod = 0; lod < 16; ++lod)
        EXPECT_TRUE(m.ConsolidatedLOD(lod)) << lod;
    // Numbers outside 0 to 15 must answer false and not read a neighbouring bit, which would be
    // bit 24 for 16 and bit 7 for -1.
    EXPECT_FALSE(m.ConsolidatedLOD(16));
    EXPECT_FALSE(m.ConsolidatedLOD(-1));
    EXPECT_TRUE(m.IsResolved());
    // Setting all LODs must not spill into the state flags below them.
    EXPECT_FALSE(m.IsConsolidated());
    EXPECT_FALSE(m.IsProcessed());
    m.ClearConsolidatedLOD(3);
    // The LOD bits fill 0xFFFF00 and the resolved flag is 0x2; without LOD 3 (0x800) that leaves
    // 0xFFF702.
    EXPECT_EQ(m.Flags(), (0xFFFF00u & ~(1u << 11)) | 0x2u);
    m.ClearAllFlags();
    EXPECT_EQ(m.Flags(), 0u);
}

TEST_F(MappingTest, BinsAreRecordedOnceAndItemsAsOftenAsAdded)
{
    ConsolidationMapping m(1);
    // Made-up addresses will do because the mapping only stores and compares bins. They must never
    // be dereferenced.
    auto* b1 = reinterpret_cast<AOccurrenceItemBin*>(uintptr_t(0x10));
    auto* b2 = reinterpret_cast<AOccurrenceItemBin*>(uintptr_t(0x20));
    m.AddBin(b1);
    m.AddBin(b2);
    m.AddBin(b1);
    ASSERT_EQ(m.Bins().Count(), 2);
    m.RemoveBin(b1);
    ASSERT_EQ(m.Bins().Count(), 1);
    EXPECT_EQ(m.Bins()[0], b2);

    GeometryNode* item = Leaf(0);
    // AddRef returns the new count, so one less is the count before the call; the release that
    // follows restores it.
    const int refs = item->AddRef() - 1;
    item->ReleaseRef();
    m.AddUnconsolidatedItem(item);
    m.AddUnconsolidatedItem(item);
    EXPECT_EQ(m.UnconsolidatedItems().Count(), 2);
    // Takes out one of the two entries, not every entry of the item.
    m.RemoveUnconsolidatedItem(item);
    EXPECT_EQ(m.UnconsolidatedItems().Count(), 1);
    m.Clear();
    EXPECT_EQ(m.UnconsolidatedItems().Count(), 0);
    EXPECT_EQ(m.Bins().Count(), 0);
    EXPECT_EQ(item->AddRef() - 1, refs) << "the lists let their references go";
    item->ReleaseRef();
}

TEST_F(MappingTest, ANodeInTwoWorldsCarriesAChainOfMappings)
{
    GeometryNode* node = Leaf(0);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node), nullptr);
    ConsolidationMapping* first = ConsolidationMapping::FindOrCreate(node, 7);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node), first) << "alone, whatever its id";
    ConsolidationMapping* second = ConsolidationMapping::FindOrCreate(node, 9);
    EXPECT_EQ(first->Next(), second);
    EXPECT_EQ(ConsolidationMapping::FindOrCreate(node, 9), second);
    // With one mapping the default ID finds it anyway, but with two the ID has to match, and
    // neither 7 nor 9 is 0.
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node), nullptr) << "in a chain only ID 0 answers";
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node, 9), second);
    const int live = ConsolidationMapping::NetObjectCount();
    // Removes the head of the chain. The second mapping must take its place, and being alone
    // again, it also answers the default ID below.
    ConsolidationMapping::RemoveFromNode(node, 7);
    EXPECT_EQ(ConsolidationMapping::NetObjectCount(), live - 1);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node, 9), second);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(node), second);
    ConsolidationMapping::RemoveFromNode(node, 9);
    // Removing the last mapping takes the attachment itself off the node.
    EXPECT_FALSE(node->HasAttachment(ConsolidationMapping::InterfaceID()));
    // Removing what is not there, or from no node at all, must do nothing.
    ConsolidationMapping::RemoveFromNode(node, 9);
    ConsolidationMapping::RemoveFromNode(nullptr, 9);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(nullptr, 9), nullptr);
}

TEST_F(MappingTest, NotifiersActOnlyOnConsolidatingChangesInTransition)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* leaf = Leaf(0);
    world->Add(leaf);
    ASSERT_EQ(CellMembers(*world).size(), 1u);
    ConsolidationNotifier notifier(world.Get(), world.Get());
    EXPECT_TRUE(notifier.IsOwner(world.Get()));
    // Only a change that affects consolidation, made while the node is in transition, removes it.
    // The removing row has to come last, because all rows share one notifier and one leaf.
    struct Case
    {
        bool transition;
        unsigned int flags;
        bool removes;
    } cases[] = {{false, ChangeFlag::NewMesh, false},
                 {true, ChangeFlag::ClearSelectionOff, false},
                 {true, ChangeFlag::NewMesh, true}};
    for (const Case& c : cases)
    {
        leaf->SetFlags(ItemFlag::InTransition, c.transition);
        notifier.NodeAboutToChange(leaf, c.flags);
        leaf->SetFlags(ItemFlag::InTransition, false);
        // The notifier is complete once it has removed its node, and not before.
        EXPECT_EQ(notifier.NotificationComplete(), c.removes);
        EXPECT_EQ(CellMembers(*world).empty(), c.removes);
    }
}

TEST_F(MappingTest, AnOccurrenceNotifierWithoutMappingLeavesTheDynamicOccurrencesAlone)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* dynamic = Leaf(0);
    // Within a group, this flag brings the leaf into the world as a dynamic occurrence, as the
    // count below confirms.
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    world->Add(Group({dynamic}));
    ASSERT_EQ(world->DynamicOccurrenceScene().LiveCount(), 1);
    auto* held = static_cast<OccurrenceNode*>(
        world->DynamicOccurrenceScene()[0]->GetInterface(OccurrenceNode::InterfaceID()));
    ASSERT_NE(held, nullptr);
    // An occurrence node the world does not hold: nothing changes.
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(dynamic);
    AutoPtr<OccurrenceNode> stranger = new OccurrenceNode(*state);
    state->Delete();
    // The stranger stands for the same source node as the held occurrence but is another object,
    // so the removal must go by the occurrence and not by the node passed in.
    OccurrenceConsolidationNotifier other(world.Get(), stranger.Get(), world.Get());
    other.RemoveNode(dynamic);
    EXPECT_EQ(world->DynamicOccurrenceScene().LiveCount(), 1);
    // The held one's notifier takes it out of the dynamic occurrences.
    OccurrenceConsolidationNotifier own(world.Get(), held, world.Get());
    own.RemoveNode(dynamic);
    EXPECT_EQ(world->DynamicOccurrenceScene().LiveCount(), 0);
}
} // namespace LODWorldTests
