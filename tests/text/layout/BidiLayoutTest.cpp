#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/fonts/ScriptItemizer.h"
#include "tests/text/layout/LayoutTestSupport.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/fulltext/SingleFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/nodes/TextMetrics.h"

using namespace VyxLayoutTest;

// Paragraphs of both directions laid out as HarfBuzz and ICU lay them out on
// the same face at the same size: ICU's bidirectional levels and its line
// break opportunities, lines wrapped greedily (a line ends at the last
// opportunity whose text, without its trailing spaces, fits), each line's
// runs in ICU's visual order, each shaped by HarfBuzz in its direction, a
// right-to-left line ending at the column's right edge.
namespace
{
constexpr const char* kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
constexpr float kHeight = 20.0f;

struct PlacedGlyph
{
    uint32_t glyph;
    float x;
};
struct Line
{
    std::u16string text;               // logical order
    std::vector<std::u16string> runs;  // visual order, spaces trimmed, none empty
    std::vector<PlacedGlyph> glyphs;   // by x, spaces left out
};

std::u16string Trimmed(const std::u16string& s)
{
    const size_t a = s.find_first_not_of(u' ');
    if (a == std::u16string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(u' ') - a + 1);
}

void SortByX(std::vector<PlacedGlyph>& glyphs)
{
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
}

class Reference
{
public:
    Reference()
    {
        FT_Init_FreeType(&mLibrary);
        if (FT_New_Face(mLibrary, kAmiri, 0, &mFace) != 0)
            return;
        FT_Set_Char_Size(mFace, 0, FT_F26Dot6(std::lround(kHeight * 64.0f)), 72, 72);
        mFont = hb_ft_font_create_referenced(mFace);
        hb_ft_font_set_load_flags(mFont, FT_LOAD_NO_HINTING);
        mSpace = FT_Get_Char_Index(mFace, ' ');
    }
    ~Reference()
    {
        if (mFont)
            hb_font_destroy(mFont);
        FT_Done_FreeType(mLibrary);
    }
    uint32_t SpaceGlyph() const { return mSpace; }

