// Laying out a page of text: five paragraphs of prose (about 4,000
// characters) in DejaVu Sans at height 12, from multi-line-text markup: the
// markup parsed into runs, lines and paragraphs, the runs divided, measured
// with kerning and wrapped at word boundaries, in columns 800, 400 and 200
// wide (the cost of a page grows with its lines).
//
// Two baselines, each in the same run as the library and in turn with it,
// page for page, so that both meet the same load (warm caches: unmeasured
// pages first):
// - HarfBuzz shaping on a FreeType face (unhinted) and ICU's line breaking
//   (its break iterator gives the break opportunities), wrapped greedily:
//   the library takes at most 1.2 times its time at every width;
// - osgText laying the paragraphs out with word wrap at the same width (and
//   building its glyph quads, as it does in setText): the library is at
//   least 5 times faster at every width.
// The figures are the best page of each side and the median of the pages'
// ratios. HarfBuzz and ICU must give every paragraph the same number of
// lines; osgText must lay out the same glyphs, its lines within one a
// paragraph (it wraps by a glyph's ink where the others wrap by its
// advance, so a word that ends within a pixel of the column's end may stay
// on its line).

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "bench/text/TextPage.h"
#include "platform/objects/math/ADevMatrix.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/model/TextLine.h"

#if VYX_HAVE_OSG
#include <osgText/Font>
#include <osgText/Text>
#endif

namespace
{
using namespace Vyx;
using namespace Vyx::Text;

using namespace BenchText;

constexpr int kWidths[] = {800, 400, 200};

// What was measured at one width.
struct Measured
{
    std::vector<int> lines[3]; // lines per paragraph: library, HarfBuzz + ICU, osgText
    BenchSupport::PairedTimes direct, osg;
    bool directDone = false, osgDone = false;
    int osgGlyphs = 0;
};
std::map<int, Measured> gMeasured;

// The library's side: markup to laid-out lines, on one text parsed anew
// each time.
class LibraryPage
{
public:
    bool Start(float width)
    {
        if (!TextSystem::Instance()->Initialize(nullptr))
            return false;
        mStarted = true;
        const std::u16string markup = Markup();
        mText = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                 Objects::ADevMatrix(), vec2<float>{width, 1e6f});
        TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = kHeight;
        return mText->DefaultTextStyle(style) == kTextSuccess;
    }
    ~LibraryPage()
    {
        mText.reset();
        if (mStarted)
            TextSystem::Instance()->ShutDown();
    }
    bool Run()
    {
        return VyxMarkupParser::ParseInternalRepresentation(mText.get(), nullptr) == kTextSuccess &&
               LayoutManager::Instance()->VisualConformation(mText.get(), true) == kTextSuccess;
    }
    std::vector<int> Lines() const
    {
        std::vector<int> lines(Paragraphs().size(), 0);
        int paragraph = 0;
        for (int i = 0; i < mText->TextLineCount(); ++i)
        {
            if (i > 0 && mText->GetLine(i)->ParagraphStart())
                ++paragraph;
            if (paragraph < int(lines.size()))
                ++lines[size_t(paragraph)];
        }
        return lines;
    }

private:
    bool mStarted = false;
    std::unique_ptr<CommonFullText> mText;
};

