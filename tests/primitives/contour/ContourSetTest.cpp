/*
 * Checks how contour sets are built, copied, reference-counted and handed to the fill, using one
 * or two small axis-aligned squares whose areas are easy to work out by hand. Borrowing sets are
 * recognised by pointer identity with the caller's arrays, owning sets by differing pointers and
 * by values that survive changes to the source. Several tests then run a fill, directly or through
 * the support helpers, to show that the set still describes the right shape.
 */
#include "primitives/contour/ContourSet.h"
#include "primitives/contour/ContourFill.h"
#include "tests/primitives/contour/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vyx::Tarvik;
using ContourTest::Fill;
using ContourTest::TotalArea;

namespace
{
const std::vector<ZR_Point> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
// Both squares run in the same direction, so the fill rule decides the area: even-odd gives 16 - 4
// = 12, while nonzero would fill the inner square too and give 16.
const std::vector<ZR_Point> kTwoSquares = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                           {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
const int32_t kTwoCounts[] = {4, 4};
} // namespace

TEST(ContourSet, ConstructionCountsPointsAndStartsEmpty)
{
    ZR_Contour_Set_Data two(2, kTwoCounts, kTwoSquares.data(), false);
    EXPECT_EQ(two.mContourCount, 2);
    EXPECT_EQ(two.mPointCount, 8);
    EXPECT_EQ(two.mCounts, kTwoCounts);
    EXPECT_FALSE(two.mOwnsArrays);
    EXPECT_EQ(two.mFillRule, 0);
    EXPECT_EQ(two.mRefCount, 0);
    EXPECT_EQ(two.mProcessingInfo, nullptr);
    EXPECT_EQ(two.mNormalized, nullptr);

    // The counts array still holds 4 and 4 here, so a point count of 0 shows that the contour
    // count limits what is summed.
    ZR_Contour_Set_Data none(0, kTwoCounts, kTwoSquares.data(), false);
    EXPECT_EQ(none.mPointCount, 0);

    // This constructor takes a point count instead of a counts array, so mCounts has to point at
    // the set's own mSingleCount.
    ZR_Contour_Set_Data single(4, kSquare.data(), false);
    EXPECT_EQ(single.mContourCount, 1);
    EXPECT_EQ(single.mSingleCount, 4);
    EXPECT_EQ(single.mCounts, &single.mSingleCount);
    EXPECT_EQ(single.mPointCount, 4);

    // Zero points give zero contours, not one contour of length zero.
    ZR_Contour_Set_Data empty(0, kSquare.data(), false);
    EXPECT_EQ(empty.mContourCount, 0);
}

TEST(ContourSet, OwningSetCopiesTheArrays)
{
    std::vector<ZR_Point> points = kTwoSquares;
    std::vector<int32_t> counts(kTwoCounts, kTwoCounts + 2);
    ZR_Contour_Set_Data set(2, counts.data(), points.data(), true);
    ASSERT_TRUE(set.mOwnsArrays);
    EXPECT_NE(set.mPoints, points.data());
    EXPECT_NE(set.mCounts, counts.data());
    // Writing to the caller's arrays after construction must not show through in the set.
    points[0].x = 99;
    counts[0] = 1;
    EXPECT_EQ(set.mPoints[0].x, 0.0f);
    EXPECT_EQ(set.mCounts[0], 4);
}

TEST(ContourSet, CopyOfOwningSetOutlivesTheSource)
{
    ZR_Contour_Set_Data* source = new ZR_Contour_Set_Data(2, kTwoCounts, kTwoSquares.data(), true);
    source->mFillRule = 1;
    ContourTest::Fill(*source); // gives the source a processing record and a normalized set
    ASSERT_NE(source->mNormalized, nullptr);

    // Copy takes over the geometry only: the reference count, the fill rule of 1, the processing
    // record and the normalized set all start afresh.
    ZR_Contour_Set_Data* copy = source->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mRefCount, 0);
    EXPECT_EQ(copy->mFillRule, 0);
    EXPECT_EQ(copy->mProcessingInfo, nullptr);
    EXPECT_EQ(copy->mNormalized, nullptr);
    EXPECT_TRUE(copy->mOwnsArrays);
    EXPECT_NE(copy->mPoints, source->mPoints);
    // The count goes from 0 to 1 and back to 0, which makes Release return true; source is not
    // used after this.
    source->AddRef();
    EXPECT_TRUE(source->Release());