    // The glyphs of a stretch shaped in its level's direction, from pen 0.
    // Left-to-right text of simple scripts is not kerned: the library sets
    // it at the face's advances (its kerning switch is off here).
    float Shape(const std::u16string& text, bool rightToLeft, std::vector<PlacedGlyph>* out,
                std::vector<float>* perCharacter) const
    {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                            int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        const bool plain =
            !rightToLeft && !Vyx::Devices::ScriptItemizer::HasComplex(text.data(), uint32_t(text.size()));
        hb_feature_t noKerning;
        hb_feature_from_string("-kern", -1, &noKerning);
        hb_shape(mFont, buffer, plain ? &noKerning : nullptr, plain ? 1 : 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        float pen = 0.0f;
        for (unsigned g = 0; g < n; ++g)
        {
            if (out)
                out->push_back({info[g].codepoint, pen + float(pos[g].x_offset) / 64.0f});
            if (perCharacter)
                (*perCharacter)[info[g].cluster] += float(pos[g].x_advance) / 64.0f;
            pen += float(pos[g].x_advance) / 64.0f;
        }
        hb_buffer_destroy(buffer);
        return pen;
    }

    std::vector<Line> Lay(const std::u16string& text, bool rightToLeft, float width) const
    {
        std::vector<Line> lines;
        const int32_t n = int32_t(text.size());
        UErrorCode error = U_ZERO_ERROR;
        UBiDi* paragraph = ubidi_openSized(n, 0, &error);
        UBiDi* line = ubidi_openSized(n, 0, &error);
        ubidi_setPara(paragraph, reinterpret_cast<const UChar*>(text.data()), n, rightToLeft ? 1 : 0, nullptr,
                      &error);
        // The advance of each character, its level run shaped whole.
        std::vector<float> advance(text.size(), 0.0f);
        for (int32_t start = 0; start < n && U_SUCCESS(error);)
        {
            int32_t limit = 0;
            UBiDiLevel level = 0;
            ubidi_getLogicalRun(paragraph, start, &limit, &level);
            std::vector<float> part(size_t(limit - start), 0.0f);
            Shape(text.substr(size_t(start), size_t(limit - start)), (level & 1) != 0, nullptr, &part);
            std::copy(part.begin(), part.end(), advance.begin() + start);
            start = limit;
        }
        auto fits = [&](int32_t start, int32_t at) {
            int32_t end = at;
            while (end > start && text[size_t(end - 1)] == u' ')
                --end;
            float w = 0.0f;
            for (int32_t i = start; i < end; ++i)
                w += advance[size_t(i)];
            return w <= width;
        };
        std::vector<int32_t> ends;
        UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", reinterpret_cast<const UChar*>(text.data()), n, &error);
        int32_t start = 0, fitted = 0;
        for (int32_t at = ubrk_following(breaks, 0); at != UBRK_DONE && U_SUCCESS(error); at = ubrk_next(breaks))
        {
            if (fits(start, at))
            {
                fitted = at;
                continue;
            }
            if (fitted > start)
            {
                ends.push_back(fitted);
                start = fitted;
            }
            if (fits(start, at))
                fitted = at;
            else if (at < n)
            {
                ends.push_back(at);
                start = fitted = at;
            }
        }
        ubrk_close(breaks);
        if (ends.empty() || ends.back() != n)
            ends.push_back(n);

        start = 0;
        for (int32_t end : ends)
        {
            Line out;
            out.text = text.substr(size_t(start), size_t(end - start));
            ubidi_setLine(paragraph, start, end, line, &error);
            const int32_t runs = ubidi_countRuns(line, &error);
            float x = 0.0f;
            std::vector<PlacedGlyph> glyphs;
            for (int32_t r = 0; r < runs && U_SUCCESS(error); ++r)
            {
                int32_t logical = 0, length = 0;
                const bool rtl = ubidi_getVisualRun(line, r, &logical, &length) == UBIDI_RTL;
                const std::u16string piece = out.text.substr(size_t(logical), size_t(length));
                std::vector<PlacedGlyph> shaped;
                const float w = Shape(piece, rtl, &shaped, nullptr);
                for (PlacedGlyph& g : shaped)
                    glyphs.push_back({g.glyph, g.x + x});
                x += w;
                if (!Trimmed(piece).empty())
                    out.runs.push_back(Trimmed(piece));
            }
            // A right-to-left line ends at the column's right edge.
            const float shift = rightToLeft ? width - x : 0.0f;
            for (PlacedGlyph& g : glyphs)
                if (g.glyph != mSpace)
                    out.glyphs.push_back({g.glyph, g.x + shift});
            SortByX(out.glyphs);
            lines.push_back(out);
            start = end;
        }
        ubidi_close(line);
        ubidi_close(paragraph);
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        return lines;
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    hb_font_t* mFont = nullptr;
    uint32_t mSpace = 0;
};

// The same from the library's layout of the text in a column `width` wide.
std::vector<Line> LaidOut(CommonFullText& text, uint32_t space)
{
    std::vector<Line> lines;
    for (int i = 0; i < text.TextLineCount(); ++i)
    {
        const TextLine& line = *text.GetLine(i);
        Line out;
        struct Run
        {
            float x;
            std::u16string text;
        };
        std::vector<Run> runs;
        for (const ATextRun* r = line.Span().StartRun; r; r = r->NextTextRun())
        {
            const std::u16string characters(r->TextStringStart(), r->StringLength());
            out.text += characters;
            auto* m = static_cast<TrueTypeTextRunMetrics*>(r->TextRunMetrics());
            const float x = m->OutlineOffset().x;
            if (!Trimmed(characters).empty())
                runs.push_back({x, Trimmed(characters)});
            for (int g = 0; g < m->GlyphIndices().Count() && g < m->GlyphOrigins().Count(); ++g)
                if (m->GlyphIndices()[g] != space)
                    out.glyphs.push_back({m->GlyphIndices()[g], x + m->GlyphOrigins()[g].x});
            if (r == line.Span().EndRun)
                break;
        }
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.x < b.x; });
        for (const Run& r : runs)
            out.runs.push_back(r.text);
        SortByX(out.glyphs);
        lines.push_back(out);
    }
    return lines;
}

std::string Utf8(const std::u16string& s)
{
    return testing::PrintToString(s);
}

class BidiLayoutTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        if (!std::filesystem::exists(kAmiri))
            GTEST_SKIP() << kAmiri << " is not installed (fonts-hosny-amiri)";
    }

    static std::unique_ptr<CommonFullText> Lay(const std::u16string& markup, bool rightToLeft, float width)
    {
        auto text = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                     Objects::ADevMatrix(), vec2<float>{width, 1e6f});
        EXPECT_EQ(text->DefaultTextStyle(Style(kHeight, u"Amiri")), kTextSuccess);
        BlockStyle block;
        block.InlineReversed = rightToLeft ? 1 : 0;
        text->DefaultBlockStyle(block);
        EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
        EXPECT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        EXPECT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
        return text;
    }

    // Lines, the order of their runs and every glyph against the reference.
    static void ExpectAsReference(const std::u16string& markup, bool rightToLeft, float width)
    {
        SCOPED_TRACE((rightToLeft ? "right to left, width " : "left to right, width ") + std::to_string(width));
        const Reference reference;
        const std::vector<Line> expected = reference.Lay(markup, rightToLeft, width);
        auto text = Lay(markup, rightToLeft, width);
        const std::vector<Line> actual = LaidOut(*text, reference.SpaceGlyph());
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE("line " + std::to_string(i) + ": " + Utf8(expected[i].text));
            EXPECT_EQ(actual[i].text, expected[i].text);
            EXPECT_EQ(actual[i].runs, expected[i].runs);
            ASSERT_EQ(actual[i].glyphs.size(), expected[i].glyphs.size());
            for (size_t g = 0; g < expected[i].glyphs.size(); ++g)
            {
                EXPECT_EQ(actual[i].glyphs[g].glyph, expected[i].glyphs[g].glyph) << g;
                // Unkerned advances add up to a few hundredths of a pixel
                // over a line; a glyph out of place is off by a space or more.
                EXPECT_NEAR(actual[i].glyphs[g].x, expected[i].glyphs[g].x, 0.25f) << g;
            }
        }
    }
};

