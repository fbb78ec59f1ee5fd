/*
 * Checks how boxes, points and matrices move between frames that differ by an origin offset, with
 * a null locale standing for world space. A conversion adds the source origin and subtracts the
 * target origin. A strategy divides space into grid cells and hands out the same locale pointer
 * for positions in the same cell, so the tests compare locales by address.
 */
#include <gtest/gtest.h>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/Matrix.h"
#include "platform/objects/math/Vector.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Locales, NullIsWorldSpaceAndOffsetsCompose)
{
    ALocale far(vec3<double>{1e6, 0, 0});
    SBox3 box({1, 1, 1}, {2, 2, 2});
    ALocaleStrategy::TransformBox(box, nullptr, nullptr);
    EXPECT_EQ(box, SBox3({1, 1, 1}, {2, 2, 2}));
    ALocaleStrategy::TransformBox(box, &far, nullptr);
    EXPECT_EQ(box, SBox3({1e6 + 1, 1, 1}, {1e6 + 2, 2, 2}));
    ALocaleStrategy::TransformBox(box, nullptr, &far);
    EXPECT_EQ(box, SBox3({1, 1, 1}, {2, 2, 2}));

    // A node matrix in a far locale, then its parent in world space.
    ADevMatrix m = ADevMatrix::Translation({1, 0, 0});
    ADevMatrix parent = ADevMatrix::Scaling(2, 2, 2);
    const ALocale* locale = &far;
    // The last argument is also an output: it goes from far to null because the product ends in
    // world space. The local x of 1 becomes 1000001 before the parent doubles it to 2000002.
    ADevMatrix r = ALocaleStrategy::Multiply(&m, &far, &parent, nullptr, locale);
    EXPECT_EQ(locale, nullptr);
    vec3<double> p = r.TransformPoint(vec3<double>{0, 0, 0});
    EXPECT_EQ(p.x, 2.0 * (1e6 + 1));
    r = ALocaleStrategy::Multiply(&m, nullptr, nullptr, nullptr, locale);
    EXPECT_EQ(r, m);

    ADevMatrix moved = ALocaleStrategy::CalculateTransform(m, &far, nullptr);
    EXPECT_EQ(moved.M41(), float(1e6 + 1));
    vec3<double> q = ALocaleStrategy::TransformPoint(vec3<double>{5, 0, 0}, nullptr, &far);
    EXPECT_EQ(q.x, 5 - 1e6);
}

TEST(Locales, StrategyChoosesOneLocalePerGridCell)
{
    ALocaleStrategy strategy(1000.0);
    vec3<double> converted;
    EXPECT_EQ(strategy.OffsetLocale({10, 20, 30}, converted), nullptr); // near the origin: world space
    // Each axis rounds down to a multiple of 1000, also below zero: z = -10 falls in the cell at
    // -1000 and leaves 990, where rounding towards zero would leave -10.
    ALocale* a = strategy.OffsetLocale({2500.5, 10, -10}, converted);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Origin().x, 2000.0);
    EXPECT_EQ(a->Origin().z, -1000.0);
    EXPECT_EQ(converted.x, 500.5);
    EXPECT_EQ(converted.z, 990.0);
    EXPECT_EQ(a->Strategy(), &strategy);
    EXPECT_EQ(strategy.OffsetLocale({2999, 999, -1}, converted), a); // the same cell, the same pointer

    mat4<double> world{};
    for (int i = 0; i < 4; ++i)
        world.at(i, i) = 1.0;
    world.at(3, 0) = 2400.0; // translation row
    ALocale* l = strategy.ComputeLocale(world, {100, 0, 0});
    ASSERT_NE(l, nullptr);
    // World x is 2500, in the same 2000 column as a, but z = 0 rounds down to 0 and not to -1000.
    EXPECT_NE(l, a); // another cell
    EXPECT_EQ(l, strategy.OffsetLocale({2500, 0, 0}, converted));
    ADevMatrix local = l->ComputeMatrix(world, {100, 0, 0});
    EXPECT_EQ(local.M41(), 500.0f); // 100 + 2400 - 2000
    EXPECT_EQ(local.M11(), 1.0f);
}
