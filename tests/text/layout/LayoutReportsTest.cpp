#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "tests/text/TextTestSupport.h"
#include "tests/text/layout/LayoutTestSupport.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/layout/LayoutManager.h"

using namespace VyxLayoutTest;

// What goes wrong in measuring is told, never answered as success with
// nothing measured.
namespace
{
constexpr const char* kBadHeight =
    "Error in LayoutManager::CalculateLayoutForLines: the text height is not a positive number; the text has no "
    "extent.";
constexpr const char* kReplaced =
    "Warning in FontDeviceCache::CheckTextStyleValid: the font is not installed; another face replaces it.";
constexpr const char* kNoFace = "Error in FontDeviceCache::CheckTextStyleValid: no font face can be opened for the "
                                "style (are any fonts installed?).";
constexpr const char* kMissing =
    "Warning in LayoutManager::CalculateLayoutForLines: metrics missing (the face's glyphs could not be measured); "
    "the run has no extent.";
constexpr const char* kNotFinite =
    "Error in TextUtilities::GetTextExtents: the extent is not a finite number (text height or scale).";

std::unique_ptr<CommonFullText> ParseIn(const TextStyle& style, const std::u16string& markup)
{
    auto text = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())), Objects::ADevMatrix(),
                                                 vec2<float>{300.0f, 1e6f});
    EXPECT_EQ(text->DefaultTextStyle(style), kTextSuccess);
    EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    return text;
}
} // namespace

TEST_F(LayoutTest, AHeightThatIsNoNumberFailsTheLayoutWithAnError)
{
    struct Case
    {
        float height;
        const char16_t* markup;
    };
    // The text's own height, or a run's relative height in the markup.
    for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), u"some words"}, Case{-12.0f, u"some words"},
                          Case{12.0f, u"g\\H-2.5x;half"}})
    {
        VyxTextTest::ReportCapture reports;
        auto text = ParseIn(Style(c.height), c.markup);
        EXPECT_NE(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << c.height;
        EXPECT_TRUE(reports.Has(kBadHeight)) << c.height;
        EXPECT_EQ(reports.Count(), 1) << c.height;
    }
}

TEST_F(LayoutTest, AFaceThatIsNotInstalledIsReportedOnceWithItsReplacement)
{
    VyxTextTest::ReportCapture reports;
    for (int i = 0; i < 2; ++i)
    {
        auto text = ParseIn(Style(12.0f, u"No Such Face Anywhere"), u"replaced");
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        EXPECT_GT(text->GetLine(0)->EffectiveLength(), 10.0f);
    }
    EXPECT_TRUE(reports.Has(kReplaced));
    EXPECT_EQ(reports.Count(), 1);
    // A face that is installed is not reported.
    reports.Clear();
    auto installed = ParseIn(Style(12.0f, u"DejaVu Serif"), u"served");
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(installed.get(), false), kTextSuccess);
    EXPECT_EQ(reports.Count(), 0);
}

TEST_F(LayoutTest, ExtentsThatAreNoFiniteNumbersAreAnError)
{
    struct Case
    {
        float height, scale;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{std::numeric_limits<float>::quiet_NaN(), 1.0f}, Case{12.0f, -inf}, Case{12.0f, inf}})
    {
        VyxTextTest::ReportCapture reports;
        Objects::_Box2 extent, ink;
        EXPECT_FALSE(TextUtilities::GetTextExtents(Style(c.height), false, false, true, TextString(u"text"), c.scale,
                                                   0, false, &extent, &ink, nullptr))
            << c.height << " " << c.scale;
        EXPECT_TRUE(reports.Has(kNotFinite)) << c.height << " " << c.scale;
    }
    // A sound one still measures.
    Objects::_Box2 extent;
    EXPECT_TRUE(TextUtilities::GetTextExtents(Style(), false, false, true, TextString(u"text"), 1.0f, 0, false, &extent,
                                              nullptr, nullptr));
    EXPECT_GT(extent.mMax.x - extent.mMin.x, 10.0f);
}

namespace
{
constexpr const char* kTooLarge = "Error in LayoutManager::VisualConformation: the text height is beyond the largest "
                                  "a face is opened at (1e6); the text is not laid out.";
constexpr const char* kNoGlyphs =
    "Warning in LayoutManager::VisualConformation: characters without a glyph in the face are drawn as its missing "
    "glyph (font substitution is off).";

// The advance of the text's runs, and the glyphs missing from them.
float AdvanceOf(const CommonFullText& text, int* missing = nullptr)
{
    float advance = 0.0f;
    for (ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
    {
        advance += r->TextRunMetrics()->Advance();
        for (uint32_t i = 0; missing && i < r->StringLength(); ++i)
            *missing += !r->TextRunMetrics()->HasGlyph(int(i));
    }
    return advance;
}
} // namespace

// Without font substitution, the characters a face lacks are told once a
// text, with the face and their count; a surrogate pair is one character
// and one missing glyph.
TEST_F(LayoutTest, CharactersTheFaceLacksAreReportedOnceWithTheFace)
{
    std::u16string ideographs;
    for (int i = 0; i < 21; ++i)
        ideographs += char16_t(0x4E00 + i);
    struct Case
    {
        std::u16string markup;
        int characters;
    };
    const Case cases[] = {{u"abc " + ideographs, 21}, {u"a\U0001F9C0b", 1}, {u"a\u4E00b", 1}};
    float advances[3] = {};
    for (int k = 0; k < 3; ++k)
    {
        VyxTextTest::ReportCapture reports;
        auto text = ParseIn(Style(), cases[k].markup);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << k;
        const int at = reports.Find(kNoGlyphs);
        ASSERT_GE(at, 0) << k;
        EXPECT_EQ(reports.FirstText(at), "DejaVu Sans");
        EXPECT_EQ(reports.Number(at), cases[k].characters) << k;
        EXPECT_EQ(reports.Count(), 1) << k;
        advances[k] = AdvanceOf(*text);
        // Laid out again (a new width): told no more.
        text->GetBlockElement(0)->Envelop.x = 100.0f;
        text->InvalidLayout();
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        EXPECT_EQ(reports.Count(), 1) << k;
    }
    // The emoji (one DejaVu lacks) takes the room of one missing glyph, as
    // the ideograph does.
    EXPECT_NEAR(advances[1], advances[2], 1e-3f);

    // A text its face serves is not reported.
    VyxTextTest::ReportCapture reports;
    auto served = ParseIn(Style(), u"all here");
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(served.get(), false), kTextSuccess);
    EXPECT_EQ(reports.Count(), 0);
}

