/*
 * Checks how directed vertex pairs are hashed and compared, then follows one table from filling
 * through lookup to deletion.
 */
#include <gtest/gtest.h>

#include <limits>

#include "stylization/edges/EdgeTable.h"

namespace Vyx::Graphics
{
namespace
{
TEST(EdgeTableTest, HashIsTheWeightedSumOfTheSixCoordinates)
{
    EdgeTable::VertexPairHasher hasher;
    struct Case
    {
        // Expected values are the weighted sum cut to a whole number; NaN, infinity and sums too
        // large for 64 bits give 0. Six ones add up the weights to 160.
        EdgeTable::VertexPair pair;
        uint64_t hash;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0}, 11},
        {{0, 1, 0, 0, 0, 0}, 17},
        {{1, 1, 1, 1, 1, 1}, 160},
        {{0.5f, 0, 0, 0, 0, 0}, 5},                                // 5.5 truncated
        {{-1, 0, 0, 0, 0, 0}, uint64_t(int64_t(-11))},             // negative sums keep their bits
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0}, 0},
        {{std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0}, 0},
        {{3e37f, 0, 0, 0, 0, 3e37f}, 0},                           // beyond 64 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasher.Hash(c.pair), c.hash) << c.pair.x1;
    EXPECT_TRUE(hasher.Equals({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(hasher.Equals({1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3})) << "pairs are directed";
}

TEST(EdgeTableTest, TableMapsPairsAndDeletionClearsThePointer)
{
    auto* table = new EdgeTable;
    table->polygons.push_back({{vec3<float>(0, 0, 0), vec3<float>(1, 0, 0), vec3<float>(0, 1, 0)}});
    table->edges.Add({0, 0, 0, 1, 0, 0}, EdgeTable::EdgeSet{{{0, 0}}});
    // FindOrAdd has to return the stored set by reference, or the pushed entry would be lost and
    // the size check below would fail.
    table->edges.FindOrAdd({1, 0, 0, 0, 1, 0}, EdgeTable::EdgeSet{}).edges.push_back({0, 1});
    EXPECT_EQ(table->edges.Count(), 2);
    ASSERT_NE(table->edges.Find({1, 0, 0, 0, 1, 0}), nullptr);
    EXPECT_EQ(table->edges.Find({1, 0, 0, 0, 1, 0})->edges.size(), 1u);
    // The second pair with its ends swapped: direction is part of the key.
    EXPECT_EQ(table->edges.Find({0, 1, 0, 1, 0, 0}), nullptr);
    DeleteEdgeTable(table);
    EXPECT_EQ(table, nullptr);
    // The pointer is null by now, so this checks that deleting no table does nothing.
    DeleteEdgeTable(table);
}
} // namespace
} // namespace Vyx::Graphics