const std::u16string kSalam = u"\u0627\u0644\u0633\u0644\u0627\u0645", kAlaykum = u"\u0639\u0644\u064A\u0643\u0645",
                     kMarhaba = u"\u0645\u0631\u062D\u0628\u0627", kKitab = u"\u0643\u062A\u0627\u0628",
                     kJadid = u"\u062C\u062F\u064A\u062F";

// Arabic with an embedded Latin word, digits and a bracket pair.
std::u16string Mixed()
{
    return kSalam + u" " + kAlaykum + u" " + kMarhaba + u" Vyx 2026 " + kKitab + u" (" + kJadid + u" " + kSalam +
           u"). " + kAlaykum + u" " + kKitab + u" graphics library " + kMarhaba + u" " + kJadid + u" 79 " +
           kSalam + u" " + kAlaykum + u".";
}

std::u16string ArabicProse(int words)
{
    const std::u16string* all[] = {&kSalam, &kAlaykum, &kMarhaba, &kKitab, &kJadid};
    std::u16string s;
    for (int i = 0; i < words; ++i)
        s += (i ? u" " : u"") + *all[(i * 3) % 5];
    return s;
}
} // namespace

TEST_F(BidiLayoutTest, MixedParagraphsAreLaidOutAsHarfBuzzAndIcuDo)
{
    for (bool rightToLeft : {true, false})
        for (float width : {130.0f, 210.0f, 320.0f})
            ExpectAsReference(Mixed(), rightToLeft, width);
}

