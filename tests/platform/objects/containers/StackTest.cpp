/*
 * Exercises a stack of plain values: reads on an empty stack, growth, cloning, failed allocation
 * and changes of capacity. A counting allocator shows when storage is really requested, and a
 * failing scope makes requests fail for the length of a block.
 */
#include <gtest/gtest.h>

#include "platform/objects/Memory.h"
#include "platform/objects/containers/Stack.h"
#include "platform/objects/model/IClone.h"
#include "tests/platform/objects/TestSupport.h"

using namespace Vyx::Objects;
using VyxTest::Counted;
using VyxTest::CountingAllocator;
using VyxTest::FailingScope;

TEST(Stack, PushPopTopAndGrowth)
{
    CountingAllocator alloc;
    _Stack<Counted*> s;
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    EXPECT_EQ(s.Count(), 0);

    _Stack<unsigned int> styles;
    styles.Push(1);
    styles.Push(2);
    EXPECT_EQ(styles.Capacity(), 2);
    styles.Push(3);
    // The third push finds both slots taken and grows to twice the count plus two: 2 * 2 + 2 = 6.
    EXPECT_EQ(styles.Capacity(), 6);
    EXPECT_EQ(styles.Top(), 3u);
    EXPECT_EQ(styles.Pop(), 3u);
    EXPECT_EQ(styles.Pop(), 2u);
    const int allocations = alloc.Allocations();
    styles.Push(7);
    styles.Push(8);
    EXPECT_EQ(alloc.Allocations(), allocations); // freed slots are reused

    IClone* c = styles.Clone();
    auto* copy = dynamic_cast<_Stack<unsigned int>*>(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Capacity(), 6);
    EXPECT_EQ(copy->Count(), 3);
    // The stack held 1 after two pops, then took 7 and 8, so the clone pops 8, 7, 1.
    EXPECT_EQ(copy->Pop(), 8u);
    EXPECT_EQ(copy->Pop(), 7u);
    EXPECT_EQ(copy->Pop(), 1u);
    EXPECT_FALSE(copy->IsSynchronized());
    delete c;

    _Stack<int> full;
    full.Push(1);
    full.Push(2);
    {
        FailingScope fail(alloc);
        // Capacity 2 is full, so this push needs new storage.
        full.Push(3); // dropped
        EXPECT_EQ(styles.Clone(), nullptr);
    }
    EXPECT_EQ(full.Count(), 2);
    EXPECT_EQ(full.Top(), 2);
}

TEST(Stack, SetCapacityRefusesANegativeCountAndKeepsTheValues)
{
    _Stack<int> s;
    s.Push(1);
    s.Push(2);
    s.Push(3);
    EXPECT_FALSE(s.SetCapacity(-1));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Capacity(), 6);
    EXPECT_EQ(s.Top(), 3);
    // Shrinking below the count keeps the bottom values; zero empties the stack.
    EXPECT_TRUE(s.SetCapacity(2));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Pop(), 2);
    EXPECT_TRUE(s.SetCapacity(0));
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Capacity(), 0);
    // Push must also grow from no storage.
    s.Push(5);
    EXPECT_EQ(s.Top(), 5);
}
