#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/meshes/LineSupplement.h"

namespace
{
using Vyx::Devices::LineSupplement;
using Polylines = std::vector<std::vector<Vyx::vec3<float>>>;

TEST(LineSupplement, JoinsTouchingSegmentsThatTurnLessThanTheBreakAngle)
{
    struct Case
    {
        std::vector<float> xyz; // two points per segment
        float angle;
        std::vector<size_t> sizes; // points per polyline, in order
    };
    const Case cases[] = {
        // Collinear, end to end, given in any order and direction.
        {{0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0}, 25, {3}},
        {{1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0}, 25, {3}},
        {{2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 25, {4}},
        // A right angle breaks at 25 degrees, joins at 95.
        {{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0}, 25, {2, 2}},
        {{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0}, 95, {3}},
        // Coincident in x-y only (z differs) still joins; apart does not.
        {{0, 0, 0, 1, 0, 0, 1, 0, 5, 2, 0, 5}, 25, {3}},
        {{0, 0, 0, 1, 0, 0, 1.5f, 0, 0, 2, 0, 0}, 25, {2, 2}},
        {{}, 25, {}},
    };
    for (const Case& c : cases)
    {
        Polylines out;
        ASSERT_TRUE(LineSupplement::JoinLineListInXYProj(c.xyz.data(), int(c.xyz.size() / 3), out, c.angle));
        ASSERT_EQ(out.size(), c.sizes.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].size(), c.sizes[i]) << i;
    }
    // The points are the segments' ends, in walking order.
    Polylines out;
    const float xyz[] = {1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0};
    ASSERT_TRUE(LineSupplement::JoinLineListInXYProj(xyz, 4, out, 25));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].front().x, 0.0f);
    EXPECT_EQ(out[0][1].x, 1.0f);
    EXPECT_EQ(out[0].back().x, 2.0f);
    EXPECT_FALSE(LineSupplement::JoinLineListInXYProj(xyz, -2, out, 25));
}
} // namespace