// Tiny sizes measure shaped runs in proportion; a size too large to measure
// fails the layout with a report.
TEST_F(LayoutTest, SizesFarFromTheUsualAreMeasuredInProportionOrReported)
{
    if (!std::filesystem::exists("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"))
        GTEST_SKIP() << "Amiri is not installed (fonts-hosny-amiri)";
    const std::u16string arabic = u"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0647 abc";
    auto widthAt = [&](float height) {
        auto text = ParseIn(Style(height, u"Amiri"), arabic);
        EXPECT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << height;
        return AdvanceOf(*text);
    };
    const float usual = widthAt(10.0f);
    ASSERT_GT(usual, 10.0f);
    for (float height : {0.5f, 0.001f})
        EXPECT_NEAR(widthAt(height) / height, usual / 10.0f, usual / 10.0f * 0.02f) << height;

    // Told as the height, not as a face that cannot be found, at each try.
    VyxTextTest::ReportCapture reports;
    for (int i = 0; i < 2; ++i)
    {
        auto huge = ParseIn(Style(1e30f), u"some words");
        EXPECT_NE(LayoutManager::Instance()->VisualConformation(huge.get(), false), kTextSuccess);
        EXPECT_EQ(reports.Count(), i + 1);
        EXPECT_TRUE(reports.Has(kTooLarge));
    }
}

namespace
{
// Fontconfig reads its configuration once a process: layouts with other
// fonts run in a child process started with a configuration of its own,
// whose font folders are `folders` (XML <dir> elements). `body` answers the
// child's exit status, 0 when it found what it expected.
void InChildWithFonts(const std::string& name, const std::string& folders, int (*body)())
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = ::testing::TempDir();
    const std::string conf = folder + name + ".conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>" << folders << "<cachedir>" << folder << name
                        << "_cache</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    EXPECT_EXIT(
        {
            const int code = body();
            std::fflush(nullptr);
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("FONTCONFIG_FILE");
}

// Lays "some words" out in DejaVu Sans, in `texts` texts one after the
// other; 0 when each layout answers `expected` and the first makes `report`
// (and, when `each` is set, every one).
int LayOutAndExpect(Vyx_Text_Status expected, const char* report, int texts = 1, bool each = false)
{
    if (!TextSystem::Instance()->Initialize(nullptr))
        return 3;
    int code = 0;
    for (int i = 0; i < texts && code == 0; ++i)
    {
        VyxTextTest::ReportCapture reports;
        TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = 12.0f;
        auto text = ParseIn(style, u"some words");
        const Vyx_Text_Status status = LayoutManager::Instance()->VisualConformation(text.get(), false);
        if (status != expected || ((i == 0 || each) && !reports.Has(report)))
            code = 2 + i;
    }
    TextSystem::Release();
    return code;
}
} // namespace

// Every text that fails says why, also in a host that runs on after the
// first failure.
TEST(LayoutWithoutFonts, FailsWithAnErrorEveryTime)
{
    InChildWithFonts("vyx_no_fonts", "", [] { return LayOutAndExpect(kTextFailure, kNoFace, 3, true); });
}

// A face whose outlines are damaged: it is found and maps its characters,
// but no glyph loads.
TEST(LayoutWithBrokenGlyphs, WarnsThatMetricsAreMissing)
{
    const char* source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(source, std::ios::binary);
    if (!in)
        GTEST_SKIP() << source << " is not installed";
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The table directory: the glyph data ('glyf') is overwritten.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(font[at])) << 24 | uint32_t(uint8_t(font[at + 1])) << 16 |
               uint32_t(uint8_t(font[at + 2])) << 8 | uint32_t(uint8_t(font[at + 3]));
    };
    const size_t tables = size_t(uint8_t(font[4])) << 8 | uint8_t(font[5]);
    bool damaged = false;
    for (size_t i = 0; i < tables; ++i)
    {
        const size_t entry = 12 + 16 * i;
        if (font.compare(entry, 4, "glyf") != 0)
            continue;
        const size_t offset = be32(entry + 8), length = be32(entry + 12);
        ASSERT_LE(offset + length, font.size());
        std::fill(font.begin() + long(offset), font.begin() + long(offset + length), char(0xFF));
        damaged = true;
    }
    ASSERT_TRUE(damaged);
    const std::string folder = ::testing::TempDir() + "vyx_broken_fonts";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Broken.ttf", std::ios::binary) << font;
    InChildWithFonts("vyx_broken_fonts", "<dir>" + folder + "</dir>",
                     [] { return LayOutAndExpect(kTextSuccess, kMissing); });
}