TEST_F(BidiLayoutTest, LatinWordsBrokenInARightToLeftLineLeaveTheirSpaceAtItsLeftEnd)
{
    // The space after "graphics" is left to right inside the paragraph; at
    // the end of a line it takes the paragraph's direction (L1), so the word
    // stands next to the Arabic one.
    const std::u16string text = kMarhaba + u" graphics library layout " + kKitab + u" " + kJadid;
    for (float width : {125.0f, 165.0f, 215.0f})
        ExpectAsReference(text, true, width);
    // Latin text only, with a bracket pair after Latin text (the pair takes
    // the left-to-right direction, N0) and a full stop at the paragraph's
    // end, which takes the paragraph's (N2) and is shaped right to left.
    for (float width : {60.0f, 110.0f, 400.0f})
        ExpectAsReference(u"library (graphics) layout of text.", true, width);
}

TEST_F(BidiLayoutTest, ABracketPairInRightToLeftTextIsMirroredAsAPair)
{
    // N0: both brackets of "(...)." are right to left, so both are mirrored:
    // the line shows one opening bracket, left of the word, and one closing
    // bracket, right of it.
    const std::u16string markup = kKitab + u" (" + kJadid + u").";
    auto text = Lay(markup, true, 400.0f);
    const Reference reference;
    const std::vector<Line> lines = LaidOut(*text, reference.SpaceGlyph());
    ASSERT_EQ(lines.size(), 1u);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kAmiri, 0, &face), 0);
    const uint32_t open = FT_Get_Char_Index(face, '('), close = FT_Get_Char_Index(face, ')');
    FT_Done_FreeType(library);
    std::vector<uint32_t> order;
    for (const PlacedGlyph& g : lines[0].glyphs)
        if (g.glyph == open || g.glyph == close)
            order.push_back(g.glyph);
    EXPECT_EQ(order, (std::vector<uint32_t>{open, close}));
    ExpectAsReference(markup, true, 400.0f);
}

TEST_F(BidiLayoutTest, OneDirectionRightToLeftBreaksWhereIcuDoes)
{
    // Latin only and Arabic only in a right-to-left column: the direction
    // moves no break. (The paragraphs stay below the 200 characters at which
    // runs are cut.)
    for (float width : {150.0f, 230.0f, 400.0f})
        ExpectAsReference(Prose(24), true, width);
    ASSERT_LT(ArabicProse(30).size(), 200u);
    for (float width : {180.0f, 260.0f, 350.0f})
        ExpectAsReference(ArabicProse(30), true, width);
}

