/*
 * Drives the clip region manager and the histogram on the CPU through their public calls and
 * compares the results with hand-derived numbers. Init places nested cubes of 128 voxels per axis
 * around a camera, Update shifts them, and Region then reports the box each moved axis uncovered,
 * in voxel coordinates and wrapped texture addresses. The tests read LevelCoordMin and Region
 * after each Init or Update, since both describe the latest call. The histogram test feeds
 * distances into bins and reads bin edges back.
 */
#include <gtest/gtest.h>

#include "platform/devices/voxels/ClipRegionManager.h"
#include "platform/devices/voxels/VCTHistogram.h"
#include "platform/objects/model/AutoPtr.h"

namespace DeviceTests
{
using Vyx::vec3;
using Vyx::Utilities::ClipRegion;
using Vyx::Utilities::ClipRegionAxis;
using Vyx::Utilities::ClipRegionManager;
using Vyx::Utilities::VCTHistogram;

namespace
{
::testing::AssertionResult Same(const vec3<int>& a, const vec3<int>& b)
{
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}
} // namespace

TEST(ClipRegionManagerTest, InitPlacesEveryLevelAroundTheCameraAndMarksItWhole)
{
    Vyx::Objects::AutoPtr<ClipRegionManager> held = Vyx::Objects::MakeShared<ClipRegionManager>();
    ClipRegionManager& m = *held;
    EXPECT_EQ(m.Region(0), nullptr) << "no records before Init";
    // A zero scale is refused and leaves the manager without regions, so the valid Init below
    // starts from the same empty state.
    EXPECT_FALSE(m.Init({0, 0, 0}, 0.0f));
    EXPECT_FALSE(m.HasRegions());
    ASSERT_TRUE(m.Init({1.0f, 2.0f, -3.0f}, 32.0f));
    EXPECT_EQ(m.initScale, 32.0f);
    EXPECT_EQ(m.activeLevel, -1);
    for (int l = 0; l < ClipRegionManager::kLevelCount; ++l)
    {
        SCOPED_TRACE(l);
        // Sizes double per level, from 32 / 128 = 0.25 at level 0 to 32 * 32 / 128 = 8 at level 5.
        const float size = 32.0f * float(1 << l) / 128.0f;
        EXPECT_FLOAT_EQ(m.VoxelSize(l), size);
        const vec3<int> lowest = m.LevelCoordMin(l);
        // The camera's voxel lies in the middle of the cube, origins even.
        for (int axis = 0; axis < 3; ++axis)
        {
            const int c = axis == 0 ? lowest.x : (axis == 1 ? lowest.y : lowest.z);
            const float p = axis == 0 ? 1.0f : (axis == 1 ? 2.0f : -3.0f);
            EXPECT_EQ(c % 2, 0);
            // The centre is c + 64, and the two voxels of slack on either side leave room for the
            // even origin. At level 0, x = 1 is voxel 4, so c may be -60 or -58.
            EXPECT_GE(p / size, float(c + 62));
            EXPECT_LT(p / size, float(c + 66));
        }
        const ClipRegion* r = m.Region(l);
        ASSERT_NE(r, nullptr);
        // A whole cube is reported through the first axis entry alone; the other two stay invalid
        // so that nothing is covered twice.
        EXPECT_TRUE(r->axes[0].valid);
        EXPECT_FALSE(r->axes[1].valid);
        EXPECT_FALSE(r->axes[2].valid);
        EXPECT_TRUE(Same(r->axes[0].origin, lowest));
        EXPECT_TRUE(Same(r->axes[0].extent, {128, 128, 128}));
        // In C++ the remainder of a negative number is not positive, hence the added 128: an
        // origin of -60 wraps to 68.
        EXPECT_TRUE(Same(r->axes[0].textureMin, {((lowest.x % 128) + 128) % 128, ((lowest.y % 128) + 128) % 128,
                                                 ((lowest.z % 128) + 128) % 128}));
    }
    EXPECT_EQ(m.Region(6), nullptr);
    EXPECT_EQ(m.Region(-1), nullptr);
}

TEST(ClipRegionManagerTest, AMoveUncoversOneSlabPerMovedAxisAtItsCyclicAddress)
{
    Vyx::Objects::AutoPtr<ClipRegionManager> held = Vyx::Objects::MakeShared<ClipRegionManager>();
    ClipRegionManager& m = *held;
    ASSERT_TRUE(m.Init({0, 0, 0}, 32.0f));
    const vec3<int> before = m.LevelCoordMin(0);
    // Level 0 voxels are 0.25 wide: +1 along x is 4 voxels, -0.5 along z is 2.
    m.Update({1.0f, 0.0f, -0.5f});
    const ClipRegion* r = m.Region(0);
    ASSERT_NE(r, nullptr);
    const vec3<int> now = m.LevelCoordMin(0);
    EXPECT_TRUE(Same(now, {before.x + 4, before.y, before.z - 2}));
    const ClipRegionAxis& x = r->axes[0];
    ASSERT_TRUE(x.valid);
    // The old cube ended just before before.x + 128, so the four new planes start there. Modulo
    // 128 that is the address of before.x, so they take the texels of the four planes that left.
    EXPECT_TRUE(Same(x.origin, {before.x + 128, now.y, now.z})) << "the slab entered on the +x side";
    EXPECT_TRUE(Same(x.extent, {4, 128, 128}));
    EXPECT_TRUE(Same(x.textureMin, {((before.x + 128) % 128 + 128) % 128, ((now.y % 128) + 128) % 128,
                                    ((now.z % 128) + 128) % 128}));
    EXPECT_FALSE(r->axes[1].valid);
    const ClipRegionAxis& z = r->axes[2];
    ASSERT_TRUE(z.valid);
    // Moving down uncovers planes at the low face, so this slab starts at the new origin. It spans
    // the full 128 in x and therefore overlaps the x slab in a 4 x 128 x 2 corner.
    EXPECT_TRUE(Same(z.origin, now)) << "the slab entered on the -z side";
    EXPECT_TRUE(Same(z.extent, {128, 128, 2}));
    EXPECT_FLOAT_EQ(z.voxelSize, 0.25f);
    // Level 5 (8-unit voxels) did not move a step along x.
    EXPECT_FALSE(m.Region(5)->axes[0].valid);
    // Standing still clears the regions; a jump beyond the cube marks it whole.
    m.Update({1.0f, 0.0f, -0.5f});
    EXPECT_FALSE(m.Region(0)->axes[0].valid || m.Region(0)->axes[2].valid);
    // 99 units are 396 voxels at level 0, more than 128, so no part of the old cube remains.
    m.Update({100.0f, 0.0f, -0.5f});
    EXPECT_TRUE(Same(m.Region(0)->axes[0].extent, {128, 128, 128}));
}

TEST(ClipRegionManagerTest, WithAnActiveLevelOnlyThatLevelFollowsAndTheOthersKeepTheirPlace)
{
    Vyx::Objects::AutoPtr<ClipRegionManager> held = Vyx::Objects::MakeShared<ClipRegionManager>();
    ClipRegionManager& m = *held;
    ASSERT_TRUE(m.Init({0, 0, 0}, 32.0f));
    const vec3<int> level0 = m.LevelCoordMin(0);
    m.activeLevel = 1;
    m.Update({4.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Same(m.LevelCoordMin(0), level0)) << "level 0 waits for its turn";
    EXPECT_FALSE(m.Region(0)->axes[0].valid);
    EXPECT_TRUE(m.Region(1)->axes[0].valid);
    // Its turn: the whole move is uncovered at once.
    m.activeLevel = 0;
    // The camera has not moved since the last Update, yet level 0 reports 4 / 0.25 = 16 voxels: a
    // shift is measured from the level's own last placement, not from the previous camera
    // position.
    m.Update({4.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Same(m.Region(0)->axes[0].extent, {16, 128, 128}));
}

TEST(VCTHistogramTest, PercentagesAndCountsAreDistancesAndAnEmptyHistogramAnswersZero)
{
    VCTHistogram h;
    h.Reset(2.0f, 10);
    EXPECT_EQ(h.GetPercentage(0.5f), 0.0f);
    EXPECT_EQ(h.GetCount(3), 0.0f);
    for (float d : {0.5f, 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f, 13.0f, 15.0f, 100.0f})
        h.AddSample(d);
    EXPECT_EQ(h.SampleCount(), 10);
    // The answer is the upper edge of the bin where the running count reaches the share: 2 of 10
    // samples are reached in bin 0, which ends at 2.
    EXPECT_FLOAT_EQ(h.GetPercentage(0.2f), 2.0f);  // two samples in bin 0
    EXPECT_FLOAT_EQ(h.GetPercentage(0.5f), 8.0f);  // the fifth in bin 3
    EXPECT_FLOAT_EQ(h.GetPercentage(1.0f), 20.0f); // the far one went to the last bin
    // Bin 2 covers 4 to 6, and its upper edge is returned.
    EXPECT_FLOAT_EQ(h.GetCount(2), 6.0f);
    EXPECT_FLOAT_EQ(h.GetCount(30), 20.0f) << "a bin past the end is the last";
    h.Reset(2.0f, 10);
    h.AddSample(1.0f);
    // Bin 5 would end at 12, but the only sample lies in bin 0, which ends at 2. This also needs
    // Reset to drop the earlier samples, as the one at 100 would lift the cap.
    EXPECT_FLOAT_EQ(h.GetCount(5), 2.0f) << "capped by the farthest sample";
}
} // namespace DeviceTests
