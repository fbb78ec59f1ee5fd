/*
 * Checks TrueTypeFace against installed DejaVu fonts: matching by family, weight and slant,
 * metrics, kerning, outlines, bitmaps, character ranges and shaping. Most tests open a face
 * through the Open helper, turn characters into glyph indices with GlyphIndices and hand those to
 * the call under test. Expected numbers are the font's own units, 2048 to the em, scaled by the
 * height asked for. The damaged font comes from a file of its own instead and has to be refused a
 * raster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/fonts/TrueTypeFace.h"

using namespace Vyx::Devices;

namespace
{
// TrueTypeFace::Open gives back a raw pointer, owned from here on by the unique_ptr. Tests assert
// the result before using it, so a failed open ends the test instead of dereferencing null.
std::unique_ptr<TrueTypeFace> Open(const char16_t* family, float height, uint32_t weight = 400, bool italic = false)
{
    FontFaceRequest request;
    request.family = family;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    return std::unique_ptr<TrueTypeFace>(TrueTypeFace::Open(request));
}

// Tallies what Outline reports without keeping the points. The counts only grow, so each outline
// needs a fresh sink, while minY and maxY are those of the last box received.
struct CountingSink : IGlyphOutlineSink
{
    int points = 0, offCurve = 0, contours = 0, components = 0, boxes = 0;
    float minY = 0, maxY = 0;
    void OutlinePoint(float, float, bool on) override { ++points, offCurve += on ? 0 : 1; }
    void OutlineContourEnd() override { ++contours; }
    // Adds up the argument instead of counting calls, so the total is the same whether components
    // are reported one by one or together.
    void OutlineComponent(int n) override { components += n; }
    void OutlineBox(float, float y0, float, float y1) override { ++boxes, minY = y0, maxY = y1; }
};
} // namespace

TEST(TrueTypeFace, InstalledFamilyIsServedAndMissingOneReportsTheSubstitute)
{
    auto sans = Open(u"DejaVu Sans", 12.0f);
    ASSERT_TRUE(sans);
    EXPECT_TRUE(sans->Serves());
    EXPECT_EQ(sans->Family(), u"DejaVu Sans");
    EXPECT_EQ(sans->UnitsPerEm(), 2048u);

    // The name differs in case from the installed one and must still count as served.
    auto bold = Open(u"dejavu sans", 12.0f, 700, true);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->Serves());
    EXPECT_TRUE(bold->Bold());
    EXPECT_TRUE(bold->Italic());

    // This family is expected to be absent. A face opens all the same, but Serves is false and
    // Family names the font used in its place.
    auto times = Open(u"Times New Roman", 12.0f);
    ASSERT_TRUE(times);
    EXPECT_FALSE(times->Serves());
    EXPECT_EQ(times->Family(), u"DejaVu Serif");
}

// A family opened at many heights (one device a text style) is matched by
// fontconfig once: a text of thousands of heights took seconds in matches.
TEST(TrueTypeFace, AFamilyOpenedAtManyHeightsIsMatchedOnce)
{
    const uint64_t before = TrueTypeFace::MatchesMade();
    for (int i = 0; i < 200; ++i)
    {
        // Heights run from 5 to 54.75 in quarter steps, so matches kept by height would add 200 to
        // the counter.
        auto face = Open(u"DejaVu Serif", 5.0f + float(i) * 0.25f, 700);
        ASSERT_TRUE(face) << i;
        EXPECT_TRUE(face->Serves());
        EXPECT_TRUE(face->Bold());
    }
    // At most one, not exactly one: an earlier open of the same family, weight and slant may
    // already have made the match.
    EXPECT_LE(TrueTypeFace::MatchesMade() - before, 1u);
    auto italic = Open(u"DejaVu Serif", 12.0f, 700, true);
    ASSERT_TRUE(italic);
    EXPECT_TRUE(italic->Italic()) << "a match is kept per weight class and slant";
}

TEST(TrueTypeFace, MetricsIndicesAndAdvancesAtTheFaceHeight)
{
    auto face = Open(u"DejaVu Sans", 20.0f);
    ASSERT_TRUE(face);
    FaceMetrics m;
    ASSERT_TRUE(face->Metrics(m));
    EXPECT_EQ(m.values[0], 20);                     // the em
    EXPECT_GT(m.values[6], 0);                      // ascent
    EXPECT_LT(m.values[7], 0);                      // descent
    // Worked in integers: 20 * 1493 is 29860, and divided by 2048 that is cut to 14. The tolerance
    // admits 13 to 15, so rounding either way passes.
    EXPECT_NEAR(m.values[2], 20 * 1493 / 2048, 1);  // cap height of the OS/2 table
    EXPECT_GE(m.values[12], m.values[0] / 2);        // max advance

    // Five code units but four characters. The pair 0xD835, 0xDD38 decodes as 0x10000 + (0x35 <<
    // 10) + 0x138 = 0x1D538.
    const char16_t text[] = {u'A', 0x4E00, 0xD835, 0xDD38, u'V'}; // U+1D538 is in DejaVu Sans
    uint16_t idx[5] = {};
    face->GlyphIndices(text, 5, idx);
    EXPECT_NE(idx[0], 0xFFFF);
    // 0xFFFF marks a character the font has no glyph for.
    EXPECT_EQ(idx[1], 0xFFFF);
    EXPECT_NE(idx[2], 0xFFFF);
    // Both halves of a surrogate pair get the index of the one character they form, which keeps
    // the index array parallel to the code units.
    EXPECT_EQ(idx[2], idx[3]);
    EXPECT_NE(idx[4], idx[0]);

    FaceGlyphMetrics g;
    ASSERT_TRUE(face->GlyphMetrics(idx[0], g));
    // 20 * 1401 / 2048 is about 13.68; the tight tolerance would catch an advance rounded to whole
    // pixels.
    EXPECT_NEAR(g.cellIncX, 20.0f * 1401 / 2048, 1e-3); // advance of 'A' in font units
    EXPECT_FLOAT_EQ(g.aWidth + g.bWidth + g.cWidth, g.cellIncX);
    EXPECT_GT(g.blackBoxY, 0.0f);
    // The refused call must leave g as it was, since g.cellIncX is read again below for the
    // comparison at twice the height.
    EXPECT_FALSE(face->GlyphMetrics(1000000, g));

    // Another height of the same face scales the advance.
    std::unique_ptr<TrueTypeFace> big(face->Reopen(40.0f));
    ASSERT_TRUE(big);
    FaceGlyphMetrics g2;
    // The index found through the first face is used again here: indices belong to the font, not
    // to the height it is opened at.
    ASSERT_TRUE(big->GlyphMetrics(idx[0], g2));
    EXPECT_NEAR(g2.cellIncX, 2.0f * g.cellIncX, 1e-3);
}

TEST(TrueTypeFace, KerningPairsAreCharactersScaledToTheHeight)
{
    // At a height equal to the units per em, one font unit is one pixel, so small kerning amounts
    // are not lost to scaling.
    auto face = Open(u"DejaVu Sans", 2048.0f);
    ASSERT_TRUE(face);
    std::vector<FaceKerningPair> pairs;
    ASSERT_TRUE(face->KerningPairs(pairs));
    ASSERT_FALSE(pairs.empty());
    // Pairs are looked up by character, not by glyph index. A negative amount draws the two
    // letters together; should the pair be listed twice, the last entry decides.
    bool av = false;
    for (const FaceKerningPair& p : pairs)
        if (p.first == u'A' && p.second == u'V')
            av = p.amount < 0;
    EXPECT_TRUE(av);
}

TEST(TrueTypeFace, OutlinesAndBitmaps)
{
    auto face = Open(u"DejaVu Sans", 100.0f);
    ASSERT_TRUE(face);
    uint16_t o = 0;
    const char16_t c = u'O';
    face->GlyphIndices(&c, 1, &o);
    CountingSink sink;
    FaceGlyphMetrics m;
    ASSERT_TRUE(face->Outline(o, m, sink));
    // An O is an outer and an inner ring, hence two contours, and its curves bring the off-curve
    // points.
    EXPECT_EQ(sink.contours, 2);
    EXPECT_EQ(sink.components, 2);
    EXPECT_EQ(sink.boxes, 1);
    EXPECT_GT(sink.offCurve, 0);
    EXPECT_NEAR(sink.maxY - sink.minY, m.blackBoxY, 1.0f);

    // A space has no contours and no box.
    const char16_t space = u' ';
    uint16_t s = 0;
    face->GlyphIndices(&space, 1, &s);
    CountingSink empty;
    // A blank glyph is a success that reports nothing, not a failure.
    ASSERT_TRUE(face->Outline(s, m, empty));
    EXPECT_EQ(empty.contours + empty.components + empty.boxes, 0);

    for (int option : {0, 2})
    {
        FaceGlyphMetrics bm;
        // A null buffer asks for the size alone, which then sizes the vector for the second call.
        // Option 0 takes one byte a pixel, option 2 four.
        const uint32_t size = face->Bitmap(o, option, 0, &bm, nullptr);
        ASSERT_NE(size, 0xFFFFFFFFu);
        EXPECT_EQ(size, uint32_t(bm.blackBoxX * bm.blackBoxY) * (option == 2 ? 4u : 1u));
        std::vector<uint8_t> pixels(size);
        EXPECT_EQ(face->Bitmap(o, option, size, nullptr, pixels.data()), size);
        // A buffer even one byte short gets the failure value.
        EXPECT_EQ(face->Bitmap(o, option, size - 1, nullptr, pixels.data()), 0xFFFFFFFFu);
        // Counts bytes, not pixels, so with option 2 one pixel can add up to four.
        int inked = 0;
        for (uint8_t p : pixels)
            inked += p > 128;
        EXPECT_GT(inked, 0);
    }
}

TEST(TrueTypeFace, RangesAndFaceLists)
{
    auto face = Open(u"DejaVu Sans", 12.0f);
    ASSERT_TRUE(face);
    std::vector<FaceCharRange> ranges;
    uint32_t glyphs = 0;
    ASSERT_TRUE(face->CharRanges(ranges, glyphs));
    EXPECT_GT(glyphs, 1000u);
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().first, u' ');
    bool latin = false;
    for (const FaceCharRange& r : ranges)
    {
        EXPECT_LE(r.first, r.last);
        // Both ends of a range are inclusive, and a single range has to cover A to Z.
        latin = latin || (r.first <= u'A' && r.last >= u'Z');
    }
    EXPECT_TRUE(latin);

    std::vector<FaceInfo> faces;
    const std::u16string family = u"DejaVu Sans";
    ASSERT_TRUE(TrueTypeFace::ListFaces(&family, faces));
    EXPECT_FALSE(faces.empty());
    for (const FaceInfo& f : faces)
        EXPECT_FALSE(f.file.empty());
    std::vector<FaceInfo> all;
    // A null family lists the faces of all families, so this list cannot be shorter than the
    // filtered one.
    ASSERT_TRUE(TrueTypeFace::ListFaces(nullptr, all));
    EXPECT_GE(all.size(), faces.size());
}

// Refused in turn are a path with no file, a file that is not a font, and a height of zero.
TEST(TrueTypeFace, UnreadableFilesAndHeightsAreRefused)
{
    EXPECT_EQ(TrueTypeFace::OpenFile("/nonexistent/face.ttf", 0, 12.0f), nullptr);
    EXPECT_EQ(TrueTypeFace::OpenFile("/etc/hostname", 0, 12.0f), nullptr);
    EXPECT_EQ(TrueTypeFace::OpenFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0.0f), nullptr);
}

// A damaged glyph spanning millions of pixels has no raster; FreeType is
// not asked to make room for it (it cleared 210 MB for this 495-byte font).
TEST(TrueTypeFace, GlyphsSpanningMillionsOfPixelsHaveNoRaster)
{
    const std::string path = std::string(VYX_DATA_DIR) + "/../fuzz/crashers/font_file/glyph-spanning-millions-of-pixels";
    std::unique_ptr<TrueTypeFace> face(TrueTypeFace::OpenFile(path, 0, 32.0f));
    ASSERT_TRUE(face);
    std::vector<FaceCharRange> ranges;
    uint32_t glyphs = 0;
    face->CharRanges(ranges, glyphs);
    int refused = 0;
    // Tries at least indices 0 to 2 even if the damaged font reports no glyphs, and stops at 64: a
    // count of 0 gives 3 rounds, a count of 1000 gives 64.
    for (uint32_t index = 0; index < std::max(glyphs, 3u) && index < 64; ++index)
    {
        FaceGlyphMetrics metrics;
        // Only the size is asked for. Each glyph is either refused or needs at most 1 << 24 bytes,
        // which is 16 MiB.
        const uint32_t bytes = face->Bitmap(index, 0, 0, &metrics, nullptr);
        if (bytes == 0xFFFFFFFF)
            ++refused;
        else
            EXPECT_LE(bytes, 1u << 24) << index;
    }
    EXPECT_GT(refused, 0);
    // An ordinary face still renders every glyph asked for.
    auto sans = Open(u"DejaVu Sans", 400.0f);
    ASSERT_TRUE(sans);
    FaceGlyphMetrics metrics;
    // 36 is a glyph index, not a character code.
    EXPECT_NE(sans->Bitmap(36, 0, 0, &metrics, nullptr), 0xFFFFFFFFu);
}

TEST(TrueTypeFace, ShapesArabicJoiningAndLigaturesAndLeavesLatinPlain)
{
    auto face = Open(u"DejaVu Sans", 2048.0f);
    ASSERT_TRUE(face);
    // Seen, lam, alef, meem: seen initial, the lam-alef ligature, meem.
    const char16_t salam[] = {0x0633, 0x0644, 0x0627, 0x0645};
    std::vector<ShapedGlyph> glyphs;
    ASSERT_TRUE(face->Shape(salam, 4, glyphs));
    // Four characters give three glyphs because lam and alef merge.
    ASSERT_EQ(glyphs.size(), 3u);
    // Right to left: visual order runs from the last cluster to the first.
    EXPECT_EQ(glyphs[0].cluster, 3u);
    // The ligature stands for characters 1 and 2 and carries the lower position, so no glyph has
    // cluster 2.
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs[2].cluster, 0u);
    uint16_t isolated[4] = {};
    face->GlyphIndices(salam, 4, isolated);
    EXPECT_NE(glyphs[2].index, isolated[0]); // the joining form, not the isolated one
    for (const ShapedGlyph& g : glyphs)
    {
        EXPECT_NE(g.index, 0xFFFF);
        EXPECT_GT(g.advanceX, 0.0f);
    }

    const char16_t latin[] = u"AVA";
    // The vector still holds the Arabic glyphs; Shape has to replace them, not append, for the
    // size to be 3.
    ASSERT_TRUE(face->Shape(latin, 3, glyphs));
    ASSERT_EQ(glyphs.size(), 3u);
    uint16_t plain[3] = {};
    face->GlyphIndices(latin, 3, plain);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(glyphs[size_t(i)].index, plain[i]);
        EXPECT_EQ(glyphs[size_t(i)].cluster, uint32_t(i));
    }
    // At this height an unkerned A advances 1401, so anything less shows the V was drawn in.
    EXPECT_LT(glyphs[0].advanceX, 1401.0f); // kerned by the face's positioning

    // Zero characters is a success that empties the vector, while null text with a length is
    // refused.
    ASSERT_TRUE(face->Shape(latin, 0, glyphs));
    EXPECT_TRUE(glyphs.empty());
    EXPECT_FALSE(face->Shape(nullptr, 3, glyphs));
}
