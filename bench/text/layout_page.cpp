// Laying out a page of text: five paragraphs of prose (about 4,000
// characters) in DejaVu Sans at height 12, in a column 600 wide, from
// multi-line-text markup: the markup parsed into runs, lines and paragraphs,
// the runs divided, measured with kerning and wrapped at word boundaries.
// The baseline, in the same run, shapes the same paragraphs with HarfBuzz
// on a FreeType face and wraps them greedily at spaces. Both run with warm
// caches (unmeasured pages first) and in turn, page for page, so that both
// meet the same load; the figures are the best page of each and the median
// of the pages' ratios (target at most 1.5). Both must give every paragraph
// the same number of lines.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdio>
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

namespace
{
using namespace Vyx;
using namespace Vyx::Text;

using namespace BenchText;

std::vector<int> gLines[2];       // lines per paragraph: library, HarfBuzz
BenchSupport::PairedTimes gTimes; // best page of each, median ratio
bool gMeasured = false;

// The library's side: markup to laid-out lines, on one text parsed anew
// each time.
class LibraryPage
{
public:
    bool Start()
    {
        if (!TextSystem::Instance()->Initialize(nullptr))
            return false;
        mStarted = true;
        const std::u16string markup = Markup();
        mText = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                 Objects::ADevMatrix(), vec2<float>{kWidth, 1e6f});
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

// The baseline: HarfBuzz shaping on a FreeType face, each paragraph wrapped
// greedily at spaces.
class HarfBuzzPage
{
public:
    bool Start()
    {
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, kFont, 0, &mFace) != 0)
            return false;
        FT_Set_Char_Size(mFace, 0, FT_F26Dot6(kHeight * 64.0f), 72, 72);
        mFont = hb_ft_font_create_referenced(mFace);
        // Unhinted advances, in 26.6 units of the face's size.
        hb_ft_font_set_load_flags(mFont, FT_LOAD_NO_HINTING);
        mBuffer = hb_buffer_create();
        mLines.assign(Paragraphs().size(), 0);
        return true;
    }
    ~HarfBuzzPage()
    {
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
            // A line ends at the last space before the word that overflows.
            int n = 1;
            float line = 0.0f, word = 0.0f;
            for (unsigned g = 0; g < count; ++g)
            {
                const float advance = float(pos[g].x_advance) * scale;
                if (text[info[g].cluster] == u' ')
                {
                    if (line + word > kWidth && line > 0.0f)
                    {
                        ++n;
                        line = 0.0f;
                    }
                    line += word + advance;
                    word = 0.0f;
                }
                else
                    word += advance;
            }
            if (line + word > kWidth && line > 0.0f)
                ++n;
            mLines[p] = n;
        }
        benchmark::DoNotOptimize(mLines.data());
        return true;
    }
    const std::vector<int>& Lines() const { return mLines; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    hb_font_t* mFont = nullptr;
    hb_buffer_t* mBuffer = nullptr;
    std::vector<int> mLines;
};

// Both pages in turn, so that they meet the same load from the rest of the
// machine; the caches are warmed by unmeasured pages first.
void BM_PageLayout(benchmark::State& state)
{
    LibraryPage library;
    HarfBuzzPage direct;
    if (!library.Start() || !direct.Start())
    {
        state.SkipWithError("the text system or the font did not start");
        return;
    }
    auto run = [&](int mode) {
        const bool ok = mode == 0 ? library.Run() : direct.Run();
        if (!ok)
            state.SkipWithError("layout failed");
        return ok;
    };
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(state, 20, false, run, times))
        return;
    gLines[0] = library.Lines();
    gLines[1] = direct.Lines();
    gTimes = times;
    gMeasured = true;
    int lines = 0;
    for (int n : gLines[0])
        lines += n;
    state.counters["lines"] = double(lines);
    state.counters["characters"] = double(Markup().size());
    state.counters["ratio"] = times.speedup;
}

BENCHMARK(BM_PageLayout)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void Summarize()
{
    if (!gMeasured)
        return;
    std::printf("page layout: library %.3f ms/page, HarfBuzz and FreeType %.3f ms/page (best of each), "
                "median ratio %.2f (target at most 1.5)\n",
                gTimes.best[0] * 1e3, gTimes.best[1] * 1e3, gTimes.speedup);
    std::string each;
    int ta = 0, tb = 0;
    for (size_t i = 0; i < gLines[0].size() && i < gLines[1].size(); ++i)
    {
        each += (i ? ", " : "") + std::to_string(gLines[0][i]) + "/" + std::to_string(gLines[1][i]);
        ta += gLines[0][i];
        tb += gLines[1][i];
    }
    BenchSupport::SameWork::Check("page layout against HarfBuzz and FreeType", !gLines[0].empty() && gLines[0] == gLines[1],
                                  "lines per paragraph (library/HarfBuzz): %s; %d and %d in all", each.c_str(), ta,
                                  tb);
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
