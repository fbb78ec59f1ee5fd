#include "tests/pipeline/lists/RenderListTestSupport.h"

#include "pipeline/lists/SkipSet.h"

#include <cstdlib>

namespace PipelineTests
{
// The C library's generator has a range far beyond 15 bits here: levels must
// still be drawn from [0, 1) and stay within the maximum level.
TEST(SkipSet, LevelsFollowTheLevelProbabilityAndStayWithinTheMaximum)
{
    std::srand(11);
    Objects::SkipSet<int*> set(0.25);
    std::vector<int> values(4000);
    int levels[11] = {};
    for (int i = 0; i < 4000; ++i)
    {
        const int level = set.RandomLevel();
        ASSERT_GE(level, 0);
        ASSERT_LE(level, 10);
        ++levels[level];
        EXPECT_TRUE(set.Insert(&values[size_t(i)]));
    }
    EXPECT_EQ(set.Count(), 4000);
    EXPECT_LE(set.TopLevel(), 10);
    EXPECT_EQ(set.CountAtLevel(0), 4000);
    const int atOne = set.CountAtLevel(1);
    EXPECT_GT(atOne, 800);
    EXPECT_LT(atOne, 1200) << "about a quarter of the nodes reach level 1";
    EXPECT_GT(levels[0], 2700);
    for (int i = 0; i < 4000; i += 2)
        EXPECT_TRUE(set.Remove(&values[size_t(i)]));
    EXPECT_FALSE(set.Remove(&values[0]));
    EXPECT_EQ(set.Count(), 2000);
    EXPECT_TRUE(set.Contains(&values[1]));
}
} // namespace PipelineTests