TEST_F(BidiLayoutTest, ASingleLineTextPlacesItsRunsInVisualOrder)
{
    // Digits between two Arabic words stand between them, the words right
    // to left around them.
    const std::u16string markup = u"abc " + kSalam + u" 12 " + kAlaykum + u" def";
    SingleFullText text;
    text.MarkupString(TextString(markup.c_str(), int(markup.size())));
    ASSERT_EQ(text.DefaultTextStyle(Style(kHeight, u"Amiri")), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParsePlainText(&text), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->GeneratePlainLayout(&text, true, false, false), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForPlainTextRun(&text), kTextSuccess);
    const Reference reference;
    const std::vector<Line> expected = reference.Lay(markup, false, 1e6f);
    ASSERT_EQ(expected.size(), 1u);
    std::vector<PlacedGlyph> glyphs;
    for (const ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
    {
        auto* m = static_cast<TrueTypeTextRunMetrics*>(r->TextRunMetrics());
        for (int g = 0; g < m->GlyphIndices().Count() && g < m->GlyphOrigins().Count(); ++g)
            if (m->GlyphIndices()[g] != reference.SpaceGlyph())
                glyphs.push_back({m->GlyphIndices()[g], m->OutlineOffset().x + m->GlyphOrigins()[g].x});
    }
    SortByX(glyphs);
    ASSERT_EQ(glyphs.size(), expected[0].glyphs.size());
    for (size_t g = 0; g < glyphs.size(); ++g)
    {
        EXPECT_EQ(glyphs[g].glyph, expected[0].glyphs[g].glyph) << g;
        EXPECT_NEAR(glyphs[g].x, expected[0].glyphs[g].x, 0.25f) << g;
    }
}

TEST_F(BidiLayoutTest, ARightToLeftLineStartsInsideTheRightIndent)
{
    // The right side is the start of a right-to-left paragraph: its first
    // line's indent stands there, and the left indent moves nothing.
    const std::u16string markup = kSalam + u" " + kAlaykum + u" " + kMarhaba;
    ParagraphStyle paragraph;
    paragraph.LeftIndent = 10.0f;
    paragraph.FirstLineIndent = 30.0f;
    auto text = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                 Objects::ADevMatrix(), vec2<float>{400.0f, 1e6f});
    ASSERT_EQ(text->DefaultTextStyle(Style(kHeight, u"Amiri")), kTextSuccess);
    text->DefaultParagraphStyle(paragraph);
    BlockStyle block;
    block.InlineReversed = 1;
    text->DefaultBlockStyle(block);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
    ASSERT_EQ(text->TextLineCount(), 1);
    const Reference reference;
    const std::vector<Line> expected = reference.Lay(markup, true, 400.0f - 30.0f);
    const std::vector<Line> actual = LaidOut(*text, reference.SpaceGlyph());
    ASSERT_EQ(actual[0].glyphs.size(), expected[0].glyphs.size());
    for (size_t g = 0; g < expected[0].glyphs.size(); ++g)
        EXPECT_NEAR(actual[0].glyphs[g].x, expected[0].glyphs[g].x, 0.25f) << g;
}

TEST_F(BidiLayoutTest, ATabInARightToLeftLineIsMeasuredFromTheRightEdge)
{
    // The default tab stops (every 100) count from the start side: the word
    // after the tab ends 100 left of the right edge, the one before it ends
    // at the edge.
    auto text = Lay(kKitab + u"\t" + kJadid, true, 400.0f);
    ASSERT_EQ(text->TextLineCount(), 1);
    const ATextRun* before = nullptr;
    const ATextRun* after = nullptr;
    for (const ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun())
        (r->TabCount() ? after : before) = r;
    ASSERT_TRUE(before && after);
    auto rightEnd = [](const ATextRun* r) {
        return r->TextRunMetrics()->OutlineOffset().x + r->TextRunMetrics()->Advance();
    };
    EXPECT_NEAR(rightEnd(before), 400.0f, 1e-3f);
    EXPECT_NEAR(after->TextRunMetrics()->TabWidth(), 100.0f - before->TextRunMetrics()->Advance(), 1e-3f);
    EXPECT_NEAR(rightEnd(after), 300.0f, 1e-3f);
}

TEST_F(BidiLayoutTest, ARightToLeftLineStartsAtItsRightAndEndsAtItsLeft)
{
    const std::u16string markup = kKitab + u" abc " + kJadid;
    auto text = Lay(markup, true, 400.0f);
    ASSERT_EQ(text->TextLineCount(), 1);
    const Reference reference;
    const std::vector<Line> expected = reference.Lay(markup, true, 400.0f);
    TextMetrics metrics(*text);
    vec2<float> start, end;
    ASSERT_TRUE(metrics.LineStartPosition(0, start));
    ASSERT_TRUE(metrics.LineEndPosition(0, end));
    EXPECT_NEAR(start.x, 400.0f, 1e-3f);
    // The leftmost glyph stands at the line's end.
    EXPECT_NEAR(end.x, expected[0].glyphs.front().x, 0.25f);
}
