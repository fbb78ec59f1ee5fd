// Laying out a page of text from multi-line-text markup: the markup parsed
// into runs, lines and paragraphs, the runs divided, shaped or measured with
// kerning and wrapped at word boundaries, in columns 800, 400, 200 and 100
// wide (the cost of a page grows with its lines). Three pages of five
// paragraphs, all at height 12:
// - Latin: English prose (about 4,000 characters) in DejaVu Sans;
// - Arabic: the same prose in Arabic (about 3,900 characters) in Amiri,
//   shaped;
// - mixed CJK: the English prose with a Chinese sentence after each of its
//   sentences, in DejaVu Sans, which lacks the ideographs: with font
//   substitution on they take the CJK face (WenQuanYi Micro Hei).
//
// Two baselines, each in the same run as the library and in turn with it,
// page for page, so that both meet the same load (warm caches: unmeasured
// pages first):
// - HarfBuzz shaping on FreeType faces (unhinted; the ideographs on the CJK
//   face) and ICU's line breaking (its break iterator gives the break
//   opportunities), wrapped greedily: the library takes at most 1.2 times
//   its time on every page at every width;
// - osgText laying the Latin paragraphs out with word wrap at the same width
//   (and building its glyph quads, as it does in setText): the library is at
//   least 5 times faster at every width.
// The figures are the best page of each side and the median of the pages'
// ratios. HarfBuzz and ICU must give every paragraph the same number of
// lines and the same glyphs (in the characters' order); osgText must lay
// out the same glyphs, its lines within one a paragraph (it wraps by a
// glyph's ink where the others wrap by its advance, so a word that ends
// within a pixel of the column's end may stay on its line).

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "bench/text/TextPage.h"
#include "platform/objects/math/ADevMatrix.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/fulltext/CommonFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"
#include "text/settings/TextGlobalSetting.h"

#if VYX_HAVE_OSG
#include <osgText/Font>
#include <osgText/Text>
#endif

