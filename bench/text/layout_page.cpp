// Laying out a page of text: five paragraphs of prose (about 4,000
// characters) in DejaVu Sans at height 12, in a column 600 wide, from
// multi-line-text markup: the markup parsed into runs, lines and paragraphs,
// the runs divided, measured with kerning and wrapped at word boundaries.
// The baseline, in the same run, shapes the same paragraphs with HarfBuzz
// on a FreeType face and wraps them greedily at spaces. Both run with warm
// caches (the first pass is not timed); the figures are per page, with the
// ratio of the two (target at most 1.5). Both must give every paragraph the
// same number of lines.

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

#include "bench/SameWork.h"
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

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kHeight = 12.0f;
constexpr float kWidth = 600.0f;

// Five paragraphs of plain prose, each made of sentences drawn in a fixed
// order from a small stock.
const std::vector<std::u16string>& Paragraphs()
{
    static const std::vector<std::u16string> paragraphs = []
    {
        const char16_t* sentences[] = {
            u"The river had risen in the night, and by morning the lower meadow lay under a sheet of grey water.",
            u"Nobody in the village could remember a spring like it, though the oldest of them claimed to.",
            u"She walked along the embankment with her coat buttoned to the chin, counting the posts of the old fence.",
            u"Beyond the bridge the road turned sharply to the left and climbed between two rows of bare poplars.",
            u"A cart stood abandoned halfway up the hill, its wheels sunk to the axles in the soft clay.",
            u"From the top one could see the whole valley, the church tower, the mill and the long roofs of the farms.",
            u"The wind carried the sound of bells from somewhere further off, faint and broken by the gusts.",
            u"He had promised to write as soon as he arrived, but no letter had come in the three weeks since.",
            u"In the kitchen the kettle was singing on the stove, and the smell of bread filled the narrow hall.",
            u"They talked for a long time about nothing in particular, the weather, the price of coal, the new school.",
            u"When the lamps were lit the room seemed smaller, and the shadows gathered in the corners like cats.",
        };
        std::vector<std::u16string> out;
        int next = 0;
        for (int p = 0; p < 5; ++p)
        {
            std::u16string text;
            while (text.size() < 780)
            {
                if (!text.empty())
                    text += u' ';
                text += sentences[next % 11];
                next += 3;
            }
            out.push_back(text);
        }
        return out;
    }();
    return paragraphs;
}

std::u16string Markup()
{
    std::u16string markup;
    for (const std::u16string& p : Paragraphs())
    {
        if (!markup.empty())
            markup += u"\\P";
        markup += p;
    }
    return markup;
}

std::map<std::string, std::vector<int>> gLines; // lines per paragraph, per side
std::map<std::string, double> gSeconds;         // per page, per side

// The library: markup to laid-out lines.
void BM_LayoutManager(benchmark::State& state)
{
    if (!TextSystem::Instance()->Initialize(nullptr))
    {
        state.SkipWithError("the text system did not start");
        return;
    }
    const std::u16string markup = Markup();
    CommonFullText text(TextString(markup.c_str(), int(markup.size())), Objects::ADevMatrix(),
                        vec2<float>{kWidth, 1e6f});
    TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = kHeight;
    text.DefaultTextStyle(style);
    LayoutManager* layout = LayoutManager::Instance();
    auto once = [&] {
        return VyxMarkupParser::ParseInternalRepresentation(&text, nullptr) == kTextSuccess &&
               layout->VisualConformation(&text, true) == kTextSuccess;
    };
    if (!once())
    {
        state.SkipWithError("layout failed");
        return;
    }
    for (auto _ : state)
    {
        if (!once())
        {
            state.SkipWithError("layout failed");
            return;
        }
        benchmark::DoNotOptimize(text.Extent());
    }
    std::vector<int> lines(Paragraphs().size(), 0);
    int paragraph = 0;
    for (int i = 0; i < text.TextLineCount(); ++i)
    {
        if (i > 0 && text.GetLine(i)->ParagraphStart())
            ++paragraph;
        if (paragraph < int(lines.size()))
            ++lines[size_t(paragraph)];
    }
    gLines["library"] = lines;
    state.counters["lines"] = double(text.TextLineCount());
    state.counters["characters"] = double(markup.size());
    TextSystem::Instance()->ShutDown();
}

// HarfBuzz shaping on FreeType, wrapped greedily at spaces.
void BM_HarfBuzzDirect(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFont, 0, &face) != 0)
    {
        state.SkipWithError("font not found");
        return;
    }
    FT_Set_Char_Size(face, 0, FT_F26Dot6(kHeight * 64.0f), 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    // Unhinted advances, in 26.6 units of the face's size.
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    const float scale = 1.0f / 64.0f;
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<int> lines(Paragraphs().size(), 0);
    auto page = [&] {
        for (size_t p = 0; p < Paragraphs().size(); ++p)
        {
            const std::u16string& text = Paragraphs()[p];
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                                int(text.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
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
            lines[p] = n;
        }
    };
    page();
    for (auto _ : state)
    {
        page();
        benchmark::DoNotOptimize(lines.data());
    }
    gLines["HarfBuzz"] = lines;
    int total = 0;
    for (int n : lines)
        total += n;
    state.counters["lines"] = double(total);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_LayoutManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HarfBuzzDirect)->Unit(benchmark::kMicrosecond);

// Console output plus the time per page of each side and their ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                gSeconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e6;
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ours = gSeconds.find("BM_LayoutManager");
        auto direct = gSeconds.find("BM_HarfBuzzDirect");
        if (ours != gSeconds.end() && direct != gSeconds.end() && direct->second > 0.0)
            std::printf("page layout: library %.3f ms/page, HarfBuzz and FreeType %.3f ms/page, ratio %.2f "
                        "(target at most 1.5)\n",
                        ours->second * 1e3, direct->second * 1e3, ours->second / direct->second);
        const std::vector<int>& a = gLines["library"];
        const std::vector<int>& b = gLines["HarfBuzz"];
        std::string each;
        int ta = 0, tb = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            each += (i ? ", " : "") + std::to_string(a[i]) + "/" + std::to_string(b[i]);
            ta += a[i];
            tb += b[i];
        }
        BenchSupport::SameWork::Check("page layout against HarfBuzz and FreeType", !a.empty() && a == b,
                                      "lines per paragraph (library/HarfBuzz): %s; %d and %d in all", each.c_str(),
                                      ta, tb);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
