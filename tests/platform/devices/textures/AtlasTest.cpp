/*
 * Checks how two kinds of atlas place charts: UniformAtlas in the equal cells of a grid,
 * NonUniformAtlas in shelves as high as their tallest chart. Add returns the index of the new
 * chart, or -1 when it is refused, and a refused chart is not counted. With no size set, an atlas
 * grows and reports the extent it has reached.
 */
#include <gtest/gtest.h>

#include "platform/devices/textures/NonUniformAtlas.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace
{
using Vyx::vec2;
using Vyx::Devices::NonUniformAtlas;
using Vyx::Devices::UniformAtlas;
using Vyx::Objects::AutoPtr;

TEST(UniformAtlas, ChartsTakeTheCellsOfAGridRowByRow)
{
    struct Case
    {
        const char* what;
        vec2<int> atlasSize; // zero: unknown width
        vec2<int> cell;
        int band;
        int count;
        vec2<int> lastOrigin;
        vec2<int> size;
    };
    // In the first row 64 / 16 gives four columns, so chart 5 lies in column 1 of row 1, at (16,
    // 16). In the second, chart 4 opens row 1 at y = 10 + 2 = 12. In the third, chart 2 lies at y
    // = 2 * (4 + 1) = 10, and the height is 10 + 4 = 14.
    const Case cases[] = {
        {"four cells to a row of 64", {64, 64}, {16, 16}, 0, 6, {16, 16}, {64, 64}},
        {"the last cell of a row needs no guard band", {64, 64}, {14, 10}, 2, 5, {0, 12}, {64, 64}},
        {"one cell to a row while the width is unknown", {0, 0}, {8, 4}, 1, 3, {0, 10}, {8, 14}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AutoPtr<UniformAtlas> atlas(new UniformAtlas(c.cell, 1));
        atlas->Size(c.atlasSize);
        atlas->GuardBand(c.band);
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(atlas->Add(nullptr, nullptr, i), i);
        const auto& last = (*atlas)[c.count - 1];
        EXPECT_EQ(last.origin.x, c.lastOrigin.x);
        EXPECT_EQ(last.origin.y, c.lastOrigin.y);
        EXPECT_EQ(last.size.x, c.cell.x);
        EXPECT_EQ(atlas->Size().x, c.size.x);
        EXPECT_EQ(atlas->Size().y, c.size.y);
    }
}

TEST(UniformAtlas, RefusesChartsLargerThanACellOrBelowItsLastRow)
{
    AutoPtr<UniformAtlas> atlas(new UniformAtlas({16, 16}, 1));
    atlas->Size({32, 32});
    const vec2<int> large{17, 4};
    EXPECT_EQ(atlas->Add(nullptr, &large, 0), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(atlas->Add(nullptr, nullptr, i), i);
    // 32 / 16 gives two cells each way, so the fifth chart has no row left.
    EXPECT_EQ(atlas->Add(nullptr, nullptr, 4), -1);
    EXPECT_EQ(atlas->ChartCount(), 4);
    AutoPtr<UniformAtlas> empty(new UniformAtlas({0, 0}, 1));
    // A cell without any extent takes no charts.
    EXPECT_EQ(empty->Add(nullptr, nullptr, 0), -1);
}

TEST(NonUniformAtlas, PacksChartsInShelvesWithinItsWidth)
{
    AutoPtr<NonUniformAtlas> atlas(new NonUniformAtlas(1));
    atlas->Size({32, 32});
    atlas->GuardBand(1);
    const vec2<int> sizes[] = {{10, 8}, {10, 12}, {12, 4}, {20, 5}};
    // Chart 1 starts at 10 + 1 = 11. Chart 2 would run from 22 to 34, past 32, so it opens a shelf
    // at 12 + 1 = 13, below the taller chart. Chart 3 would run from 13 to 33 and opens the next
    // shelf at 13 + 4 + 1 = 18.
    const vec2<int> origins[] = {{0, 0}, {11, 0}, {0, 13}, {0, 18}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(atlas->Add(Vyx::Objects::Intern(u"c"), &sizes[i], i), i);
        EXPECT_EQ((*atlas)[i].origin.x, origins[i].x);
        EXPECT_EQ((*atlas)[i].origin.y, origins[i].y);
    }
    // The tall chart would fit beside chart 3 in width, but 18 + 15 = 33 is more than 32.
    const vec2<int> tall{4, 15}, wide{33, 1};
    EXPECT_EQ(atlas->Add(nullptr, &tall, 9), -1) << "below the atlas";
    EXPECT_EQ(atlas->Add(nullptr, &wide, 9), -1) << "wider than the atlas";
    EXPECT_EQ(atlas->Add(nullptr, nullptr, 9), -1) << "no size";
    EXPECT_EQ(atlas->ChartCount(), 4);

    // The chart of index 1 covers texels 11-20 by 0-11 of 32 x 32.
    const Vyx::vec4<float> uv = (*atlas)[1].UV(atlas->Size());
    EXPECT_FLOAT_EQ(uv.x, 11.0f / 32);
    EXPECT_FLOAT_EQ(uv.w, 12.0f / 32);
}

TEST(NonUniformAtlas, WithoutASizeGrowsOneShelfAndReportsItsExtent)
{
    AutoPtr<NonUniformAtlas> atlas(new NonUniformAtlas(1));
    const vec2<int> a{5, 3}, b{7, 9};
    atlas->Add(nullptr, &a, 0);
    atlas->Add(nullptr, &b, 1);
    // No guard band was set, so the second chart touches the first: the width is 5 + 7 = 12, and
    // the height is the larger of 3 and 9.
    EXPECT_EQ((*atlas)[1].origin.x, 5);
    EXPECT_EQ(atlas->Size().x, 12);
    EXPECT_EQ(atlas->Size().y, 9);
}

} // namespace
