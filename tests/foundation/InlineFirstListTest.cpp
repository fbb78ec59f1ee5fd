#include "foundation/InlineFirstList.h"

#include <gtest/gtest.h>

#include <vector>

using Vyx::Graphics::InlineFirstList;

namespace
{
std::vector<int> Values(const InlineFirstList<int>& list)
{
    std::vector<int> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list[i]);
    return values;
}
} // namespace

// The first value lives in place; the values stay in order as the list
// leaves its place for storage of its own and grows there, and as values are
// taken out before, between and after the others.
TEST(InlineFirstList, KeepsOrderAcrossGrowthAndRemoval)
{
    InlineFirstList<int> list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(7), -1);
    for (int v = 1; v <= 9; ++v)
        ASSERT_TRUE(list.Add(v * 10));
    EXPECT_EQ(Values(list), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(list.IndexOf(40), 3);
    EXPECT_TRUE(list.Contains(90));

    list.RemoveAt(0);
    list.RemoveAt(3);
    list.RemoveAt(list.Count() - 1);
    EXPECT_EQ(Values(list), (std::vector<int>{20, 30, 40, 60, 70, 80}));

    list.Truncate(2);
    ASSERT_TRUE(list.Add(5));
    EXPECT_EQ(Values(list), (std::vector<int>{20, 30, 5}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    ASSERT_TRUE(list.Add(1));
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

// A list of one value taken out and refilled keeps working in place, and a
// copy starts empty, so that two lists never share what their values own.
TEST(InlineFirstList, OneValueInPlaceAndCopiesStartEmpty)
{
    InlineFirstList<int> list;
    ASSERT_TRUE(list.Add(3));
    list.RemoveAt(0);
    EXPECT_EQ(list.Count(), 0);
    ASSERT_TRUE(list.Add(4));
    EXPECT_EQ(Values(list), (std::vector<int>{4}));

    ASSERT_TRUE(list.Add(8));
    const InlineFirstList<int> copy(list);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 8}));
}
