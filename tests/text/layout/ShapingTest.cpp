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
