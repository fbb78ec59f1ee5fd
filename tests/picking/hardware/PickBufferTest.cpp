#include <cmath>

#include "platform/devices/selection/PointRegion.h"
#include "tests/picking/hardware/HWPickTestSupport.h"

namespace HWPickTests
{
TEST(HWPickBuffer, EveryIdSurvivesItsColour)
{
    for (int id = 0; id <= 0xFFFFFF; ++id)
        if (HWPickBuffer::ColorID(HWPickBuffer::Color(id)) != id)
            FAIL() << "id " << id;
    const vec3<float> c = HWPickBuffer::Color(0x123456);
    EXPECT_FLOAT_EQ(c.x, 0x56 / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 0x34 / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 0x12 / 255.0f);
}

TEST(HWPickBuffer, PixelsDecodeByTheByteOrderOfTheFormat)
{
    unsigned char pixels[] = {3, 2, 1, 255, 255, 255, 255, 255, 9, 0, 0, 255};
    unsigned char second[] = {7, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        int offset;
        bool swap;
        unsigned char* overflow;
        int id, overflowId;
    } cases[] = {
        {0, true, nullptr, 3 * 65536 + 2 * 256 + 1, -1},
        {0, false, nullptr, 1 * 65536 + 2 * 256 + 3, -1},
        // White is the background in either order.
        {4, true, nullptr, 0xFFFFFF, -1},
        {4, false, nullptr, 0xFFFFFF, -1},
        {8, true, nullptr, 9 * 65536, -1},
        // With a second buffer the pair carries the id read at the same offset.
        {0, true, second, 3 * 65536 + 2 * 256 + 1, 7 * 65536},
        {0, false, second, 1 * 65536 + 2 * 256 + 3, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        HWColorPair pair;
        HWPickBuffer::ReadColor(pixels, c.overflow, c.offset, c.swap, pair);
        EXPECT_EQ(pair.mKey, c.id);
        EXPECT_EQ(pair.mValue, c.overflowId);
    }
    // A buffer that was not read back reads as the missing id.
    HWColorSet colours(199);
    int last = 0;
    HWPickBuffer::AddPixelColor(nullptr, nullptr, 0, true, last, false, colours);
    ASSERT_EQ(colours.Count(), 1);
    EXPECT_EQ(colours.ValueAt(0)->mKey, -1);
    EXPECT_EQ(colours.ValueAt(0)->mValue, -1);
}

TEST(HWPickBuffer, PairsHashBySignedSumReadUnsigned)
{
    HWSelectionHasher h;
    EXPECT_EQ(h.Hash(HWColorPair(5, 2)), 79u);
    EXPECT_EQ(h.Hash(HWColorPair(5, -1)) % 199, static_cast<uint64_t>(-32LL) % 199);
    EXPECT_EQ(h.Hash(HWColorPair(0x7FFFFFFF, 0x7FFFFFFF)), 38ull * 0x7FFFFFFFull);
}

TEST(HWPickBuffer, CopiesShareTheDepthTargetByReference)
{
    unsigned char bytes[4] = {};
    HWPickBuffer a(bytes, 4, 4, 1, 1, Objects::EFORMAT_B8G8R8A8_UNORM, nullptr, nullptr);
    HWPickBuffer b = a;
    EXPECT_EQ(b.PickBuffer(), bytes);
    EXPECT_EQ(b.PickBufferFormat(), Objects::EFORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(b.DepthBuffer(), nullptr);
    EXPECT_EQ(b.OverflowPickBuffer(), nullptr);
}

// Rectangles and points read exactly the pixels of their box; the outline mode
// reads the ring only.
TEST(HWPickRegionReader, RectanglesAndPointsVisitTheirBox)
{
    struct Case
    {
        int x0, y0, x1, y1, mode;
        bool ringOnly;
    } cases[] = {
        {10, 20, 31, 41, 3, false}, {10, 20, 31, 41, 2, true}, {5, 7, 12, 8, 3, false},
        {5, 7, 7, 12, 3, false},    {5, 7, 6, 8, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " mode " << c.mode);
        PixelBuffer buffer(c.x0, c.y0, c.x1, c.y1);
        HWPickRegionReader reader;
        reader.SetSource(buffer.Source(c.mode));
        Devices::RectangleRegion rectangle;
        HWColorSet colours(199);
        reader.Read(&rectangle, colours);
        std::set<std::pair<int, int>> expected;
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x)
                if (!c.ringOnly || x == c.x0 || x == c.x1 - 1 || y == c.y0 || y == c.y1 - 1)
                    expected.insert({x, y});
        EXPECT_EQ(buffer.Pixels(colours), expected);
    }
    PixelBuffer one(100, 200, 101, 201);
    HWPickRegionReader reader;
    reader.SetSource(one.Source());
    Devices::PointRegion point;
    HWColorSet colours(199);
    reader.Read(&point, colours);
    EXPECT_EQ(one.Pixels(colours), (std::set<std::pair<int, int>>{{100, 200}}));
}

TEST(HWPickRegionReader, OneIdOverManyPixelsGivesOnePairAndBackgroundNone)
{
    PixelBuffer buffer(0, 0, 8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            buffer.Set(x, y, x < 4 ? 77 : 0xFFFFFF);
    buffer.Set(6, 3, 12);
    HWPickRegionReader reader;
    reader.SetSource(buffer.Source());
    Devices::RectangleRegion rectangle;
    HWColorSet colours(199);
    reader.Read(&rectangle, colours);
    ASSERT_EQ(colours.Count(), 2);
    EXPECT_TRUE(colours.Contains(HWColorPair(77, -1)));
    EXPECT_TRUE(colours.Contains(HWColorPair(12, -1)));

    // A failed read-back gives no id but the missing one.
    HWPickRegionReader::Source none = buffer.Source();
    none.pick = nullptr;
    reader.SetSource(none);
    HWColorSet missing(199);
    reader.Read(&rectangle, missing);
    for (int i = 0; i < missing.Count(); ++i)
        EXPECT_EQ(missing.ValueAt(i)->mKey, -1);
}

TEST(HWPickRegionReader, AfterASecondPassEveryPixelPairsWithItsOverflowId)
{
    PixelBuffer first(0, 0, 4, 1), second(0, 0, 4, 1);
    for (int x = 0; x < 4; ++x)
    {
        first.Set(x, 0, 5);
        second.Set(x, 0, x < 2 ? 1 : 2);
    }
    HWPickRegionReader::Source s = first.Source();
    s.overflow = second.bytes.data();
    s.overflowMode = true;
    HWPickRegionReader reader;
    reader.SetSource(s);
    Devices::RectangleRegion rectangle;
    HWColorSet colours(199);
    reader.Read(&rectangle, colours);
    EXPECT_EQ(colours.Count(), 2);
    EXPECT_TRUE(colours.Contains(HWColorPair(5, 1)));
    EXPECT_TRUE(colours.Contains(HWColorPair(5, 2)));
}

// Circles visit the pixels inside their radius and leave their outline in the
// boundary list; a radius below one pixel visits nothing.
TEST(HWPickRegionReader, CirclesVisitTheDiscAndNothingForRadiusZero)
{
    struct Case
    {
        float cx, cy, r;
    } cases[] = {{20.0f, 20.0f, 8.0f}, {20.4f, 19.6f, 5.0f}, {20.0f, 20.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r);
        PixelBuffer buffer(0, 0, 40, 40);
        HWPickRegionReader reader;
        reader.SetSource(buffer.Source());
        Devices::CircleRegion circle({c.cx, c.cy}, c.r);
        HWColorSet colours(199);
        reader.Read(&circle, colours);
        const float cx = std::floor(c.cx + 0.5f), cy = std::floor(c.cy + 0.5f);
        const std::set<std::pair<int, int>> seen = buffer.Pixels(colours);
        for (auto [x, y] : seen)
        {
            EXPECT_LE(std::hypot(x + 0.5f - cx, y + 0.5f - cy), c.r + 0.75f) << x << "," << y;
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) < c.r - 1.0f)
                {
                    EXPECT_TRUE(seen.count({x, y})) << x << "," << y;
                }
            }
        EXPECT_FALSE(reader.BoundaryList().empty());
        for (const HWBoundaryPixel& p : reader.BoundaryList())
            EXPECT_EQ(p.z, 0);
    }
    PixelBuffer buffer(0, 0, 10, 10);
    HWPickRegionReader reader;
    reader.SetSource(buffer.Source());
    Devices::CircleRegion dot({5.0f, 5.0f}, 0.0f);
    HWColorSet colours(199);
    reader.Read(&dot, colours);
    EXPECT_EQ(colours.Count(), 0);
}

namespace
{
// Whether a point lies inside a closed outline (even-odd rule).
bool Inside(const Devices::Point2DList& v, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    return in;
}

// The distance of a point from the outline.
float OutlineDistance(const Devices::Point2DList& v, float x, float y, bool closed)
{
    float best = 1e30f;
    for (size_t i = closed ? 0 : 1; i < v.size(); ++i)
    {
        const vec2<float> a = v[i == 0 ? v.size() - 1 : i - 1], b = v[i];
        const float dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
        float t = len > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / len : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
    }
    return best;
}

// Checks that a closed outline's scan visits every pixel whose corner point
// (the integer position the outline is drawn at) lies inside it by more than
// a pixel, and none that lies outside by more than a pixel.
void ExpectOutlineFill(const Devices::Point2DList& v, const PixelBuffer& buffer, HWColorSet& colours)
{
    const std::set<std::pair<int, int>> seen = buffer.Pixels(colours);
    for (int y = buffer.y0; y < buffer.y1; ++y)
        for (int x = buffer.x0; x < buffer.x1; ++x)
        {
            const float d = OutlineDistance(v, float(x), float(y), true);
            if (d <= 1.5f)
                continue;
            EXPECT_EQ(seen.count({x, y}) == 1, Inside(v, float(x), float(y))) << x << "," << y;
        }
}
} // namespace

TEST(HWPickRegionReader, ClosedOutlinesFillTheirInsideAcrossLocalTopsAndBottoms)
{
    const Devices::Point2DList shapes[] = {
        // A convex diamond.
        {{20, 2}, {38, 20}, {20, 38}, {2, 20}},
        // An "M": the vertex (20, 16) is a local bottom of the top outline, so
        // the span beyond it on rows above is outside.
        {{2, 2}, {20, 16}, {38, 2}, {38, 38}, {2, 38}},
        // A "W" upside down: the vertex (20, 24) is a local top of the bottom.
        {{2, 2}, {38, 2}, {38, 38}, {20, 24}, {2, 38}},
        // Horizontal edges and a notch.
        {{2, 2}, {16, 2}, {16, 20}, {24, 20}, {24, 2}, {38, 2}, {38, 38}, {2, 38}},
    };
    for (const Devices::Point2DList& v : shapes)
    {
        SCOPED_TRACE(v.size());
        PixelBuffer buffer(0, 0, 40, 40);
        HWPickRegionReader reader;
        reader.SetSource(buffer.Source());
        HWColorSet colours(199);
        reader.ReadVertexList(&v, Devices::eRegionPolygon, colours);
        ExpectOutlineFill(v, buffer, colours);
        // The lasso reads the same outline.
        HWColorSet lasso(199);
        reader.ReadVertexList(&v, Devices::eRegionLasso, lasso);
        ExpectOutlineFill(v, buffer, lasso);
        EXPECT_FALSE(reader.BoundaryList().empty());
    }
}

TEST(HWPickRegionReader, OutlineModeAndPolylinesVisitTheOutlineOnly)
{
    const Devices::Point2DList v = {{2, 2}, {30, 5}, {12, 30}};
    struct Case
    {
        int type, mode;
    } cases[] = {{Devices::eRegionPolyline, 3}, {Devices::eRegionPolygon, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        PixelBuffer buffer(0, 0, 40, 40);
        HWPickRegionReader reader;
        reader.SetSource(buffer.Source(c.mode));
        HWColorSet colours(199);
        reader.ReadVertexList(&v, c.type, colours);
        for (auto [x, y] : buffer.Pixels(colours))
        {
            EXPECT_LE(OutlineDistance(v, float(x), float(y), c.type == Devices::eRegionPolygon), 1.0f);
        }
        // Both ends of the open line are read; its closing side is not.
        const std::set<std::pair<int, int>> seen = buffer.Pixels(colours);
        EXPECT_TRUE(seen.count({2, 2}) && seen.count({12, 30}));
        EXPECT_EQ(seen.count({7, 16}) == 1, c.type == Devices::eRegionPolygon);
        EXPECT_TRUE(reader.BoundaryList().empty());
    }
}

// Window coordinates of 10000 and beyond merge like any others.
TEST(HWPickRegionReader, OutlinesFarIntoLargeWindowsStillFill)
{
    const Devices::Point2DList v = {{10002, 12002}, {10030, 12002}, {10030, 12030}, {10002, 12030}};
    PixelBuffer buffer(10000, 12000, 10032, 12032);
    HWPickRegionReader reader;
    reader.SetSource(buffer.Source());
    HWColorSet colours(199);
    reader.ReadVertexList(&v, Devices::eRegionPolygon, colours);
    const std::set<std::pair<int, int>> seen = buffer.Pixels(colours);
    EXPECT_EQ(seen.size(), 29u * 29u);
    EXPECT_TRUE(seen.count({10016, 12016}));
}

TEST(HWPickRegionReader, OutlinePixelsOutsideTheBoxAreWarnedAndNotRead)
{
    ErrorCapture errors;
    const Devices::Point2DList v = {{0, 0}, {9, 0}, {9, 12}};
    PixelBuffer buffer(0, 0, 10, 10);
    HWPickRegionReader reader;
    reader.SetSource(buffer.Source(2));
    HWColorSet colours(199);
    reader.ReadVertexList(&v, Devices::eRegionPolygon, colours);
    for (auto [x, y] : buffer.Pixels(colours))
    {
        EXPECT_LT(y, 10);
    }
    EXPECT_GT(errors.Count("Pixel outside of the selection region should not be counted."), 0);
    // An outline left of a box that starts at a negative column reads nothing.
    HWPickRegionReader::Source s = buffer.Source();
    s.x0 = -1;
    reader.SetSource(s);
    HWColorSet none(199);
    reader.ReadVertexList(&v, Devices::eRegionPolygon, none);
    EXPECT_EQ(none.Count(), 0);
}
} // namespace HWPickTests
