// Fills a fresh glyph atlas with the printable ASCII glyphs of DejaVu Sans at
// height 64 with 4 mip levels, against FreeType rendering the same glyphs at
// 64, 32, 16 and 8 pixels directly into a fresh page of the same size as the
// atlas's (512 x 512 and three levels), in the same run. Target: the
// atlas at most 1.3 times FreeType. Both sides must place the same glyphs
// with the same level-0 coverage.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/SameWork.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/fonts/atlases/GlyphTextureCache.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// Measures atlas filling and direct FreeType rendering in two ways: as separate benchmarks that
// also record what each side drew, and as alternating pairs that record only a time ratio. Both
// draw their glyph indices from one lazily built Setup, so the inputs are identical. Results leave
// the benchmark functions through the globals below, while the reporter picks up the separate
// timings. main reads both after the run, so the checks and ratios must stay behind
// RunSpecifiedBenchmarks.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Shared input for both sides: the device, the style key and the glyph indices. Its single
// instance comes from TheSetup and lasts until the process ends.
struct Setup
{
    Devices::RecordingDevice* device = nullptr;
    uint32_t key = 0;
    Objects::_ArrayList<uint16_t> indices;
    Setup()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = 64.0f;
        key = TextStyleCache::Instance()->Key(style);
        std::u16string text;
        // 0x21 to 0x7E gives 94 characters. The space is left out, as it has no ink and would
        // upset the count of placed glyphs.
        for (char16_t c = 0x21; c < 0x7F; ++c)
            text.push_back(c);
        indices.SetCapacity(int(text.size()));
        // QueryGlyphIndices writes through the raw Data() pointer, so the list must already have
        // its full count.
        indices.SetCount(int(text.size()));
        FontDeviceCache::Instance()->Acquire(key)->QueryGlyphIndices(text.data(), uint32_t(text.size()),
                                                                      indices.Data());
    }
};

Setup& TheSetup()
{
    // Built on the first call, so Sys::Initialize runs inside the first benchmark, before its loop
    // is timed.
    static Setup setup;
    return setup;
}

// The level-0 coverage sum of an atlas's pages and how many glyphs it placed.
uint64_t AtlasCoverage(const GlyphTextureCache& cache, const Objects::_ArrayList<GlyphInfoTexture>& infos,
                       int& placed)
{
    placed = 0;
    // Only requested glyphs have an entry in infos. The default character is missing from this
    // count but its texels are in the sum below, hence the + 1 in main's check.
    for (int i = 0; i < infos.Count(); ++i)
        placed += infos.Data()[i].Texture != nullptr;
    uint64_t sum = 0;
    for (const auto& sub : cache.SubCaches(0))
        for (int p = 0; p < sub->PageCount(); ++p)
            if (FontTexture* page = (*sub)[p])
            {
                const Devices::ASimpleTexture* t = page->GetSimpleTexture();
                // Texels are read as one unbroken block of width times height bytes; a device with
                // padded rows would need a row step here.
                for (int k = 0; k < t->Width() * t->Height(); ++k)
                    sum += t->Texels()[k];
            }
    return sum;
}

// Overwritten by each fill, so main compares the last iteration of each side.
uint64_t gAtlasSum = 0, gFreeTypeSum = 0;
int gAtlasPlaced = 0, gFreeTypePlaced = 0;
std::vector<double> gRatios;

