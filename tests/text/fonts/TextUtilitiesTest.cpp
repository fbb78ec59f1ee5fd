/*
 * Measures text, single characters and whole fonts through TextUtilities and compares the results
 * with the design values of DejaVu Sans. The expected numbers are font units times height divided
 * by the em of 2048, so the tests need that font, and DejaVu Serif for the listing. The fixture
 * initialises the text system before a test and releases it afterwards. Kerning is a global
 * setting, so the extents test sets it explicitly before it measures.
 */
#include <gtest/gtest.h>

#include "text/fonts/outlines/TTRawGlyph.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/settings/TextGlobalSetting.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
class TextUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr)); }
    void TearDown() override { TextSystem::Release(); }

    static TextStyle Sans(float height = 12.0f)
    {
        TextStyle s;
        s.Typeface = u"DejaVu Sans";
        s.Height = height;
        return s;
    }
};
} // namespace

TEST_F(TextUtilitiesTest, ExtentsOfStringsEmptyStringsAndMissingCharacters)
{
    // With kerning on, the pairs in "AVA" would move closer and the width would no longer be three
    // times 1401 units, which is 24.63 at height 12.
    TextGlobalSetting::Misc().EnableKerning(0);
    Objects::_Box2 extent, ink;
    float advances[3] = {};
    ASSERT_TRUE(TextUtilities::GetTextExtents(Sans(), false, false, true, TextString(u"AVA"), 1.0f, 0, false, &extent,
                                              &ink, advances));
    EXPECT_NEAR(extent.mMax.x, 12.0f * 3 * 1401 / 2048, 1e-3);
    EXPECT_NEAR(extent.mMax.y, 12.0f * 1901 / 2048, 1e-3);
    EXPECT_NEAR(extent.mMin.y, -12.0f * 483 / 2048, 1e-3);
    EXPECT_FLOAT_EQ(advances[0], 1401.0f); // in the units of the full glyph size
    EXPECT_NEAR(ink.mMax.y, 12.0f * 1493 / 2048, 0.05);
    EXPECT_GE(ink.mMin.y, 0.0f);

    // Kerning narrows the string.
    TextGlobalSetting::Misc().EnableKerning(1);
    Objects::_Box2 kerned;
    ASSERT_TRUE(TextUtilities::GetTextExtents(Sans(), false, false, true, TextString(u"AVA"), 1.0f, 0, false, &kerned,
                                              nullptr, nullptr));
    // The margin of 0.1 is far above rounding error, so a pass means that pairs really moved.
    EXPECT_LT(kerned.mMax.x, extent.mMax.x - 0.1f);

    // Empty strings: the cross extent alone, transposed when vertical.
    Objects::_Box2 empty, emptyVertical;
    ASSERT_TRUE(TextUtilities::GetTextExtents(Sans(), false, false, true, TextString(u""), 1.0f, 0, false, &empty,
                                              nullptr, nullptr));
    EXPECT_EQ(empty.mMin.x, 0.0f);
    EXPECT_EQ(empty.mMax.x, 0.0f);
    EXPECT_NEAR(empty.mMax.y, extent.mMax.y, 1e-4);
    ASSERT_TRUE(TextUtilities::GetTextExtents(Sans(), false, false, false, TextString(u""), 1.0f, 0, false,
                                              &emptyVertical, nullptr, nullptr));
    // The range from about -2.83 to 11.14 that horizontal text has in y appears in x here.
    EXPECT_NEAR(emptyVertical.mMin.x, empty.mMin.y, 1e-4);
    EXPECT_NEAR(emptyVertical.mMax.x, empty.mMax.y, 1e-4);
    EXPECT_EQ(emptyVertical.mMax.y, 0.0f);

    // A missing character: both boxes written, false.
    Objects::_Box2 a(0, 0, 0, 0), b(0, 0, 0, 0);
    EXPECT_FALSE(TextUtilities::GetTextExtents(Sans(), false, false, true, TextString(u"a\x4E00"), 1.0f, 0, false, &a,
                                               &b, nullptr));
    EXPECT_GT(a.mMax.x, 0.0f);
    EXPECT_GT(b.mMax.x, 0.0f);
}

TEST_F(TextUtilitiesTest, CharactersFontsAndCapHeights)
{
    float width = 0.0f, ink = 0.0f;
    ASSERT_TRUE(TextUtilities::GetCharWidthW(Sans(), false, false, u'A', 1.0f, width));
    EXPECT_NEAR(width, 12.0f * 1401 / 2048, 1e-4);
    ASSERT_TRUE(TextUtilities::GetCharWidthW(Sans(), false, true, u'A', 2.0f, ink));
    GlyphMetrics g;
    // A height equal to the em makes one unit of the result one font unit, so BWidth / 2048 is the
    // ink width as a fraction of the height. The width above was asked for at height 12 and scale
    // 2.
    ASSERT_TRUE(TextUtilities::GetGlyphMetrics(Sans(2048.0f), u'A', g));
    EXPECT_NEAR(ink, 2.0f * 12.0f * g.BWidth / 2048, 1e-4);
    EXPECT_FALSE(TextUtilities::GetCharWidthW(Sans(), false, false, 0x4E00, 1.0f, width));
    EXPECT_FALSE(TextUtilities::GetGlyphMetrics(Sans(), 0x4E00, g));

    TTRawGlyph raw;
    EXPECT_TRUE(TextUtilities::GetGlyphOutlineW(Sans(), u'O', raw));
    // The letter has two closed contours, the outer edge and the hole.
    EXPECT_EQ(raw.CurvesCount(), 2);
    EXPECT_FALSE(TextUtilities::GetGlyphOutlineW(Sans(), 0x4E00, raw));

    FontMetrics fm;
    ASSERT_TRUE(TextUtilities::GetFontMetrics(Sans(), fm));
    EXPECT_EQ(fm.ReferenceHeight, 12);
    int em = 0;
    ASSERT_TRUE(TextUtilities::GetFontEmSquareSize(Sans(), em));
    EXPECT_EQ(em, 2048);

    float cap = 0.0f, back = 0.0f;
    ASSERT_TRUE(TextUtilities::HeightToCapHeight(Sans(), 10.0f, cap));
    // Capitals are 1493 units high, so a height of 10 gives about 7.29, and the way back must
    // return 10.
    EXPECT_NEAR(cap, 10.0f * 1493 / 2048, 1e-3);
    ASSERT_TRUE(TextUtilities::CapHeightToHeight(Sans(), cap, back));
    EXPECT_NEAR(back, 10.0f, 1e-4);

    FontBasicInfoList all, serif;
    ASSERT_TRUE(TextUtilities::EnumAllFonts(all));
    Objects::KString face(u"DejaVu Serif");
    ASSERT_TRUE(TextUtilities::EnumFontsW(1, &face, serif));
    EXPECT_GT(serif.Count(), 0);
    // The named search has to filter: DejaVu Sans alone already makes the full list longer than
    // the Serif one.
    EXPECT_GT(all.Count(), serif.Count());
}