namespace
{
using namespace Vyx;
using namespace Vyx::Text;

using namespace BenchText;

constexpr int kWidths[] = {800, 400, 200, 100};

// A page: its paragraphs, the library's typeface, the baseline's face files
// (the second for the characters the first lacks), ICU's locale, whether
// the library substitutes faces for missing glyphs and whether it shapes
// the page's script. Scripts it does not shape take the face's advances and
// kerning, glyph for character: HarfBuzz then forms no ligatures either.
struct PageKind
{
    const char* name;
    const std::vector<std::u16string>& (*paragraphs)();
    const char16_t* typeface;
    const char* font;
    const char* fallback;
    const char* locale;
    bool substitution;
    bool shaped;
};
const PageKind kPages[] = {
    {"Latin", &Paragraphs, u"DejaVu Sans", kFont, nullptr, "en", false, false},
    {"Arabic", &ArabicParagraphs, u"Amiri", "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf", nullptr,
     "ar", false, true},
    {"mixed CJK", &MixedCjkParagraphs, u"DejaVu Sans", kFont, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "zh",
     true, false},
};
constexpr int kLatin = 0;

// Per paragraph: its lines and its glyphs in the characters' order.
struct PageResult
{
    std::vector<int> lines;
    std::vector<std::vector<uint32_t>> glyphs;
};

// What was measured on one page at one width.
struct Measured
{
    PageResult result[3]; // library, HarfBuzz + ICU, osgText (lines only)
    BenchSupport::PairedTimes direct, osg;
    bool directDone = false, osgDone = false;
    int osgGlyphs = 0;
};
std::map<std::pair<int, int>, Measured> gMeasured;

// A run's glyphs in its characters' order: a right-to-left run stands in
// visual order, its clusters falling along the glyphs.
void AppendInCharacterOrder(const TrueTypeTextRunMetrics& m, std::vector<uint32_t>& out)
{
    const auto& indices = m.GlyphIndices();
    const ComplexScriptClusters* clusters = m.ComplexScript();
    const bool reversed = clusters && clusters->ClusterMap.size() > 1 &&
                          clusters->ClusterMap[0] > clusters->ClusterMap[clusters->ClusterMap.size() - 1];
    for (int g = 0; g < indices.Count(); ++g)
        out.push_back(indices[reversed ? indices.Count() - 1 - g : g]);
}

// The library's side: markup to laid-out lines, on one text parsed anew
// each time.
class LibraryPage
{
public:
    bool Start(const PageKind& page, float width)
    {
        if (!TextSystem::Instance()->Initialize(nullptr))
            return false;
        mStarted = true;
        mParagraphs = &page.paragraphs();
        FontSubstitutionSetting& substitution = TextGlobalSetting::GetFontSubstitutionSetting();
        mSaved = substitution;
        // Substitution on, with the language's default face.
        if (page.substitution)
            substitution.SetSetting(1 | 2, true);
        const std::u16string markup = MarkupOf(*mParagraphs);
        mText = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                 Objects::ADevMatrix(), vec2<float>{width, 1e6f});
        TextStyle style;
        style.Typeface = page.typeface;
        style.Height = kHeight;
        return mText->DefaultTextStyle(style) == kTextSuccess;
    }
    ~LibraryPage()
    {
        mText.reset();
        if (mStarted)
        {
            TextGlobalSetting::GetFontSubstitutionSetting() = mSaved;
            TextSystem::Instance()->ShutDown();
        }
    }
    // Not inlined, so that callgrind can count each side's page
    // (--toggle-collect='*Page::Run*').
    [[gnu::noinline]] bool Run()
    {
        return VyxMarkupParser::ParseInternalRepresentation(mText.get(), nullptr) == kTextSuccess &&
               LayoutManager::Instance()->VisualConformation(mText.get(), true) == kTextSuccess;
    }
    PageResult Result() const
    {
        PageResult r;
        r.lines.assign(mParagraphs->size(), 0);
        r.glyphs.resize(mParagraphs->size());
        int paragraph = 0;
        for (int i = 0; i < mText->TextLineCount(); ++i)
        {
            const TextLine* line = mText->GetLine(i);
            if (i > 0 && line->ParagraphStart())
                ++paragraph;
            if (paragraph >= int(r.lines.size()))
                break;
            ++r.lines[size_t(paragraph)];
            for (const ATextRun* run = line->Span().StartRun; run; run = run->NextTextRun())
            {
                if (const auto* m = dynamic_cast<const TrueTypeTextRunMetrics*>(run->TextRunMetrics()))
                    AppendInCharacterOrder(*m, r.glyphs[size_t(paragraph)]);
                if (run == line->Span().EndRun)
                    break;
            }
        }
        return r;
    }

private:
    bool mStarted = false;
    const std::vector<std::u16string>* mParagraphs = nullptr;
    FontSubstitutionSetting mSaved;
    std::unique_ptr<CommonFullText> mText;
};

