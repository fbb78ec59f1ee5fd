/*
 * Checks how client states link into a chain ordered by state index, how the iterator passes over
 * inactive ones, and what the default item copy does.
 */
#include "tests/core/states/CountClient.h"

#include "core/states/ClientTraversalState.h"
#include "platform/objects/model/AutoPtr.h"

#include <gtest/gtest.h>

using namespace StateFixtures;

TEST(ClientTraversalState, LinksKeepChainsOrdered)
{
    UString* name = Objects::Intern(u"Test.LinkClient");
    Objects::AutoPtr<ClientTraversalState> head;
    CountClient* second = new CountClient(name);
    second->StateIndex(5);
    EXPECT_TRUE(second->Link(head, true));
    CountClient* same = new CountClient(name);
    same->StateIndex(5);
    EXPECT_FALSE(same->Link(head, true));
    // The refused state did not join the chain, so the test still has to delete it.
    delete same;
    CountClient* first = new CountClient(name);
    first->StateIndex(2);
    EXPECT_TRUE(first->Link(head, true));
    // Index 2 goes ahead of index 5 although it was linked later, which replaces the head.
    EXPECT_EQ(head.Get(), first);
    EXPECT_EQ(first->Next(), second);

    ClientStateIterator it(head.Get());
    EXPECT_FALSE(it.MoveNext()); // nothing active
    second->IsActive(true);
    // Found without a Reset, even though the iterator had just come up empty.
    EXPECT_EQ(it.Next(), second);
    EXPECT_FALSE(it.MoveNext());
    it.Reset();
    EXPECT_TRUE(it.MoveNext());

    // The default item copy is the whole copy.
    CountClient source(name);
    source.mValue = 7;
    first->CopyItemState(&source, 3);
    // 7 plus the 100 that CopyFrom adds, which proves that the default went through CopyFrom.
    EXPECT_EQ(first->mValue, 107);
}
