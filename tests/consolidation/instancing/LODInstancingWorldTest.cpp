/*
 * Feeds groups and leaves through a filter world into a LOD instancing world and checks which
 * occurrences appear, and when they leave again. Adding a node runs the creation pipeline, which
 * makes one occurrence for each path to a leaf that qualifies and puts a notifier on that leaf.
 * The notifier is the way back: a change that matters to instancing, or the removal of the source,
 * withdraws the occurrence. Clearing or releasing the world has to take the notifiers off as well,
 * because the leaves live on without it.
 */
#include "tests/consolidation/instancing/InstancingWorldTestSupport.h"

#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/instancing/agents/OccurrenceAgent.h"
#include "consolidation/instancing/agents/OccurrenceCreationFilterAgent.h"
#include "core/changes/IChangePacket.h"
#include "core/style/StyleGraph.h"
#include "pipeline/agents/ListOfAgents.h"

#include <algorithm>

namespace InstancingWorldTests
{
using Occurrences::OccurrenceFilterWorld;

class LODInstancingWorldTest : public InstancingWorldTest
{
public:
    void SetUp() override
    {
        InstancingWorldTest::SetUp();
        world = new LODInstancingWorld();
        ListOfOccurrenceWorld list;
        list.Add(world.Get());
        // The filter world is given a list holding just this world, so whatever a test adds to the
        // filter can only become an occurrence here.
        filter = new OccurrenceFilterWorld(list);
    }
    void TearDown() override
    {
        // Released before the world it feeds.
        filter = nullptr;
        world = nullptr;
        InstancingWorldTest::TearDown();
    }
    static int Notifiers(ARenderNode* node) { return NotifierCount(node, InstancingNotifier::InterfaceID()); }
    static std::vector<InstancingNotifier*> NotifiersOf(ARenderNode* node)
    {
        std::vector<InstancingNotifier*> out;
        NotifierList* list = NotifierList::GetFromNode(node, false);
        // A node without a notifier list gives an empty result. Notifiers that have completed are
        // skipped, so what is returned still stands for a live occurrence.
        for (int i = 0; list && i < list->Count(); ++i)
            if (auto* n = static_cast<InstancingNotifier*>(
                    list->At(i)->GetInterface(InstancingNotifier::InterfaceID())))
                if (!n->NotificationComplete())
                    out.push_back(n);
        return out;
    }
    // The occurrences of the world whose source is the node.
    std::vector<OccurrenceNode*> OccurrencesOf(ARenderNode* node)
    {
        std::vector<OccurrenceNode*> out;
        for (ARenderNode* member : Members(*world))
        {
            auto* occurrence =
                static_cast<OccurrenceNode*>(member->GetInterface(OccurrenceNode::InterfaceID()));
            // Matches on the source node, so a leaf reached by two paths gives two entries.
            // Members that are not occurrences answer null to GetInterface and are passed over.
            if (occurrence && occurrence->RenderNode() == node)
                out.push_back(occurrence);
        }
        return out;
    }