    ASSERT_EQ(copy->mContourCount, 2);
    EXPECT_EQ(copy->mCounts[1], 4);
    // Index 6 is the third point of the second contour, (3, 3), so this reaches past the first
    // contour's four points.
    EXPECT_EQ(copy->mPoints[6].x, 3.0f);
    EXPECT_DOUBLE_EQ(TotalArea(Fill(*copy)), 12.0); // even-odd: the inner square is a hole
    delete copy;
}

TEST(ContourSet, CopyOfBorrowedSingleContourKeepsItsOwnCount)
{
    ZR_Contour_Set_Data* source = new ZR_Contour_Set_Data(4, kSquare.data(), false);
    ZR_Contour_Set_Data* copy = source->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->mOwnsArrays);
    EXPECT_EQ(copy->mPoints, kSquare.data()); // the points stay borrowed
    EXPECT_EQ(copy->mCounts, &copy->mSingleCount);
    // If the copy had taken over the source's mCounts pointer, it would now point into a deleted
    // object.
    delete source;
    ASSERT_EQ(copy->mCounts[0], 4);
    EXPECT_DOUBLE_EQ(TotalArea(Fill(*copy)), 4.0);
    delete copy;
}

TEST(ContourSet, HolderTakesAndReleasesItsReference)
{
    ZR_Contour_Set_Data* holder = nullptr;
    ZR_Release_Holder(holder); // an empty holder is left alone
    ASSERT_TRUE(ZR_Hold_Contour(holder, 4, kSquare.data()));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->mRefCount, 1);
    EXPECT_TRUE(holder->mOwnsArrays);
    EXPECT_NE(holder->mPoints, kSquare.data());

    holder->AddRef(); // a second holder
    ZR_Contour_Set_Data* second = holder;
    // The count drops from 2 to 1, so Release returns false and the object stays valid for the
    // remaining holder.
    EXPECT_FALSE(second->Release());
    EXPECT_EQ(holder->mRefCount, 1);

    ZR_Release_Holder(holder);
    EXPECT_EQ(holder, nullptr);
}

TEST(ContourSet, ForwardOutputCallsTheClosureWithItsContext)
{
    struct Seen
    {
        int calls = 0;
        float firstX = -1;
    } seen;
    // The lambda captures nothing, so its state travels through the context pointer; firstX starts
    // at -1, a value no corner of the square has.
    ZR_Output_Closure closure{[](const float* a, const float*, const float*, void* context)
                              {
                                  Seen* s = static_cast<Seen*>(context);
                                  if (s->calls++ == 0)
                                      s->firstX = a[0];
                              },
                              &seen};
    ZR_Contour_Set_Data set(4, kSquare.data(), false);
    ZR_Process_Contours(&set, &ZR_Forward_Output, &closure);
    // A four-point square is filled with two triangles, one call each.
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.firstX, 0.0f);
}

TEST(ContourSet, SetsWithoutContoursOrPointsFillNothing)
{
    ZR_Contour_Set_Data noContours(0, kTwoCounts, kTwoSquares.data(), false);
    // The counts promise eight points but the point array is null; the fill must report completion
    // without attaching a processing record.
    ZR_Contour_Set_Data noPoints(2, kTwoCounts, nullptr, false);
    for (ZR_Contour_Set_Data* set : {&noContours, &noPoints})
    {
        bool complete = false;
        EXPECT_TRUE(Fill(*set, &complete).empty());
        EXPECT_TRUE(complete);
        EXPECT_EQ(set->mProcessingInfo, nullptr);
    }
}
