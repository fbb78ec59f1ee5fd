#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/text/layout/LayoutTestSupport.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/layout/LayoutManager.h"

using namespace VyxLayoutTest;

// Shaped and substituted text stands where HarfBuzz, on the same face at
// the same size, places it.
namespace
{
constexpr const char* kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Shaped
{
    std::vector<uint32_t> glyphs;
    std::vector<vec2<float>> origins; // pen plus offset, in pixels
    std::vector<vec2<float>> offsets;
    std::vector<float> pens; // before each glyph
    float advance = 0.0f;
};

// HarfBuzz on a face file at an em of `height` pixels, unhinted.
bool ShapeWithHarfBuzz(const char* file, int index, float height, const std::u16string& text, Shaped& out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    const bool opened = FT_New_Face(library, file, index, &face) == 0;
    if (opened)
    {
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(height * 64.0f)), 72, 72);
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                            int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        float pen = 0.0f;
        for (unsigned g = 0; g < n; ++g)
        {
            out.glyphs.push_back(info[g].codepoint);
            out.origins.push_back({pen + float(pos[g].x_offset) / 64.0f, float(pos[g].y_offset) / 64.0f});
            out.offsets.push_back({float(pos[g].x_offset) / 64.0f, float(pos[g].y_offset) / 64.0f});
            out.pens.push_back(pen);
            pen += float(pos[g].x_advance) / 64.0f;
        }
        out.advance = pen;
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
    FT_Done_FreeType(library);
    return opened;
}

// The runs of a text whose characters are `part`.
const ATextRun* RunHolding(const CommonFullText& text, const std::u16string& part)
{
    for (ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
        if (std::u16string(r->TextStringStart(), r->StringLength()) == part)
            return r;
    return nullptr;
}

void ExpectPlacedAsHarfBuzz(const ATextRun& run, const Shaped& reference)
{
    auto* m = static_cast<TrueTypeTextRunMetrics*>(run.TextRunMetrics());
    ASSERT_TRUE(m);
    ASSERT_EQ(size_t(m->GlyphOrigins().Count()), reference.origins.size());
    for (size_t g = 0; g < reference.origins.size(); ++g)
    {
        EXPECT_EQ(m->GlyphIndices()[int(g)], reference.glyphs[g]) << g;
        const vec2<float> at = m->GlyphOrigins()[int(g)];
        EXPECT_NEAR(at.x, reference.origins[g].x, 1.0f / 64.0f + 1e-3f) << g;
        EXPECT_NEAR(at.y, reference.origins[g].y, 1.0f / 64.0f + 1e-3f) << g;
    }
    EXPECT_NEAR(m->Advance(), reference.advance, float(reference.origins.size()) / 64.0f + 1e-3f);
}
} // namespace