    AutoPtr<LODInstancingWorld> world;
    AutoPtr<OccurrenceFilterWorld> filter;
};

TEST_F(LODInstancingWorldTest, MaxInstancingSizeIgnoresValuesBelowOne)
{
    EXPECT_EQ(LODInstancingWorld::MaxInstancingSize(), 6000);
    struct Case
    {
        int given;
        int expected;
    };
    // The order matters, as each case starts from the value the last one left: 0 and -5 leave
    // 6000, 1 and 10 are taken over, and -1 then leaves 10.
    for (const Case& c : {Case{0, 6000}, Case{-5, 6000}, Case{1, 1}, Case{10, 10}, Case{-1, 10}})
    {
        LODInstancingWorld::MaxInstancingSize(c.given);
        EXPECT_EQ(LODInstancingWorld::MaxInstancingSize(), c.expected) << c.given;
    }
    // The size is a static of the class, so the default has to be put back or later tests would
    // run with 10.
    LODInstancingWorld::MaxInstancingSize(6000);
}

TEST_F(LODInstancingWorldTest, TheIteratorYieldsTheRootNodeOnceWhateverTheFilter)
{
    for (int f = 0; f < 4; ++f)
    {
        Objects::IWorldIterator* it = world->GetIterator(Objects::ESceneFilter(f));
        ASSERT_NE(it, nullptr);
        // MoveFirst comes before the first MoveNext, and the caller deletes the iterator once
        // MoveNext has returned null.
        it->MoveFirst({0, 0, 0});
        EXPECT_EQ(it->MoveNext(), world->RootNode()) << f;
        EXPECT_EQ(it->MoveNext(), nullptr) << f;
        it->Delete();
    }
    // The root node is yielded and carries the Instancing flag even though the world holds no
    // members yet.
    EXPECT_TRUE(world->RootNode()->Test(ItemFlag::Instancing));
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(world->RealizeAgents().Count(), 4);
}

TEST_F(LODInstancingWorldTest, TheAgentsAreRegisteredAndTheWorldBindsItsOwn)
{
    for (const char16_t* name : {u"Instancing.OccurrenceAgent", u"Instancing.OccurrenceCreationFilterAgent"})
    {
        ListOfAgents list;
        AAgent* agent = nullptr;
        ASSERT_TRUE(list.AddAgent(Objects::Intern(name), &agent));
        EXPECT_EQ(agent->ClassName(), Objects::Intern(name));
        agent->Delete();
    }
    AAgent* creation = world->AcquireOccurrenceCreationAgent();
    ASSERT_NE(creation, nullptr);
    // The agent is reached through its OccurrenceAgent interface to read the world it was bound
    // to. Only creation is deleted, as both pointers stand for the same agent.
    auto* occurrence = static_cast<Instancing::OccurrenceAgent*>(
        creation->GetInterface(Instancing::OccurrenceAgent::InterfaceID()));
    ASSERT_NE(occurrence, nullptr);
    EXPECT_EQ(occurrence->World(), world.Get());
    creation->Delete();
    AAgent* removal = world->AcquireOccurrenceRemovalAgent();
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(removal->ClassName(), Objects::Intern(u"Instancing.OccurrenceRemovalAgent"));
    removal->Delete();
}

TEST_F(LODInstancingWorldTest, OnlyLeavesThatShareTheirBuffersBecomeOccurrences)
{
    // Four leaves that differ in one respect each: shared qualifies, plain does not share its
    // buffers, styled has a style of its own, and dynamic has NoCulling set. Only the first may
    // become an occurrence, and the others must not be left with a notifier either.
    GeometryNode* shared = InstancedLeaf(0);
    GeometryNode* plain = Leaf(2);
    GeometryNode* styled = InstancedLeaf(4);
    AutoPtr<StyleGraph> style = new StyleGraph();
    styled->Style(style.Get());
    GeometryNode* dynamic = InstancedLeaf(6);
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    GroupNode* group = Group({shared, plain, styled, dynamic});
    ASSERT_TRUE(filter->Add(group));
    EXPECT_EQ(OccurrencesOf(shared).size(), 1u);
    for (ARenderNode* left : {static_cast<ARenderNode*>(plain), static_cast<ARenderNode*>(styled),
                              static_cast<ARenderNode*>(dynamic), static_cast<ARenderNode*>(group)})
    {
        EXPECT_TRUE(OccurrencesOf(left).empty());
        EXPECT_EQ(Notifiers(left), 0);
    }
    EXPECT_EQ(Members(*world).size(), 1u);
    // The occurrence carries the source's flags and Instancing, and the
    // notifier answers to the world of the group it was seen under.
    OccurrenceNode* occurrence = OccurrencesOf(shared)[0];
    EXPECT_TRUE(occurrence->Test(ItemFlag::Instancing | ItemFlag::SharedVertexBuffers));
    ASSERT_EQ(NotifiersOf(shared).size(), 1u);
    EXPECT_EQ(NotifiersOf(shared)[0]->Occurrence(), occurrence);
    EXPECT_TRUE(NotifiersOf(shared)[0]->IsOwner(group->World()));
}

TEST_F(LODInstancingWorldTest, EveryPathGetsOneOccurrenceAndRepeatedRunsAddNone)
{
    GeometryNode* a = InstancedLeaf(0);
    GroupNode* inner = Group({a});
    GroupNode* middle = Group({inner});
    // The leaf a is reached by two paths, top-inner-a and top-middle-inner-a, so it gets two
    // occurrences and two notifiers although it is a single node.
    GroupNode* top = Group({inner, middle});
    GeometryNode* single = InstancedLeaf(8);
    ASSERT_TRUE(filter->Add(top));
    ASSERT_TRUE(filter->Add(single));
    EXPECT_EQ(OccurrencesOf(a).size(), 2u);
    EXPECT_EQ(OccurrencesOf(single).size(), 1u);
    // A top-level leaf's notifier answers to the filter world.
    ASSERT_EQ(NotifiersOf(single).size(), 1u);
    EXPECT_TRUE(NotifiersOf(single)[0]->IsOwner(filter.Get()));
    // Changes that leave instancing alone rerun the creation pipeline; no
    // occurrence is made twice.
    for (int run = 0; run < 3; ++run)
    {
        // Changes come in pairs, the announcement before and the notice after. Three rounds would
        // leave more than two occurrences if the creation run did not recognise those already in
        // place.
        filter->NodeAboutToChange(top, ChangeFlag::DrawOrderDepth);
        filter->NodeChanged(top, ChangeFlag::DrawOrderDepth);
    }
    EXPECT_EQ(OccurrencesOf(a).size(), 2u);
    EXPECT_EQ(Notifiers(a), 2);
    // The occurrences leave with their sources.
    ASSERT_TRUE(filter->Remove(single));
    EXPECT_TRUE(OccurrencesOf(single).empty());
    ASSERT_TRUE(filter->Remove(top));
    EXPECT_TRUE(Members(*world).empty());
    EXPECT_EQ(Notifiers(a), 0);
}

TEST_F(LODInstancingWorldTest, ANotifierWithdrawsItsOccurrenceOnlyForChangesThatAffectInstancing)
{
    GeometryNode* a = InstancedLeaf(0);
    ASSERT_TRUE(filter->Add(Group({a})));
    ASSERT_EQ(OccurrencesOf(a).size(), 1u);
    // Holding a reference keeps the occurrence alive after it is withdrawn, so its cell can still
    // be checked at the end.
    AutoPtr<OccurrenceNode> occurrence = OccurrencesOf(a)[0];
    InstancingNotifier* notifier = NotifiersOf(a)[0];
    // Sets every bit except those of the mask. One call thus covers all the changes that must
    // leave the occurrence alone.
    const unsigned int outside = ~ChangeFlag::InstancingMask;
    notifier->NodeAboutToChange(a, outside);
    EXPECT_FALSE(notifier->NotificationComplete());
    EXPECT_EQ(OccurrencesOf(a).size(), 1u);
    notifier->NodeAboutToChange(a, ChangeFlag::NewMesh);
    EXPECT_TRUE(notifier->NotificationComplete());
    EXPECT_TRUE(OccurrencesOf(a).empty());
    EXPECT_EQ(occurrence->Cell(), nullptr);
}

TEST_F(LODInstancingWorldTest, ClearDropsTheCellsAndCompletesTheirNotifiers)
{
    GeometryNode* a = InstancedLeaf(0);
    GeometryNode* b = InstancedLeaf(3);
    GroupNode* group = Group({a, b});
    ASSERT_TRUE(filter->Add(group));
    AutoPtr<OccurrenceNode> occurrence = OccurrencesOf(a)[0];
    FilterNode* oldRoot = world->RootNode();
    // The count has to grow with the clear, so that whoever compares it with an earlier value can
    // tell that the world box is out of date.
    const unsigned int revision = world->WorldBoxInvalidateCount();
    world->Clear();
    EXPECT_NE(world->RootNode(), oldRoot);
    EXPECT_TRUE(world->RootCell()->IsLeaf());
    EXPECT_EQ(world->RootCell()->MemberCount(), 0);
    // The fresh root cell starts without an instancing node, so nothing filed before the clear can
    // be drawn through it.
    EXPECT_EQ(world->RootCell()->InstancingNode(), nullptr);
    EXPECT_GT(world->WorldBoxInvalidateCount(), revision);
    EXPECT_EQ(occurrence->Cell(), nullptr);
    EXPECT_EQ(Notifiers(a), 0);
    EXPECT_EQ(Notifiers(b), 0);
    // The sources can leave after their occurrences are gone.
    EXPECT_TRUE(filter->Remove(group));
    EXPECT_TRUE(group->RemoveChild(a, true));
}

TEST_F(LODInstancingWorldTest, NoNotifierOutlivesTheWorld)
{
    GeometryNode* a = InstancedLeaf(0);
    GroupNode* group = Group({a});
    {
        AutoPtr<LODInstancingWorld> own = new LODInstancingWorld();
        ListOfOccurrenceWorld list;
        list.Add(own.Get());
        // Locals are destroyed in reverse order, so the filter world goes before the world it
        // feeds. The group is never removed from it, which leaves the release of the two worlds to
        // take the notifier off the leaf.
        AutoPtr<OccurrenceFilterWorld> feeding = new OccurrenceFilterWorld(list);
        ASSERT_TRUE(feeding->Add(group));
        ASSERT_EQ(Notifiers(a), 1);
    }
    EXPECT_EQ(Notifiers(a), 0);
    // The leaf can still change and leave its group.
    for (InstancingNotifier* n : NotifiersOf(a))
        n->NodeAboutToChange(a, ChangeFlag::NewMesh);
    EXPECT_TRUE(group->RemoveChild(a, true));
}
} // namespace InstancingWorldTests