// The first baseline: HarfBuzz shaping on FreeType faces, ICU's break
// opportunities, each paragraph wrapped greedily: a line ends at the last
// opportunity whose text, without its trailing spaces, fits. On a page with
// a fallback face, the characters the first face lacks are shaped on it,
// each stretch of them apart.
class HarfBuzzIcuPage
{
public:
    bool Start(const PageKind& page, float width)
    {
        mWidth = width;
        mParagraphs = &page.paragraphs();
        mFeatureCount = 0;
        if (!page.shaped)
            for (const char* feature : {"-liga", "-clig"})
                hb_feature_from_string(feature, -1, &mFeatures[mFeatureCount++]);
        if (FT_Init_FreeType(&mLibrary) != 0 || !Open(page.font, mFonts[0]) ||
            (page.fallback && !Open(page.fallback, mFonts[1])))
            return false;
        mBuffer = hb_buffer_create();
        UErrorCode error = U_ZERO_ERROR;
        mBreaks = ubrk_open(UBRK_LINE, page.locale, nullptr, 0, &error);
        mResult.lines.assign(mParagraphs->size(), 0);
        mResult.glyphs.resize(mParagraphs->size());
        return U_SUCCESS(error) && mBreaks;
    }
    ~HarfBuzzIcuPage()
    {
        if (mBreaks)
            ubrk_close(mBreaks);
        if (mBuffer)
            hb_buffer_destroy(mBuffer);
        for (hb_font_t* font : mFonts)
            if (font)
                hb_font_destroy(font);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    [[gnu::noinline]] bool Run()
    {
        for (size_t p = 0; p < mParagraphs->size(); ++p)
        {
            const std::u16string& text = (*mParagraphs)[p];
            const int32_t n = int32_t(text.size());
            Shape(text, mResult.glyphs[p]);
            UErrorCode error = U_ZERO_ERROR;
            ubrk_setText(mBreaks, reinterpret_cast<const UChar*>(text.data()), n, &error);
            if (U_FAILURE(error))
                return false;
            // A line from `start` fits up to `at` when its text, less the
            // spaces it ends in, does.
            auto fits = [&](int32_t start, int32_t at) {
                int32_t end = at;
                while (end > start && text[size_t(end - 1)] == u' ')
                    --end;
                return mPen[size_t(end)] - mPen[size_t(start)] <= mWidth;
            };
            int lines = 1;
            int32_t start = 0, fitted = 0;
            for (int32_t at = ubrk_following(mBreaks, 0); at != UBRK_DONE; at = ubrk_next(mBreaks))
            {
                if (fits(start, at))
                {
                    fitted = at;
                    continue;
                }
                // The line ends at the last opportunity that fitted.
                if (fitted > start)
                {
                    start = fitted;
                    ++lines;
                }
                if (fits(start, at))
                    fitted = at;
                else if (at < n)
                {
                    // A word longer than a line overflows on a line of its own.
                    start = fitted = at;
                    ++lines;
                }
            }
            mResult.lines[p] = lines;
        }
        benchmark::DoNotOptimize(mResult.lines.data());
        return true;
    }
    const PageResult& Result() const { return mResult; }

private:
    bool Open(const char* file, hb_font_t*& font)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(mLibrary, file, 0, &face) != 0)
            return false;
        FT_Set_Char_Size(face, 0, FT_F26Dot6(kHeight * 64.0f), 72, 72);
        font = hb_ft_font_create_referenced(face);
        FT_Done_Face(face); // the font holds its own reference
        // Unhinted advances, in 26.6 units of the face's size.
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        return font != nullptr;
    }

    // The paragraph shaped: each stretch of characters on the face that has
    // them, the pen before each character (the advances of the clusters
    // before it) and the glyphs in the characters' order.
    void Shape(const std::u16string& text, std::vector<uint32_t>& glyphs)
    {
        constexpr float scale = 1.0f / 64.0f;
        const uint32_t n = uint32_t(text.size());
        mAdvance.assign(n, 0);
        glyphs.clear();
        uint32_t start = 0;
        while (start < n)
        {
            // Characters of this page are of the Basic Multilingual Plane.
            auto faceOf = [&](uint32_t i) {
                hb_codepoint_t glyph = 0;
                return !mFonts[1] || text[i] == u' ' || hb_font_get_nominal_glyph(mFonts[0], text[i], &glyph) ? 0 : 1;
            };
            const int face = faceOf(start);
            uint32_t end = start + 1;
            while (end < n && faceOf(end) == face)
                ++end;
            hb_buffer_clear_contents(mBuffer);
            hb_buffer_add_utf16(mBuffer, reinterpret_cast<const uint16_t*>(text.data()), int(n), start,
                                int(end - start));
            hb_buffer_guess_segment_properties(mBuffer);
            hb_shape(mFonts[face], mBuffer, mFeatures, mFeatureCount);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(mBuffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(mBuffer, &count);
            const bool reversed = HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(mBuffer));
            for (unsigned g = 0; g < count; ++g)
            {
                const unsigned k = reversed ? count - 1 - g : g;
                mAdvance[info[k].cluster] += pos[k].x_advance;
                glyphs.push_back(info[k].codepoint);
            }
            start = end;
        }
        mPen.assign(n + 1, 0.0f);
        float pen = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            mPen[i] = pen;
            pen += float(mAdvance[i]) * scale;
        }
        mPen[n] = pen;
    }

    float mWidth = 0.0f;
    const std::vector<std::u16string>* mParagraphs = nullptr;
    FT_Library mLibrary = nullptr;
    hb_font_t* mFonts[2] = {nullptr, nullptr};
    hb_buffer_t* mBuffer = nullptr;
    hb_feature_t mFeatures[2] = {};
    unsigned mFeatureCount = 0;
    UBreakIterator* mBreaks = nullptr;
    std::vector<hb_position_t> mAdvance;
    std::vector<float> mPen;
    PageResult mResult;
};

