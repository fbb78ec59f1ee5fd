/*
 * Checks two ways of running strokes on past their ends. Overshoot moves the ends within the
 * buffer it is given, while Extend reads one buffer and writes to a second one made with the same
 * vertex format. Lines builds the inputs, and Draw repeats the table lookup behind each extension
 * length, so the expected positions follow from the jitter table and the order of the draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/sketch/JitterTable.h"
#include "stylization/sketch/LineExtensionFragment.h"
#include "stylization/sketch/OvershootFragment.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Testing::PositionOf;

// The inner vectors hold x, y, z for each vertex, hence the division by 3; the closed flag applies
// to every polyline.
Objects::AutoPtr<EditableLineBuffer> Lines(const std::vector<std::vector<float>>& polylines, bool closed = false)
{
    auto b = Testing::PositionBuffer();
    for (const auto& xyz : polylines)
        b->AddPolyline(xyz.data(), int(xyz.size() / 3), closed);
    return b;
}

TEST(OvershootFragmentTest, OpenEndsRunOnFadedByLength)
{
    // The shift rises from 0 at length 10 to 4 at length 30 and is level outside that range:
    // length 20 gives (20 - 10) / (30 - 10) * 4 = 2, and 50 still gives 4.
    struct Case
    {
        float length, moved;
    } cases[] = {{20, 2}, {5, 0}, {50, 4}, {30, 4}, {10, 0}};
    for (const Case& c : cases)
    {
        auto b = Lines({{0, 0, 0.6f, c.length, 0, 0.6f}});
        OvershootFragment::Overshoot(*b, 10, 30, 4);
        EXPECT_NEAR(PositionOf(*b, 0).x, -c.moved, 1e-5f) << c.length;
        EXPECT_NEAR(PositionOf(*b, 1).x, c.length + c.moved, 1e-5f) << c.length;
    }
    // An end at depth 0.5 or less stays; closed polylines stay; an end on its
    // neighbour has no direction and stays.
    auto shallow = Lines({{0, 0, 0.5f, 0, 40, 0.9f}});
    OvershootFragment::Overshoot(*shallow, 10, 30, 4);
    EXPECT_EQ(PositionOf(*shallow, 0).y, 0.0f);
    EXPECT_NEAR(PositionOf(*shallow, 1).y, 44.0f, 1e-5f);
    auto square = Lines({{0, 0, 0.9f, 40, 0, 0.9f, 40, 40, 0.9f, 0, 40, 0.9f}}, true);
    OvershootFragment::Overshoot(*square, 10, 30, 4);
    EXPECT_EQ(PositionOf(*square, 0).x, 0.0f);
    // The end that does have a direction still moves: the line is 35 long, above 30, so it gets
    // the full 4.
    auto folded = Lines({{5, 5, 0.9f, 5, 5, 0.9f, 40, 5, 0.9f}});
    OvershootFragment::Overshoot(*folded, 10, 30, 4);
    EXPECT_EQ(PositionOf(*folded, 0).x, 5.0f);
    EXPECT_NEAR(PositionOf(*folded, 2).x, 44.0f, 1e-5f);
}

// The extension for table entry k: an entry near 0 gives almost 20, one near 1 almost 5. Entry 0,
// 0.51387, gives 20 - 0.51387 * 15, about 12.29.
float Draw(int k)
{
    return 20.0f + JitterTable[k] * (5.0f - 20.0f);
}

TEST(LineExtensionFragmentTest, EndsAndSharpCornersRunOn)
{
    const LineExtensionFragment::Settings defaults;
    // A straight open polyline: both ends extended, the middle untouched.
    auto straight = Lines({{0, 0, 0.5f, 30, 0, 0.5f, 60, 0, 0.5f}});
    EditableLineBuffer out(&straight->GetVertexFormat());
    ASSERT_TRUE(LineExtensionFragment::Extend(*straight, defaults, out));
    ASSERT_EQ(out.Polylines().size(), 1u);
    ASSERT_EQ(out.VertexCount(), 3);
    EXPECT_NEAR(PositionOf(out, 0).x, -Draw(0), 1e-4f);
    EXPECT_EQ(PositionOf(out, 1).x, 30.0f);
    EXPECT_NEAR(PositionOf(out, 2).x, 60 + Draw(1), 1e-4f);

    // A right angle splits the polyline: the first part runs past the corner,
    // the second starts before it; a 30-degree turn does not.
    auto corner = Lines({{0, 0, 0.5f, 40, 0, 0.5f, 40, 40, 0.5f}});
    EditableLineBuffer split(&corner->GetVertexFormat());
    LineExtensionFragment::Extend(*corner, defaults, split);
    ASSERT_EQ(split.Polylines().size(), 2u);
    // The corner point ends the first part as vertex 1 and starts the second as vertex 2, moved by
    // draws 1 and 2 along their own segments.
    EXPECT_NEAR(PositionOf(split, 1).x, 40 + Draw(1), 1e-4f);
    EXPECT_NEAR(PositionOf(split, 2).y, -Draw(2), 1e-4f);
    const float c30 = std::cos(0.5235988f) * 40, s30 = std::sin(0.5235988f) * 40;
    auto gentle = Lines({{0, 0, 0.5f, 40, 0, 0.5f, 40 + c30, s30, 0.5f}});
    EditableLineBuffer whole(&gentle->GetVertexFormat());
    LineExtensionFragment::Extend(*gentle, defaults, whole);
    EXPECT_EQ(whole.Polylines().size(), 1u);

    // A closed square becomes four open strokes.
    auto square = Lines({{0, 0, 0.5f, 40, 0, 0.5f, 40, 40, 0.5f, 0, 40, 0.5f}}, true);
    EditableLineBuffer strokes(&square->GetVertexFormat());
    LineExtensionFragment::Extend(*square, defaults, strokes);
    ASSERT_EQ(strokes.Polylines().size(), 4u);
    for (const PolylineDesc& p : strokes.Polylines())
    {
        EXPECT_FALSE(p.closed);
        EXPECT_EQ(p.end - p.start, 1);
    }
    // The same input again gives the same output.
    EditableLineBuffer again(&square->GetVertexFormat());
    // A second call must start from the same draw as the first; a table position kept between
    // calls would shift these points.
    LineExtensionFragment::Extend(*square, defaults, again);
    ASSERT_EQ(again.VertexCount(), strokes.VertexCount());
    for (int v = 0; v < again.VertexCount(); ++v)
        EXPECT_EQ(PositionOf(again, v).x, PositionOf(strokes, v).x);
}

TEST(LineExtensionFragmentTest, SingleSegmentsKeepToDepthAndLength)
{
    const LineExtensionFragment::Settings defaults;
    struct Case
    {
        std::vector<float> xyz;
        bool extended;
    } cases[] = {
        {{0, 0, 0.5f, 100, 0, 0.5f}, true},
        {{0, 0, 0.1f, 100, 0, 90.0f}, false}, // steep in depth against its length
        {{0, 0, 0.5f, 8, 0, 0.5f}, false},    // shorter than "visLength"
        {{0, 0, 0.5f, 20, 0, 0.5f}, false},   // shorter than twice the extension
    };
    for (const Case& c : cases)
    {
        auto b = Lines({c.xyz});
        EditableLineBuffer out(&b->GetVertexFormat());
        LineExtensionFragment::Extend(*b, defaults, out);
        // Extending moves the end vertices and adds none, so 2 remain, and a first x other than 0
        // tells that the start moved.
        ASSERT_EQ(out.VertexCount(), 2);
        EXPECT_EQ(PositionOf(out, 0).x != 0.0f, c.extended) << c.xyz[3];
    }
    // An extension stops where the depth leaves [0, 1].
    auto deep = Lines({{0, 0, 0.5f, 100, 0, 0.99f}});
    // Depth rises 0.49 over 100 units, so the remaining 0.01 is used up after 0.01 / 0.49 * 100,
    // about 2.04 units. That is less than the shortest possible draw, about 5, so the depth limit
    // decides where the line ends.
    EditableLineBuffer out(&deep->GetVertexFormat());
    LineExtensionFragment::Extend(*deep, defaults, out);
    EXPECT_EQ(PositionOf(out, 1).z, 1.0f);
    EXPECT_NEAR(PositionOf(out, 1).x, 100 + 0.01f / 0.49f * 100, 1e-3f);
}
} // namespace
} // namespace Vyx::Graphics
