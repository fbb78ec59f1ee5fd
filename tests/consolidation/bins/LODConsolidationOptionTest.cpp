/*
 * Pins down how LODConsolidationOption stores its settings: the defaults, which values its setters
 * refuse, and what assignment carries over. A refused value leaves the earlier one in place and
 * raises no error, so each check sets a known good value, tries a bad one and reads the field
 * again. Each test works on its own option objects and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "consolidation/bins/LODConsolidationOption.h"

namespace
{
using Vyx::Graphics::LODConsolidationOption;

TEST(LODConsolidationOptionTest, DefaultsOfEveryField)
{
    LODConsolidationOption o;
    EXPECT_EQ(o.MaxPrimitiveCount(), 4000000);
    EXPECT_EQ(o.MaxConsolidationSize(), 8000000);
    EXPECT_EQ(o.MinCellCapacity(), 20);
    EXPECT_EQ(o.MaxConsolidationCellCount(), 100);
    EXPECT_EQ(o.MaxConsolidationLOD(), 15);
    EXPECT_EQ(o.FrameDelayLimit(), 0);
    EXPECT_FALSE(o.EnableBackgroundConsolidation());
    EXPECT_TRUE(o.PageToDisk());
    EXPECT_FALSE(o.HighlightConsolidatedNodes());
    EXPECT_TRUE(o.CopyConsolidationUsingGPU());
    EXPECT_FLOAT_EQ(o.ThresholdForLeafCompression(), 0.9f);
    EXPECT_FALSE(o.UseBundle());
    EXPECT_FALSE(o.EnableMultiDraw());
    // Asked of the class and not of an object, unlike the other settings here.
    EXPECT_TRUE(LODConsolidationOption::CheckConsolidationResourceLeak());
}

// The four counts ignore values of 0 or less and take any positive one.
TEST(LODConsolidationOptionTest, CountsIgnoreValuesBelowOne)
{
    // Setter and getter share one name, so each case wraps the pair in lambdas, which lets a
    // single loop run the same checks on all four counts.
    struct Case
    {
        const char* name;
        std::function<void(LODConsolidationOption&, int)> set;
        std::function<int(LODConsolidationOption&)> get;
    };
    const Case cases[] = {
        {"MaxPrimitiveCount", [](LODConsolidationOption& o, int v) { o.MaxPrimitiveCount(v); },
         [](LODConsolidationOption& o) { return o.MaxPrimitiveCount(); }},
        {"MaxConsolidationSize", [](LODConsolidationOption& o, int v) { o.MaxConsolidationSize(v); },
         [](LODConsolidationOption& o) { return o.MaxConsolidationSize(); }},
        {"MinCellCapacity", [](LODConsolidationOption& o, int v) { o.MinCellCapacity(v); },
         [](LODConsolidationOption& o) { return o.MinCellCapacity(); }},
        {"MaxConsolidationCellCount",
         [](LODConsolidationOption& o, int v) { o.MaxConsolidationCellCount(v); },
         [](LODConsolidationOption& o) { return o.MaxConsolidationCellCount(); }},
    };
    for (const Case& c : cases)
    {
        LODConsolidationOption o;
        // 7 differs from all four defaults. Reading 7 again after a bad value therefore shows that
        // the value was ignored, and not that the field fell back to its default.
        c.set(o, 7);
        EXPECT_EQ(c.get(o), 7) << c.name;
        for (int bad : {0, -1, -5, std::numeric_limits<int>::min()})
        {
            c.set(o, bad);
            EXPECT_EQ(c.get(o), 7) << c.name << " with " << bad;
        }
        // 1 is the smallest value accepted, right next to the refused 0.
        c.set(o, 1);
        EXPECT_EQ(c.get(o), 1) << c.name;
    }
}

TEST(LODConsolidationOptionTest, LevelAndDelayStoreAnyValue)
{
    LODConsolidationOption o;
    // Unlike the counts, these two fields accept negative values, and 40 shows that the level is
    // not capped at its default of 15.
    o.MaxConsolidationLOD(-1);
    o.FrameDelayLimit(-3);
    EXPECT_EQ(o.MaxConsolidationLOD(), -1);
    EXPECT_EQ(o.FrameDelayLimit(), -3);
    o.MaxConsolidationLOD(40);
    EXPECT_EQ(o.MaxConsolidationLOD(), 40);
}

TEST(LODConsolidationOptionTest, LeafCompressionThresholdStaysWithinZeroAndOne)
{
    LODConsolidationOption o;
    // Both ends of the range are valid values, so 1 and 0 must be stored as given.
    o.ThresholdForLeafCompression(1.0f);
    EXPECT_FLOAT_EQ(o.ThresholdForLeafCompression(), 1.0f);
    o.ThresholdForLeafCompression(0.0f);
    EXPECT_FLOAT_EQ(o.ThresholdForLeafCompression(), 0.0f);
    // Bad values are ignored, not clamped: 1.5 after 0.0 leaves 0.0, where clamping would give
    // 1.0. NaN needs its own case because it compares false with both bounds, so a test for "below
    // 0 or above 1" would let it through.
    for (float bad :
         {1.5f, -0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        o.ThresholdForLeafCompression(bad);
        EXPECT_FLOAT_EQ(o.ThresholdForLeafCompression(), 0.0f) << bad;
    }
    o.ThresholdForLeafCompression(0.25f);
    EXPECT_FLOAT_EQ(o.ThresholdForLeafCompression(), 0.25f);
}

TEST(LODConsolidationOptionTest, BundlesAreNeverUsedWhateverIsSet)
{
    LODConsolidationOption o;
    // The setter can be called, but the getter still answers false.
    o.UseBundle(true);
    EXPECT_FALSE(o.UseBundle());
}

TEST(LODConsolidationOptionTest, CopiesTakeEveryField)
{
    LODConsolidationOption a;
    // Every value set here differs from its default, so a field skipped by the assignment would
    // show up as its default in the checks below. UseBundle is left out because its getter answers
    // false whatever is set.
    a.MaxPrimitiveCount(11);
    a.MaxConsolidationSize(12);
    a.MinCellCapacity(13);
    a.MaxConsolidationCellCount(14);
    a.MaxConsolidationLOD(3);
    a.FrameDelayLimit(2);
    a.EnableBackgroundConsolidation(true);
    a.PageToDisk(false);
    a.HighlightConsolidatedNodes(true);
    a.CopyConsolidationUsingGPU(false);
    a.ThresholdForLeafCompression(0.5f);
    a.EnableMultiDraw(true);
    LODConsolidationOption b;
    b = a;
    LODConsolidationOption c;
    // b is checked again after it has been moved from, so move assignment must leave the source's
    // fields as they were, just as a copy does.
    c = std::move(b);
    for (LODConsolidationOption* o : {&b, &c})
    {
        EXPECT_EQ(o->MaxPrimitiveCount(), 11);
        EXPECT_EQ(o->MaxConsolidationSize(), 12);
        EXPECT_EQ(o->MinCellCapacity(), 13);
        EXPECT_EQ(o->MaxConsolidationCellCount(), 14);
        EXPECT_EQ(o->MaxConsolidationLOD(), 3);
        EXPECT_EQ(o->FrameDelayLimit(), 2);
        EXPECT_TRUE(o->EnableBackgroundConsolidation());
        EXPECT_FALSE(o->PageToDisk());
        EXPECT_TRUE(o->HighlightConsolidatedNodes());
        EXPECT_FALSE(o->CopyConsolidationUsingGPU());
        EXPECT_FLOAT_EQ(o->ThresholdForLeafCompression(), 0.5f);
        EXPECT_TRUE(o->EnableMultiDraw());
    }
}
} // namespace