// The first baseline: HarfBuzz shaping on a FreeType face, ICU's break
// opportunities, each paragraph wrapped greedily: a line ends at the last
// opportunity whose text, without its trailing spaces, fits.
class HarfBuzzIcuPage
{
public:
    bool Start(float width)
    {
        mWidth = width;
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, kFont, 0, &mFace) != 0)
            return false;
        FT_Set_Char_Size(mFace, 0, FT_F26Dot6(kHeight * 64.0f), 72, 72);
        mFont = hb_ft_font_create_referenced(mFace);
        // Unhinted advances, in 26.6 units of the face's size.
        hb_ft_font_set_load_flags(mFont, FT_LOAD_NO_HINTING);
        mBuffer = hb_buffer_create();
        UErrorCode error = U_ZERO_ERROR;
        mBreaks = ubrk_open(UBRK_LINE, "en", nullptr, 0, &error);
        mLines.assign(Paragraphs().size(), 0);
        return U_SUCCESS(error) && mBreaks;
    }
    ~HarfBuzzIcuPage()
    {
        if (mBreaks)
            ubrk_close(mBreaks);
        if (mBuffer)
            hb_buffer_destroy(mBuffer);
        if (mFont)
            hb_font_destroy(mFont);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    bool Run()
    {
        constexpr float scale = 1.0f / 64.0f;
        for (size_t p = 0; p < Paragraphs().size(); ++p)
        {
            const std::u16string& text = Paragraphs()[p];
            hb_buffer_clear_contents(mBuffer);
            hb_buffer_add_utf16(mBuffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                                int(text.size()));
            hb_buffer_guess_segment_properties(mBuffer);
            hb_shape(mFont, mBuffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(mBuffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(mBuffer, &count);
            // The pen before each character (left-to-right prose: one
            // cluster a character).
            mPen.assign(text.size() + 1, 0.0f);
            float pen = 0.0f;
            for (unsigned g = 0; g < count; ++g)
            {
                mPen[info[g].cluster] = pen;
                pen += float(pos[g].x_advance) * scale;
            }
            mPen[text.size()] = pen;
            UErrorCode error = U_ZERO_ERROR;
            ubrk_setText(mBreaks, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &error);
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
            const int32_t n = int32_t(text.size());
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
            mLines[p] = lines;
        }
        benchmark::DoNotOptimize(mLines.data());
        return true;
    }
    const std::vector<int>& Lines() const { return mLines; }

private:
    float mWidth = 0.0f;
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    hb_font_t* mFont = nullptr;
    hb_buffer_t* mBuffer = nullptr;
    UBreakIterator* mBreaks = nullptr;
    std::vector<float> mPen;
    std::vector<int> mLines;
};

#if VYX_HAVE_OSG
// The second baseline: osgText lays each paragraph out with word wrap at the
// same width, on text nodes set anew each page.
class OsgPage
{
public:
    bool Start(float width)
    {
        mFont = osgText::readRefFontFile(kFont);
        if (!mFont)
            return false;
        for (const std::u16string& p : Paragraphs())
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
        mLines.assign(mTexts.size(), 0);
        return true;
    }
    bool Run()
    {
        for (size_t p = 0; p < mTexts.size(); ++p)
        {
            mTexts[p]->setText(std::string()); // drops the previous layout
            mTexts[p]->setText(mParagraphs[p]);
            mLines[p] = int(mTexts[p]->getLineCount());
        }
        benchmark::DoNotOptimize(mLines.data());
        return true;
    }
    const std::vector<int>& Lines() const { return mLines; }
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
    std::vector<int> mLines;
};
#endif

// The library and one baseline in turn at one width.
template <class Baseline>
void MeasureAgainst(benchmark::State& state, int side, BenchSupport::PairedTimes& times, bool& done)
{
    const int width = int(state.range(0));
    LibraryPage library;
    Baseline baseline;
    if (!library.Start(float(width)) || !baseline.Start(float(width)))
    {
        state.SkipWithError("the text system or the font did not start");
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
    Measured& m = gMeasured[width];
    m.lines[0] = library.Lines();
    m.lines[side] = baseline.Lines();
#if VYX_HAVE_OSG
    if constexpr (std::is_same_v<Baseline, OsgPage>)
        m.osgGlyphs = baseline.Glyphs();
#endif
    done = true;
    int lines = 0;
    for (int n : m.lines[0])
        lines += n;
    state.counters["lines"] = double(lines);
    state.counters["ratio"] = times.speedup;
}

void BM_PageLayoutAgainstHarfBuzzIcu(benchmark::State& state)
{
    Measured& m = gMeasured[int(state.range(0))];
    MeasureAgainst<HarfBuzzIcuPage>(state, 1, m.direct, m.directDone);
}

#if VYX_HAVE_OSG
void BM_PageLayoutAgainstOsgText(benchmark::State& state)
{
    Measured& m = gMeasured[int(state.range(0))];
    MeasureAgainst<OsgPage>(state, 2, m.osg, m.osgDone);
}

// The glyphs the library lays out: every character but spaces.
int LibraryGlyphs()
{
    int glyphs = 0;
    for (const std::u16string& p : Paragraphs())
        for (char16_t c : p)
            glyphs += c != u' ';
    return glyphs;
}
#endif

void Widths(benchmark::internal::Benchmark* b)
{
    for (int width : kWidths)
        b->Arg(width);
}

BENCHMARK(BM_PageLayoutAgainstHarfBuzzIcu)->Apply(Widths)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
#if VYX_HAVE_OSG
BENCHMARK(BM_PageLayoutAgainstOsgText)->Apply(Widths)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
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

void Summarize()
{
    for (const auto& [width, m] : gMeasured)
    {
        if (m.directDone)
        {
            std::printf("page layout at %d px: library %.3f ms/page, HarfBuzz and ICU %.3f ms/page (best of each), "
                        "median ratio %.2f (target at most 1.2)\n",
                        width, m.direct.best[0] * 1e3, m.direct.best[1] * 1e3, m.direct.speedup);
            int ta = 0, tb = 0;
            const std::string each = Each(m.lines[0], m.lines[1], ta, tb);
            const std::string name = "page layout at " + std::to_string(width) + " px against HarfBuzz and ICU";
            BenchSupport::SameWork::Check(name.c_str(), !m.lines[0].empty() && m.lines[0] == m.lines[1],
                                          "lines per paragraph (library/HarfBuzz and ICU): %s; %d and %d in all",
                                          each.c_str(), ta, tb);
        }
        if (m.osgDone)
        {
            std::printf("page layout at %d px: library %.3f ms/page, osgText %.3f ms/page (best of each), osgText "
                        "takes %.2f times the library's time (median; target at least 5)\n",
                        width, m.osg.best[0] * 1e3, m.osg.best[1] * 1e3,
                        m.osg.speedup > 0.0 ? 1.0 / m.osg.speedup : 0.0);
            int ta = 0, tb = 0;
            const std::string each = Each(m.lines[0], m.lines[2], ta, tb);
            const std::string name = "page layout at " + std::to_string(width) + " px against osgText";
            // osgText ends a line where a glyph's ink, not its advance, passes
            // the width: a word ending within a pixel of the column's end may
            // stay on its line there. A paragraph's lines may differ by one.
            bool near = !m.lines[0].empty() && m.lines[0].size() == m.lines[2].size();
            for (size_t i = 0; near && i < m.lines[0].size(); ++i)
                near = std::abs(m.lines[0][i] - m.lines[2][i]) <= 1;
            const int glyphs = LibraryGlyphs();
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