TEST_F(LayoutTest, ArabicWithMarksStandsWhereHarfBuzzPlacesIt)
{
    if (!std::filesystem::exists(kAmiri))
        GTEST_SKIP() << kAmiri << " is not installed (fonts-hosny-amiri)";
    // "bismi" with kasra, sukun and kasra: marks above and below.
    const std::u16string word = u"\u0628\u0650\u0633\u0652\u0645\u0650";
    auto text = std::make_unique<CommonFullText>(TextString(word.c_str(), int(word.size())), Objects::ADevMatrix(),
                                                 vec2<float>{1000.0f, 1e6f});
    ASSERT_EQ(text->DefaultTextStyle(Style(24.0f, u"Amiri")), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    const ATextRun* run = RunHolding(*text, word);
    ASSERT_TRUE(run && run->TextRunMetrics()->ComplexScript());
    Shaped reference;
    ASSERT_TRUE(ShapeWithHarfBuzz(kAmiri, 0, 24.0f, word, reference));
    // The marks stand off the pen: the check is not of plain advances.
    bool offset = false;
    for (const vec2<float>& d : reference.offsets)
        offset = offset || std::fabs(d.x) > 1.0f || std::fabs(d.y) > 1.0f;
    EXPECT_TRUE(offset);
    ExpectPlacedAsHarfBuzz(*run, reference);
}

TEST_F(LayoutTest, MixedDirectionsShapeEachRunAsHarfBuzzDoes)
{
    if (!std::filesystem::exists(kAmiri))
        GTEST_SKIP() << kAmiri << " is not installed (fonts-hosny-amiri)";
    const std::u16string arabic = u"\u0633\u0644\u0627\u0645", hebrewLess = u"peace ";
    const std::u16string markup = hebrewLess + arabic + u" \u0639\u0644\u064A\u0643\u0645 again";
    auto text = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                 Objects::ADevMatrix(), vec2<float>{1000.0f, 1e6f});
    ASSERT_EQ(text->DefaultTextStyle(Style(24.0f, u"Amiri")), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    // The two Arabic words with the space between them are one right-to-left
    // run; the spaces at its sides belong to the Latin text.
    const std::u16string rtl = arabic + u" \u0639\u0644\u064A\u0643\u0645";
    const ATextRun* run = RunHolding(*text, rtl);
    ASSERT_TRUE(run);
    Shaped reference;
    ASSERT_TRUE(ShapeWithHarfBuzz(kAmiri, 0, 24.0f, rtl, reference));
    ExpectPlacedAsHarfBuzz(*run, reference);
    // Runs follow one another along the line.
    const ATextRun* before = RunHolding(*text, hebrewLess);
    const ATextRun* after = RunHolding(*text, u" again");
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(run->TextRunMetrics()->InlineOffset(),
                before->TextRunMetrics()->InlineOffset() + before->TextRunMetrics()->Advance(), 1e-3f);
    EXPECT_NEAR(after->TextRunMetrics()->InlineOffset(),
                run->TextRunMetrics()->InlineOffset() + run->TextRunMetrics()->Advance(), 1e-3f);
}

TEST_F(LayoutTest, IdeographsMissingFromALatinFaceTakeACjkFaceAtItsAdvances)
{
    if (!std::filesystem::exists(kMicroHei))
        GTEST_SKIP() << kMicroHei << " is not installed (fonts-wqy-microhei)";
    FontSubstitutionSetting& substitution = TextGlobalSetting::GetFontSubstitutionSetting();
    const FontSubstitutionSetting saved = substitution;
    substitution.SetSetting(1 | 2, true);
    const std::u16string cjk = u"\u65E5\u672C\u8A9E\u6587\u5B57";
    auto text = Parse(u"abc" + cjk, 1000.0f);
    const Vyx_Text_Status status = LayoutManager::Instance()->VisualConformation(text.get(), false);
    substitution = saved;
    ASSERT_EQ(status, kTextSuccess);
    const ATextRun* run = RunHolding(*text, cjk);
    ASSERT_TRUE(run);
    TextStyle face;
    ASSERT_TRUE(TextStyleCache::Instance()->Find(run->TextRunMetrics()->StyleKey(), face));
    EXPECT_NE(std::u16string(face.Typeface.TextData(), size_t(face.Typeface.Length())).find(u"WenQuanYi"),
              std::u16string::npos);
    EXPECT_TRUE(run->TextRunMetrics()->TestFlags(ATextRunMetrics::AllGlyphsPresent));
    Shaped reference;
    ASSERT_TRUE(ShapeWithHarfBuzz(kMicroHei, 0, 12.0f, cjk, reference));
    ExpectPlacedAsHarfBuzz(*run, reference);
}

// A shaped run cut where the shaper allows it keeps its glyphs and their
// places as HarfBuzz gives each side alone; where a cut would change the
// joining it is not cut as it stands, and the lines of a narrow column
// stand as their runs alone are shaped.
TEST_F(LayoutTest, ShapedRunsCutAtLineBreaksStandAsEachSideShapedAlone)
{
    if (!std::filesystem::exists(kAmiri))
        GTEST_SKIP() << kAmiri << " is not installed (fonts-hosny-amiri)";
    // "The river rose in the night, and in the morning the meadow lay under
    // the water"
    const std::u16string words = u"\u0627\u0631\u062A\u0641\u0639 \u0627\u0644\u0646\u0647\u0631 \u0641\u064A "
                                 u"\u0627\u0644\u0644\u064A\u0644\u060C \u0648\u0641\u064A "
                                 u"\u0627\u0644\u0635\u0628\u0627\u062D \u0643\u0627\u0646 "
                                 u"\u0627\u0644\u0645\u0631\u062C \u062A\u062D\u062A \u0627\u0644\u0645\u0627\u0621";
    auto layOut = [&](float width) {
        auto text = std::make_unique<CommonFullText>(TextString(words.c_str(), int(words.size())),
                                                     Objects::ADevMatrix(), vec2<float>{width, 1e6f});
        EXPECT_EQ(text->DefaultTextStyle(Style(24.0f, u"Amiri")), kTextSuccess);
        EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
        EXPECT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        return text;
    };
    auto shapedAlone = [&](const std::u16string& part) {
        Shaped reference;
        EXPECT_TRUE(ShapeWithHarfBuzz(kAmiri, 0, 24.0f, part, reference));
        return reference;
    };

    auto whole = layOut(10000.0f);
    const ATextRun* run = RunHolding(*whole, words);
    ASSERT_TRUE(run && run->TextRunMetrics()->ComplexScript());
    auto* m = static_cast<TrueTypeTextRunMetrics*>(run->TextRunMetrics());
    // After a space: both sides as shaped alone, to the last bit of a pen.
    const uint32_t cut = uint32_t(words.find(u' ', 20)) + 1;
    std::unique_ptr<TrueTypeTextRunMetrics> tail(static_cast<TrueTypeTextRunMetrics*>(m->SplitTail(cut)));
    ASSERT_TRUE(tail);
    const Shaped front = shapedAlone(words.substr(0, cut)), back = shapedAlone(words.substr(cut));
    for (const auto& [metrics, reference] : {std::pair{m, &front}, std::pair{tail.get(), &back}})
    {
        ASSERT_EQ(size_t(metrics->GlyphIndices().Count()), reference->glyphs.size());
        for (size_t g = 0; g < reference->glyphs.size(); ++g)
        {
            EXPECT_EQ(metrics->GlyphIndices()[int(g)], reference->glyphs[g]) << g;
            EXPECT_EQ(metrics->Positions()[int(g)], reference->pens[g]) << g;
        }
        EXPECT_EQ(metrics->Advance(), reference->advance);
    }

    // Between two joined letters of a word (teh and feh) the shaping would
    // change.
    auto again = layOut(10000.0f);
    const ATextRun* joined = RunHolding(*again, words);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->TextRunMetrics()->SplitTail(3), nullptr);

    // A narrow column: every run of every line as HarfBuzz shapes its
    // characters alone.
    auto narrow = layOut(120.0f);
    ASSERT_GT(narrow->TextLineCount(), 3);
    int runs = 0;
    for (int i = 0; i < narrow->TextLineCount(); ++i)
        for (const ATextRun* r = narrow->GetLine(i)->Span().StartRun; r; r = r->NextTextRun())
        {
            const std::u16string part(r->TextStringStart(), r->StringLength());
            if (r->TextRunMetrics() && r->TextRunMetrics()->ComplexScript())
            {
                SCOPED_TRACE(i);
                ExpectPlacedAsHarfBuzz(*r, shapedAlone(part));
                ++runs;
            }
            if (r == narrow->GetLine(i)->Span().EndRun)
                break;
        }
    EXPECT_GT(runs, 3);
}
