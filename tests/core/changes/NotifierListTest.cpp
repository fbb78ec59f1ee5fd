/*
 * Checks that a node's notifier list can change while it is being walked. Notifiers marked
 * complete stay until the iterator is deleted, while Remove takes effect at once and the walk
 * adjusts to it.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/NotifierList.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(NotifierList, CompletedNotifiersLeaveAtTheEndOfTheWalk)
{
    Ref<TestNode> node;
    Ref<RecordingWorld> w1, w2, w3;
    NotifierList* list = NotifierList::GetFromNode(node, true);
    DependencyNotifier* n1 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w1));
    DependencyNotifier* n2 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w2));
    DependencyNotifier* n3 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w3));
    list->Add(n1);
    list->Add(n2);
    list->Add(n3);

    std::vector<DependencyNotifier*> visited;
    NotifierList::Iterator* it = list->GetIterator();
    while (it->MoveNext())
    {
        visited.push_back(it->Current());
        if (it->Current() == n1)
            n3->SetNotificationComplete(); // ahead of the walk: still visited
    }
    // The walk is over but its iterator still exists, so the completed notifier is counted; Delete
    // brings the count down to 2.
    EXPECT_EQ(list->Count(), 3);
    it->Delete();
    EXPECT_EQ(visited, (std::vector<DependencyNotifier*>{n1, n2, n3}));
    ASSERT_EQ(list->Count(), 2);

    // Removing an entry before the current one makes the walk find its place again.
    Ref<RecordingWorld> w4;
    DependencyNotifier* n4 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w4));
    list->Add(n4);
    it = list->GetIterator();
    ASSERT_TRUE(it->MoveNext());
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), n2);
    // The list is n1, n2, n4 with the walk at n2. Once n1 is gone, n4 moves from index 2 to 1, so
    // stepping on by the old index would miss it.
    list->Remove(n1);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), n4);
    EXPECT_FALSE(it->MoveNext());
    it->Delete();

    // Shares its world with the removed n1 but was never added; removing it must change nothing.
    DependencyNotifier stranger(static_cast<Objects::IWorld*>(w1));
    list->Remove(&stranger);
    EXPECT_EQ(list->Count(), 2);
}