void BM_AtlasFill(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state)
    {
        // A new cache per iteration makes each fill start empty. It is destroyed at the end of the
        // loop body, after timing resumes, so its teardown counts too.
        GlyphTextureCache cache(s.device);
        GlyphMetricsList metrics;
        metrics.SetCapacity(s.indices.Count());
        metrics.SetCount(s.indices.Count());
        Objects::_ArrayList<GlyphInfoTexture> infos;
        infos.SetCapacity(s.indices.Count());
        infos.SetCount(s.indices.Count());
        if (cache.Acquire(s.key, false, 0, s.indices, metrics, infos) != 1)
        {
            state.SkipWithError("the atlas failed");
            return;
        }
        // Summing the texels is checking, not filling, so it stays off the clock.
        state.PauseTiming();
        gAtlasSum = AtlasCoverage(cache, infos, gAtlasPlaced);
        // The atlas also holds the default character (glyph 0).
        state.ResumeTiming();
    }
    // Time per glyph: glyphs times iterations over seconds, then inverted. With 94 glyphs, 10
    // fills in 9.4 ms give 940 / 0.0094 = 100,000 a second, or 0.00001 s each.
    state.counters["us_per_glyph"] =
        benchmark::Counter(double(s.indices.Count()), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_FreeTypeDirect(benchmark::State& state)
{
    Setup& s = TheSetup();
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0)
    {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    std::vector<uint32_t> glyphs(s.indices.Data(), s.indices.Data() + s.indices.Count());
    glyphs.push_back(0); // the default character
    for (auto _ : state)
    {
        // A fresh page each fill, as the atlas makes one (512 x 512 and its levels).
        std::vector<uint8_t> page(512 * 512 + 256 * 256 + 128 * 128 + 64 * 64, 0);
        // A shelf packer: x and y are the pen, row the tallest glyph on the current shelf. They
        // are not reset between levels, so smaller sizes carry on where larger ones stopped.
        int x = 0, y = 0, row = 0, placed = 0;
        uint64_t sum = 0;
        for (int level = 0; level < 4; ++level)
        {
            // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: level 0 passes 64 * 64 =
            // 4096, level 3 passes 8 * 64 = 512.
            FT_Set_Char_Size(face, 0, FT_F26Dot6((64 >> level) * 64), 72, 72);
            for (uint32_t g : glyphs)
            {
                if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                    continue;
                const FT_Bitmap& b = face->glyph->bitmap;
                if (b.width == 0 || b.rows == 0)
                    continue;
                // Two pixels are kept between glyphs. At x = 480 a glyph 40 wide would reach 522,
                // so it starts a new shelf; if the old shelf's tallest glyph was 47, y moves down
                // 49.
                if (x + int(b.width) + 2 > 512)
                    x = 0, y += row + 2, row = 0;
                if (y + int(b.rows) > 512)
                    x = 0, y = 0, row = 0; // a new page, reusing the buffer
                // Rows are copied singly because the bitmap's pitch can differ from its width.
                // Every level lands in the first 512 x 512 bytes; the rest of the buffer only adds
                // the cost of allocating and clearing the levels.
                for (unsigned r = 0; r < b.rows; ++r)
                    std::memcpy(&page[size_t(y + int(r)) * 512 + size_t(x)], b.buffer + ptrdiff_t(r) * b.pitch, b.width);
                if (level == 0)
                {
                    // Only level 0 is counted and summed, matching the SubCaches(0) that
                    // AtlasCoverage reads.
                    ++placed;
                    for (unsigned r = 0; r < b.rows; ++r)
                        for (unsigned c = 0; c < b.width; ++c)
                            sum += b.buffer[ptrdiff_t(r) * b.pitch + c];
                }
                x += int(b.width) + 2;
                row = int(b.rows) > row ? int(b.rows) : row;
            }
        }
        benchmark::DoNotOptimize(page.data());
        gFreeTypeSum = sum;
        gFreeTypePlaced = placed;
    }
    // Divides by the 94 requested glyphs, as the atlas side does, though 95 are rendered, so the
    // two figures stay comparable.
    state.counters["us_per_glyph"] =
        benchmark::Counter(double(s.indices.Count()), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    // The face goes first, since closing the library also destroys any faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// The atlas half of a pair. The cache dies on return, so its teardown falls within the caller's
// timing, as in BM_AtlasFill.
void AtlasOnce()
{
    Setup& s = TheSetup();
    GlyphTextureCache cache(s.device);
    GlyphMetricsList metrics;
    metrics.SetCapacity(s.indices.Count());
    metrics.SetCount(s.indices.Count());
    Objects::_ArrayList<GlyphInfoTexture> infos;
    infos.SetCapacity(s.indices.Count());
    infos.SetCount(s.indices.Count());
    cache.Acquire(s.key, false, 0, s.indices, metrics, infos);
    benchmark::DoNotOptimize(infos.Data());
}

void FreeTypeOnce()
{
    // Opened once and kept, so only the first pair pays for loading the font and the median hardly
    // feels it.
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    if (!library && (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0))
        return;
    Setup& s = TheSetup();
    std::vector<uint8_t> page(512 * 512 + 256 * 256 + 128 * 128 + 64 * 64, 0);
    int x = 0, y = 0, row = 0;
    for (int level = 0; level < 4; ++level)
    {
        FT_Set_Char_Size(face, 0, FT_F26Dot6((64 >> level) * 64), 72, 72);
        // The extra step at i == Count() stands for glyph 0, which spares the timed code a copy of
        // the index list.
        for (int i = 0; i <= s.indices.Count(); ++i)
        {
            const uint32_t g = i < s.indices.Count() ? s.indices.Data()[i] : 0;
            if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            if (b.width == 0 || b.rows == 0)
                continue;
            if (x + int(b.width) + 2 > 512)
                x = 0, y += row + 2, row = 0;
            if (y + int(b.rows) > 512)
                x = 0, y = 0, row = 0;
            for (unsigned r = 0; r < b.rows; ++r)
                std::memcpy(&page[size_t(y + int(r)) * 512 + size_t(x)], b.buffer + ptrdiff_t(r) * b.pitch, b.width);
            // The packing must stay in step with BM_FreeTypeDirect; only the coverage sum is left
            // out, so that it isn't timed.
            x += int(b.width) + 2;
            row = int(b.rows) > row ? int(b.rows) : row;
        }
    }
    benchmark::DoNotOptimize(page.data());
}

// One atlas fill and one FreeType fill in turn per iteration, so that both
// meet the same load from the rest of the machine: the median of their ratios.
void BM_PairedFills(benchmark::State& state)
{
    for (auto _ : state)
    {
        double seconds[2] = {0.0, 0.0};
        for (int side = 0; side < 2; ++side)
        {
            const auto start = std::chrono::steady_clock::now();
            if (side == 0)
                AtlasOnce();
            else
                FreeTypeOnce();
            seconds[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Above 1 the atlas is slower: 1.2 ms against 1.0 ms gives 1.2.
        gRatios.push_back(seconds[0] / seconds[1]);
    }
}

// main's check needs the results of both separate benchmarks, so a filter that drops either one
// makes it fail.
BENCHMARK(BM_AtlasFill)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FreeTypeDirect)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PairedFills)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class Ratio : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // Matches on parts of the benchmark names, so renaming a function can break it.
            // BM_PairedFills contains neither word and is passed over. Both times are in
            // microseconds, so their quotient has no unit.
            if (r.benchmark_name().find("Atlas") != std::string::npos)
                atlas = r.GetAdjustedRealTime();
            else if (r.benchmark_name().find("FreeType") != std::string::npos)
                freetype = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double atlas = 0.0, freetype = 0.0;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The atlas places one glyph more (its default character, glyph 0, which the
    // FreeType side renders too) and level 0 holds FreeType's rasters unchanged.
    BenchSupport::SameWork::Check("atlas against FreeType", gAtlasPlaced + 1 == gFreeTypePlaced &&
                                                               gAtlasSum == gFreeTypeSum,
                                  "%d + 1 glyphs against %d, level-0 coverage %llu against %llu", gAtlasPlaced,
                                  gFreeTypePlaced, (unsigned long long)gAtlasSum, (unsigned long long)gFreeTypeSum);
    // Stays silent when no FreeType time was reported, which also avoids dividing by zero.
    if (reporter.freetype > 0.0)
        std::printf("separate runs: atlas fill / FreeType = %.2f\n", reporter.atlas / reporter.freetype);
    if (!gRatios.empty())
    {
        // The median needs sorted values. Index size / 2 is the middle of an odd count (2 of 5)
        // and the upper middle of an even one (2 of 4).
        std::sort(gRatios.begin(), gRatios.end());
        std::printf("paired fills (%zu pairs): atlas fill / FreeType median %.2f (target <= 1.3)\n", gRatios.size(),
                    gRatios[gRatios.size() / 2]);
    }
    // The exit status comes from the same-work check; the ratios are only printed, so missing the
    // target does not change it.
    const int status = BenchSupport::SameWork::Report();
    benchmark::Shutdown();
    return status;
}