#if VYX_HAVE_OSG
// The second baseline: osgText lays each Latin paragraph out with word wrap
// at the same width, on text nodes set anew each page.
class OsgPage
{
public:
    bool Start(const PageKind& page, float width)
    {
        mFont = osgText::readRefFontFile(page.font);
        if (!mFont)
            return false;
        for (const std::u16string& p : page.paragraphs())
        {
            std::string ascii; // the prose is ASCII
            for (char16_t c : p)
                ascii += char(c);
            mParagraphs.push_back(ascii);
            osg::ref_ptr<osgText::Text> text = new osgText::Text;
            text->setFont(mFont);
            text->setCharacterSize(kHeight);
            text->setMaximumWidth(width);
            mTexts.push_back(text);
        }
        mResult.lines.assign(mTexts.size(), 0);
        return true;
    }
    [[gnu::noinline]] bool Run()
    {
        for (size_t p = 0; p < mTexts.size(); ++p)
        {
            mTexts[p]->setText(std::string()); // drops the previous layout
            mTexts[p]->setText(mParagraphs[p]);
            mResult.lines[p] = int(mTexts[p]->getLineCount());
        }
        benchmark::DoNotOptimize(mResult.lines.data());
        return true;
    }
    const PageResult& Result() const { return mResult; }
    // The glyphs it laid out (it keeps a quad for a space too; the library
    // draws none).
    int Glyphs() const
    {
        int glyphs = 0;
        for (const auto& text : mTexts)
            for (const auto& entry : text->getTextureGlyphQuadMap())
                for (const auto& glyph : entry.second.getGlyphs())
                    glyphs += glyph && glyph->getGlyphCode() != ' ';
        return glyphs;
    }

private:
    osg::ref_ptr<osgText::Font> mFont;
    std::vector<std::string> mParagraphs;
    std::vector<osg::ref_ptr<osgText::Text>> mTexts;
    PageResult mResult;
};
#endif

// The library and one baseline in turn on one page at one width.
template <class Baseline>
void MeasureAgainst(benchmark::State& state, int side, BenchSupport::PairedTimes& times, bool& done)
{
    const int pageIndex = int(state.range(0));
    const PageKind& page = kPages[pageIndex];
    const int width = int(state.range(1));
    state.SetLabel(page.name);
    LibraryPage library;
    Baseline baseline;
    if (!library.Start(page, float(width)) || !baseline.Start(page, float(width)))
    {
        state.SkipWithError("the text system or the fonts did not start");
        return;
    }
    auto run = [&](int mode) {
        const bool ok = mode == 0 ? library.Run() : baseline.Run();
        if (!ok)
            state.SkipWithError("layout failed");
        return ok;
    };
    if (!BenchSupport::MeasurePairs(state, 20, false, run, times))
        return;
    Measured& m = gMeasured[{pageIndex, width}];
    m.result[0] = library.Result();
    m.result[side] = baseline.Result();
#if VYX_HAVE_OSG
    if constexpr (std::is_same_v<Baseline, OsgPage>)
        m.osgGlyphs = baseline.Glyphs();
#endif
    done = true;
    int lines = 0;
    for (int n : m.result[0].lines)
        lines += n;
    state.counters["lines"] = double(lines);
    state.counters["ratio"] = times.speedup;
}

void BM_PageLayoutAgainstHarfBuzzIcu(benchmark::State& state)
{
    Measured& m = gMeasured[{int(state.range(0)), int(state.range(1))}];
    MeasureAgainst<HarfBuzzIcuPage>(state, 1, m.direct, m.directDone);
}

#if VYX_HAVE_OSG
void BM_PageLayoutAgainstOsgText(benchmark::State& state)
{
    Measured& m = gMeasured[{int(state.range(0)), int(state.range(1))}];
    MeasureAgainst<OsgPage>(state, 2, m.osg, m.osgDone);
}

// The glyphs the library lays out on the Latin page: every character but
// spaces.
int LibraryGlyphs()
{
    int glyphs = 0;
    for (const std::u16string& p : Paragraphs())
        for (char16_t c : p)
            glyphs += c != u' ';
    return glyphs;
}
#endif

void EveryPage(benchmark::internal::Benchmark* b)
{
    for (int page = 0; page < int(std::size(kPages)); ++page)
        for (int width : kWidths)
            b->Args({page, width});
}

void LatinPage(benchmark::internal::Benchmark* b)
{
    for (int width : kWidths)
        b->Args({kLatin, width});
}

BENCHMARK(BM_PageLayoutAgainstHarfBuzzIcu)
    ->Apply(EveryPage)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
