/*
 * Checks the triangles that GlyphFill builds from TrueType outlines, and the GlyphGeometryCache
 * that keeps them per mode and face. Raw glyphs come from the font device, become outlines and are
 * filled; the area the triangles cover is then compared with the area computed from the outline
 * itself. The cache tests request glyphs through Acquire and watch which requests share a set,
 * which entries age out and what is copied. FontDeviceCache is released before Sys is shut down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/devices/system/Sys.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/geometry/GlyphFill.h"
#include "text/fonts/geometry/GlyphGeometryCache.h"
#include "text/fonts/outlines/TTRawGlyph.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
uint32_t StyleKey(float height)
{
    TextStyle s;
    s.Typeface = u"DejaVu Sans";
    s.Height = height;
    return TextStyleCache::Instance()->Key(s);
}

// Handles a single UTF-16 unit. The index starts at 0, the default character, in case the device
// writes nothing.
uint16_t GlyphOf(uint32_t key, char16_t c)
{
    uint16_t index = 0;
    FontDeviceCache::Instance()->Acquire(key)->QueryGlyphIndices(&c, 1, &index);
    return index;
}

// Points holds x and y in turn for the three corners. Half the cross product of two edges gives
// the area, and fabs drops the winding: (0,0), (2,0), (0,2) gives 0.5 * |2 * 2 - 0 * 0| = 2.
double TriangleArea(const Triangle& t)
{
    const float* p = t.Points;
    return 0.5 * std::fabs(double(p[2] - p[0]) * (p[5] - p[1]) - double(p[3] - p[1]) * (p[4] - p[0]));
}

// The area the triangles cover once each curve triangle is cut by its curve:
// an outward curve adds the two thirds between its chord and the curve, an
// inward one (the polygon runs along its legs) the third between the curve
// and its legs.
double CoveredArea(const Triangles& triangles)
{
    double area = 0.0;
    for (int i = 0; i < triangles.Count(); ++i)
    {
        const Triangle& t = triangles.Data()[i];
        const double a = TriangleArea(t);
        // A triangle of area 3 counts as 3 when interior, 2 when its curve bulges outward and 1
        // when it bulges inward.
        area += t.Kind == Triangle::eInterior ? a : (t.Kind == Triangle::eCurveOutward ? a * 2.0 / 3.0 : a / 3.0);
    }
    return area;
}

// Mode n > 0: the fans fill the glyph between the polygon and the sampled curves.
double SampledArea(const Triangles& triangles)
{
    // Here whole triangles are summed whatever their kind, since a sampled curve is already made
    // of straight pieces.
    double area = 0.0;
    for (int i = 0; i < triangles.Count(); ++i)
        area += TriangleArea(triangles.Data()[i]);
    return area;
}

// Returns null when the device reports -1 for the glyph. Otherwise the caller owns one reference,
// taken by the AddRef below, and has to drop it with ReleaseRef.
TTGlyphOutline<float>* Outline(uint32_t key, uint16_t index)
{
    TTRawGlyph raw;
    GlyphMetrics m;
    if (FontDeviceCache::Instance()->Acquire(key)->QueryTTRawGlyph(index, m, raw) == -1)
        return nullptr;
    auto* outline = new TTGlyphOutline<float>(raw);
    outline->AddRef();
    return outline;
}

class GlyphGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override { Devices::Sys::Initialize(); }
    void TearDown() override
    {
        FontDeviceCache::Release();
        Devices::Sys::Shutdown();
    }
};
} // namespace

TEST_F(GlyphGeometryTest, ExactTrianglesCoverEveryPrintableAsciiOutline)
{
    // 2048 is the number of font units per em of this face, so the outlines are checked at full
    // size rather than scaled down to small coordinates.
    const uint32_t key = StyleKey(2048.0f);
    int curves = 0;
    for (char16_t c = 0x21; c < 0x7F; ++c)
    {
        TTGlyphOutline<float>* outline = Outline(key, GlyphOf(key, c));
        ASSERT_NE(outline, nullptr) << char(c);
        Triangles triangles;
        ASSERT_TRUE(GlyphFill::Fill(*outline, 0, triangles));
        // OutlineArea works from the outline without the triangles, which makes it an independent
        // measure. The tolerance is a thousandth of it.
        const double exact = GlyphFill::OutlineArea(*outline);
        ASSERT_GT(exact, 0.0) << char(c);
        EXPECT_NEAR(CoveredArea(triangles), exact, exact * 1e-3) << char(c);
        // Adds one for each triangle that carries a curve. The total checked after the loop makes
        // sure the curve cases were really exercised and did not pass on interior triangles alone.
        for (int i = 0; i < triangles.Count(); ++i)
            curves += triangles.Data()[i].Kind != Triangle::eInterior;
        outline->ReleaseRef();
    }
    EXPECT_GT(curves, 500);
}

TEST_F(GlyphGeometryTest, StraightGlyphsAreInteriorOnlyAndSampledModesConverge)
{
    const uint32_t key = StyleKey(2048.0f);
    // 'H' has no curves, so even the exact mode must produce interior triangles only.
    TTGlyphOutline<float>* h = Outline(key, GlyphOf(key, u'H'));
    ASSERT_NE(h, nullptr);
    Triangles straight;
    ASSERT_TRUE(GlyphFill::Fill(*h, 0, straight));
    ASSERT_GT(straight.Count(), 0);
    for (int i = 0; i < straight.Count(); ++i)
        EXPECT_EQ(straight.Data()[i].Kind, Triangle::eInterior);
    h->ReleaseRef();

    TTGlyphOutline<float>* o = Outline(key, GlyphOf(key, u'o'));
    ASSERT_NE(o, nullptr);
    const double exact = GlyphFill::OutlineArea(*o);
    // The start values let the first mode pass. From then on each finer mode must come strictly
    // closer to the exact area and use strictly more triangles, so the order 2, 4, 8, 12 matters.
    double previousError = 1e30;
    int previousCount = 0;
    for (int mode : {2, 4, 8, 12})
    {
        Triangles sampled;
        ASSERT_TRUE(GlyphFill::Fill(*o, mode, sampled));
        const double error = std::fabs(SampledArea(sampled) - exact);
        EXPECT_LT(error, previousError) << mode;
        EXPECT_GT(sampled.Count(), previousCount) << mode;
        previousError = error;
        previousCount = sampled.Count();
    }
    // previousError now belongs to mode 12, which must be within 0.2 percent of the exact area.
    EXPECT_LT(previousError, exact * 2e-3);
    o->ReleaseRef();
}

TEST_F(GlyphGeometryTest, HeightsShareOneSetBuiltAtTheFullGlyphSize)
{
    GlyphGeometryCache cache(nullptr);
    const uint32_t small = StyleKey(10.0f), large = StyleKey(20.0f);
    Objects::_ArrayList<uint16_t> indices;
    indices.Add(GlyphOf(small, u'e'));
    GlyphMetricsList metrics;
    // Metrics and infos need one entry per index before the call, as the cache fills them in
    // place.
    metrics.Add(GlyphMetrics());
    Objects::_ArrayList<GlyphInfoGeometry> a, b;
    a.Add(GlyphInfoGeometry());
    b.Add(GlyphInfoGeometry());
    ASSERT_EQ(cache.Acquire(0, small, indices, metrics, a), 1u);
    ASSERT_EQ(cache.Acquire(0, large, indices, metrics, b), 1u);
    // Heights 10 and 20 differ in key but lead to one set, and the two infos point to the very
    // same triangle list.
    EXPECT_EQ(cache.SetCount(), 1);
    ASSERT_NE(a.Data()[0].TriangleList, nullptr);
    EXPECT_EQ(a.Data()[0].TriangleList, b.Data()[0].TriangleList);
    // Built at the face's full size (2048 units per em for DejaVu Sans),
    // whichever height came first.
    EXPECT_EQ(a.Data()[0].BuildHeight, 2048.0f);
    // At a height of 10 the box of 'e' would be a few units tall. More than 500 shows that the
    // triangles are in full-size units, to be scaled through BuildHeight.
    EXPECT_GT(a.Data()[0].Box[3] - a.Data()[0].Box[1], 500.0f);
    // A mode is a set of its own.
    Objects::_ArrayList<GlyphInfoGeometry> c;
    c.Add(GlyphInfoGeometry());
    ASSERT_EQ(cache.Acquire(4, large, indices, metrics, c), 1u);
    // Mode 4 makes a second set for the same face. It replaces curve triangles by sampled ones,
    // hence the larger count.
    EXPECT_EQ(cache.SetCount(), 2);
    EXPECT_GT(c.Data()[0].TriangleList->Count(), a.Data()[0].TriangleList->Count());
}

TEST_F(GlyphGeometryTest, EvictionKeepsTheDefaultCharacterAndGlyphsInUse)
{
    GlyphGeometryCache cache(nullptr);
    cache.AgeLimit(10);
    const uint32_t key = StyleKey(12.0f);
    Objects::_ArrayList<uint16_t> used, idle;
    used.Add(GlyphOf(key, u'a'));
    idle.Add(GlyphOf(key, u'b'));
    GlyphMetricsList metrics;
    metrics.Add(GlyphMetrics());
    Objects::_ArrayList<GlyphInfoGeometry> infos;
    infos.Add(GlyphInfoGeometry());
    ASSERT_EQ(cache.Acquire(0, key, used, metrics, infos), 1u);
    ASSERT_EQ(cache.Acquire(0, key, idle, metrics, infos), 1u);
    GlyphGeometrySet* set = cache.Set(0, key);
    ASSERT_NE(set, nullptr);
    // Nobody asked for the default character; the set contains it from the start.
    ASSERT_TRUE(set->HasGlyph(GlyphGeometrySet::kDefaultCharIndex));
    // Eight frames on, 'a' is used again: the stored entry takes the new stamp.
    for (int i = 0; i < 8; ++i)
        Devices::Sys::NextFrameStamp();
    // Taking the first requests as frame T, 'a' is stamped again at T+8 while 'b' stays at T. The
    // crawl then runs as if at T+13: 'a' is 5 frames old and stays, 'b' is 13 frames old, over the
    // limit of 10, and goes.
    ASSERT_EQ(cache.Acquire(0, key, used, metrics, infos), 1u);
    EXPECT_EQ(set->Entry(used.Data()[0])->Stamp, Devices::Sys::FrameStamp());
    cache.FreeCrawl(1.0f, Devices::Sys::FrameStamp() + 5);
    EXPECT_TRUE(set->HasGlyph(used.Data()[0]));
    EXPECT_FALSE(set->HasGlyph(idle.Data()[0]));
    EXPECT_TRUE(set->HasGlyph(GlyphGeometrySet::kDefaultCharIndex));
    // A set unused beyond the age keeps only its default character.
    cache.FreeCrawl(1.0f, Devices::Sys::FrameStamp() + 100);
    // The set itself survives this crawl, which is why the pointer fetched earlier can still be
    // used.
    EXPECT_FALSE(set->HasGlyph(used.Data()[0]));
    EXPECT_TRUE(set->HasGlyph(GlyphGeometrySet::kDefaultCharIndex));
    // The next request builds the triangles again.
    ASSERT_EQ(cache.Acquire(0, key, used, metrics, infos), 1u);
    EXPECT_NE(infos.Data()[0].TriangleList, nullptr);
}

TEST_F(GlyphGeometryTest, OutlinesAreDeepCopiesAndMissingFacesGiveNoSet)
{
    GlyphGeometryCache cache(nullptr);
    const uint32_t key = StyleKey(12.0f);
    Objects::_ArrayList<uint16_t> indices;
    indices.Add(GlyphOf(key, u'S'));
    GlyphMetricsList metrics;
    metrics.Add(GlyphMetrics());
    // Unlike the infos, these lists start empty and the call adds the outlines to them.
    TTGlyphOutlineList<float> first, second;
    ASSERT_EQ(cache.Acquire(key, indices, metrics, first), 1u);
    ASSERT_EQ(cache.Acquire(key, indices, metrics, second), 1u);
    ASSERT_EQ(first.Count(), 1);
    // Different pointers with equal counts: each caller gets an outline of its own and cannot
    // alter another's through it.
    EXPECT_NE(first.Data()[0], second.Data()[0]);
    EXPECT_EQ(first.Data()[0]->Count(), second.Data()[0]->Count());
    // A glyph index the face does not have ends the request with 0.
    Objects::_ArrayList<uint16_t> bad;
    // 60000 lies beyond the glyphs of this face. The request ends with 0 and leaves the triangle
    // list null.
    bad.Add(60000);
    Objects::_ArrayList<GlyphInfoGeometry> infos;
    infos.Add(GlyphInfoGeometry());
    EXPECT_EQ(cache.Acquire(0, key, bad, metrics, infos), 0u);
    EXPECT_EQ(infos.Data()[0].TriangleList, nullptr);
}