namespace InstancingWorldTests
{
TEST_F(LODInstancingWorldTest, AHostChangeRefilesTheOccurrenceOnceAndOthersAreNotDoubled)
{
    GeometryNode* a = InstancedLeaf(0);
    GeometryNode* b = InstancedLeaf(3);
    GroupNode* group = Group({a, b});
    auto* manager = new StandardObjectManager(filter.Get());
    manager->AddNode(group);
    manager->SyncChanges();
    ASSERT_EQ(OccurrencesOf(a).size(), 1u);
    // The reference does more than keep oldA readable: while it is held, a new occurrence cannot
    // be given the same address, so the pointer comparison after the mesh change is reliable.
    AutoPtr<OccurrenceNode> oldA = OccurrencesOf(a)[0];
    // Outside the instancing mask: the creation run that follows the change
    // finds the occurrence in place and makes none.
    manager->ChangeNode(new LODWorldTests::EditPacket(a, ChangeFlag::ClearSelectionOff, {}));
    manager->SyncChanges();
    EXPECT_EQ(OccurrencesOf(a), std::vector<OccurrenceNode*>({oldA.Get()}));
    // A new mesh withdraws a's occurrence; the run after the change files a
    // new one, and no leaf ends with two.
    manager->ChangeNode(new LODWorldTests::EditPacket(a, ChangeFlag::NewMesh, {}));
    manager->SyncChanges();
    EXPECT_EQ(oldA->Cell(), nullptr);
    ASSERT_EQ(OccurrencesOf(a).size(), 1u);
    EXPECT_NE(OccurrencesOf(a)[0], oldA.Get());
    // The run that refiles a passes over the whole group, so b is counted too: it must keep its
    // one occurrence.
    EXPECT_EQ(OccurrencesOf(b).size(), 1u);
    // Another run over the group adds nothing.
    manager->ChangeNode(new LODWorldTests::EditPacket(group, ChangeFlag::DrawOrderDepth, {}));
    manager->SyncChanges();
    EXPECT_EQ(OccurrencesOf(a).size(), 1u);
    EXPECT_EQ(OccurrencesOf(b).size(), 1u);
    EXPECT_EQ(Notifiers(a), 1);
    EXPECT_EQ(Notifiers(b), 1);
    // Has to go before TearDown releases the filter world the manager was built on.
    delete manager;
}
} // namespace InstancingWorldTests