#if VYX_HAVE_OSG
BENCHMARK(BM_PageLayoutAgainstOsgText)->Apply(LatinPage)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
#endif

std::string Each(const std::vector<int>& a, const std::vector<int>& b, int& ta, int& tb)
{
    std::string each;
    ta = tb = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        each += (i ? ", " : "") + std::to_string(a[i]) + "/" + std::to_string(b[i]);
        ta += a[i];
        tb += b[i];
    }
    return each;
}

// The first paragraph whose glyphs differ and where, or an empty text.
std::string GlyphDifference(const PageResult& a, const PageResult& b)
{
    if (a.glyphs.size() != b.glyphs.size())
        return "paragraph counts differ";
    for (size_t p = 0; p < a.glyphs.size(); ++p)
    {
        const auto& x = a.glyphs[p];
        const auto& y = b.glyphs[p];
        if (x == y)
            continue;
        const size_t at = size_t(std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin());
        return "paragraph " + std::to_string(p + 1) + " differs from glyph " + std::to_string(at) + " (" +
               std::to_string(x.size()) + " and " + std::to_string(y.size()) + " glyphs)";
    }
    return std::string();
}

void Summarize()
{
    for (const auto& [key, m] : gMeasured)
    {
        const PageKind& page = kPages[key.first];
        const int width = key.second;
        if (m.directDone)
        {
            std::printf("%s page layout at %d px: library %.3f ms/page, HarfBuzz and ICU %.3f ms/page (best of each), "
                        "median ratio %.2f (target at most 1.2)\n",
                        page.name, width, m.direct.best[0] * 1e3, m.direct.best[1] * 1e3, m.direct.speedup);
            int ta = 0, tb = 0, glyphs = 0;
            const std::string each = Each(m.result[0].lines, m.result[1].lines, ta, tb);
            for (const auto& g : m.result[1].glyphs)
                glyphs += int(g.size());
            const std::string difference = GlyphDifference(m.result[0], m.result[1]);
            const std::string name = std::string(page.name) + " page layout at " + std::to_string(width) +
                                     " px against HarfBuzz and ICU";
            BenchSupport::SameWork::Check(
                name.c_str(), !m.result[0].lines.empty() && m.result[0].lines == m.result[1].lines && difference.empty(),
                "lines per paragraph (library/HarfBuzz and ICU): %s; %d and %d in all; glyphs: %s", each.c_str(), ta,
                tb, difference.empty() ? ("the same " + std::to_string(glyphs)).c_str() : difference.c_str());
        }
        if (m.osgDone)
        {
            std::printf("%s page layout at %d px: library %.3f ms/page, osgText %.3f ms/page (best of each), osgText "
                        "takes %.2f times the library's time (median; target at least 5)\n",
                        page.name, width, m.osg.best[0] * 1e3, m.osg.best[1] * 1e3,
                        m.osg.speedup > 0.0 ? 1.0 / m.osg.speedup : 0.0);
            int ta = 0, tb = 0;
            const std::string each = Each(m.result[0].lines, m.result[2].lines, ta, tb);
            const std::string name = std::string(page.name) + " page layout at " + std::to_string(width) +
                                     " px against osgText";
            // osgText ends a line where a glyph's ink, not its advance, passes
            // the width: a word ending within a pixel of the column's end may
            // stay on its line there. A paragraph's lines may differ by one.
            const auto& a = m.result[0].lines;
            const auto& b = m.result[2].lines;
            bool near = !a.empty() && a.size() == b.size();
            for (size_t i = 0; near && i < a.size(); ++i)
                near = std::abs(a[i] - b[i]) <= 1;
#if VYX_HAVE_OSG
            const int glyphs = LibraryGlyphs();
#else
            const int glyphs = 0;
#endif
            BenchSupport::SameWork::Check(name.c_str(), near && m.osgGlyphs == glyphs,
                                          "glyphs laid out (library/osgText) %d/%d; lines per paragraph "
                                          "(library/osgText, within one where a word ends at the column's end): "
                                          "%s; %d and %d in all",
                                          glyphs, m.osgGlyphs, each.c_str(), ta, tb);
        }
    }
#if !VYX_HAVE_OSG
    std::printf("page layout: osgText (libopenscenegraph-dev) not found, measured against HarfBuzz and ICU only\n");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summarize();
    return BenchSupport::SameWork::Report();
}
