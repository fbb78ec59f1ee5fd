/*
 * Checks the agents that create, remove and pre-sort occurrences, mostly outside a full pass. An
 * agent made by name or by Clone() has no world until a world takes it over, and the tests follow
 * that binding along with the ownership of agents in lists. Others check how occurrence paths are
 * matched on removal, so that one world's removal spares another's occurrences, and how an
 * unmergeable source is recognised behind its occurrence.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/agents/LODConsolidationAgent.h"
#include "consolidation/agents/OccurrenceAgent.h"
#include "consolidation/agents/OccurrenceRemovalAgent.h"
#include "consolidation/agents/PreConsolidationAgent.h"
#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/OccurrenceConsolidationNotifier.h"
#include "core/states/Occurrence.h"
#include "pipeline/agents/ListOfAgents.h"

namespace LODWorldTests
{
using LODAgentTest = LODWorldTest;

TEST_F(LODAgentTest, TheFourAgentsAreMadeByNameAndClonesAreUnbound)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    for (const char16_t* name :
         {u"LODConsolidation.OccurrenceCreationFilterAgent", u"LODConsolidation.OccurrenceAgent",
          u"LODConsolidation.PreConsolidationAgent", u"LODConsolidation.LODConsoildationAgent"})
    {
        ListOfAgents list;
        AAgent* agent = nullptr;
        ASSERT_TRUE(list.AddAgent(Objects::Intern(name), &agent)) << OS::Utf16ToUtf8(name);
        EXPECT_EQ(agent->ClassName(), Objects::Intern(name));
        // The agent was made by name and belongs to no world, so BeginPass must decline even
        // though a world is passed in. The context is a temporary that lasts just for this call.
        EXPECT_FALSE(agent->BeginPass(*AutoPtr<Devices::ADrawContext>(new Devices::ADrawContext(device)),
                                      world.Get(), false));
        // The test ends the agent itself and then empties the list, so that no stale pointer stays
        // in it.
        agent->Delete();
        list.Clear();
    }
    AAgent* bound = world->AcquireOccurrenceCreationAgent();
    auto* occurrence = static_cast<OccurrenceAgent*>(bound->GetInterface(OccurrenceAgent::InterfaceID()));
    ASSERT_NE(occurrence, nullptr);
    EXPECT_EQ(occurrence->World(), world.Get());
    // Clone() and the copy constructor differ on purpose: the clone starts without a world, while
    // the copy further down stays bound to the original's.
    auto* clone = static_cast<OccurrenceAgent*>(static_cast<AAgent*>(occurrence->Clone()));
    EXPECT_EQ(clone->World(), nullptr);
    auto* copy = new OccurrenceAgent(*occurrence);
    EXPECT_EQ(copy->World(), world.Get()) << "a copy keeps the world";
    copy->Delete();
    clone->Delete();
    bound->Delete();
}

// Paths are compared from the last node upwards. With mid standing for a/b and inner for b alone,
// the state b matches the notifier a/b, because the state's path ends first. The reverse fails, as
// the state then has a level the notifier lacks. A null on one side does not match.
TEST_F(LODAgentTest, PathsMatchLevelByLevelAndMayBeLongerOnTheNotifiersSide)
{
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(1);
    GeometryNode* c = Leaf(2);
    AutoPtr<Occurrence> top = new Occurrence(nullptr, a);
    AutoPtr<Occurrence> mid = new Occurrence(top.Get(), b);
    AutoPtr<Occurrence> other = new Occurrence(top.Get(), c);
    AutoPtr<Occurrence> inner = new Occurrence(nullptr, b); // a walk that starts at b
    struct Case
    {
        Occurrence* state;
        Occurrence* notifier;
        bool match;
    } cases[] = {
        {mid.Get(), mid.Get(), true},    {inner.Get(), mid.Get(), true}, {mid.Get(), inner.Get(), false},
        {mid.Get(), other.Get(), false}, {top.Get(), mid.Get(), false},  {nullptr, mid.Get(), false},
        {top.Get(), nullptr, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OccurrenceRemovalAgent::PathsMatch(k.state, k.notifier), k.match);
}

// One group sits in two worlds, so its leaf carries a notifier for each. Removal has to pick those
// of its own world by more than the path, which is the same in both.
TEST_F(LODAgentTest, RemovingOneWorldsOccurrencesLeavesAnotherWorldsInPlace)
{
    AutoPtr<LODConsolidatedWorld> first = NewWorld();
    AutoPtr<LODConsolidatedWorld> second = NewWorld();
    GeometryNode* leaf = Leaf(0);
    GroupNode* group = Group({leaf});
    first->Add(group);
    second->Add(group);
    EXPECT_EQ(NotifierCount(leaf, OccurrenceConsolidationNotifier::InterfaceID()), 2);
    ASSERT_NE(
        ConsolidationMapping::GetFromNode(CellMembers(*first)[0], ConsolidationMapping::IdOf(first.Get())),
        nullptr);
    first->Remove(group);
    EXPECT_TRUE(CellMembers(*first).empty());
    EXPECT_EQ(CellMembers(*second).size(), 1u);
    EXPECT_EQ(NotifierCount(leaf, OccurrenceConsolidationNotifier::InterfaceID()), 1);
    EXPECT_EQ(NotifierCount(group, ConsolidationGroupNotifier::InterfaceID()), 1);
}

TEST_F(LODAgentTest, UnmergeableMembersAreRecognisedThroughTheirOccurrence)
{
    GeometryNode* plain = Leaf(0);
    GeometryNode* hidden = Leaf(1);
    hidden->SetFlags(ItemFlag::NotDrawn, true);
    EXPECT_FALSE(PreConsolidationAgent::IsUnmergeable(plain));
    EXPECT_TRUE(PreConsolidationAgent::IsUnmergeable(hidden));
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(hidden);
    AutoPtr<OccurrenceNode> occurrence = new OccurrenceNode(*state);
    // The state can go before the check because the occurrence has been built from it and is held
    // on its own.
    state->Delete();
    // No flag was set on the occurrence itself, so the answer has to come from the hidden node it
    // stands for.
    EXPECT_TRUE(PreConsolidationAgent::IsUnmergeable(occurrence.Get()));
}
} // namespace LODWorldTests

namespace LODWorldTests
{
// The two setters treat their lists differently. Realize agents are cloned and the caller keeps
// the originals, whereas occurrence agents are taken over, bound to the world and removed from the
// caller's list.
TEST_F(LODAgentTest, TheWorldBindsTheOccurrenceAgentsItTakesAndClonesItsRealizeAgents)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    EXPECT_EQ(world->RealizeAgents().Count(), 4) << "draw filter, realize box, LOD and swap agents";
    ListOfAgents realize;
    AAgent* lod = nullptr;
    ASSERT_TRUE(realize.AddAgent(Objects::Intern(u"LODAgent"), &lod));
    world->RealizeAgents(realize);
    ASSERT_EQ(world->RealizeAgents().Count(), 1);
    // A different object of the same class shows that a clone was stored, which is why the
    // original can be deleted below.
    EXPECT_NE(world->RealizeAgents().GetAt(0), lod);
    EXPECT_EQ(world->RealizeAgents().GetAt(0)->ClassName(), lod->ClassName());
    EXPECT_EQ(realize.Count(), 1) << "the caller keeps its agents";
    lod->Delete();
    realize.Clear();

    ListOfAgents occurrence;
    AAgent* agent = nullptr;
    ASSERT_TRUE(occurrence.AddAgent(OccurrenceAgent::InterfaceID(), &agent));
    world->Agents(occurrence);
    EXPECT_EQ(occurrence.Count(), 0) << "the world owns them now";
    ASSERT_EQ(world->Agents().Count(), 1);
    EXPECT_EQ(static_cast<OccurrenceAgent*>(world->Agents().GetAt(0))->World(), world.Get());
}
} // namespace LODWorldTests
