/*
 * Checks how glyph rasters are packed into texture pages, using a RecordingDevice whose textures
 * can be read back texel by texel. A test turns a style into a key and a text into glyph indices,
 * then hands both to GlyphTextureCache, which fills one metrics and one info entry per index. The
 * infos give the page and the box within it, while the sub-cache exposes the pages themselves. Sys
 * has to be initialized before the device is made, and the global rendering settings, which some
 * tests change, are put back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/atlases/GlyphTextureCache.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// Fields not set here keep the TextStyle defaults, so two keys made by this helper can differ
// through height, weight and underline alone.
uint32_t StyleKey(float height, uint32_t weight = 400, bool underline = false)
{
    TextStyle s;
    s.Typeface = u"DejaVu Sans";
    s.Height = height;
    s.Weight = weight;
    s.Underline = underline;
    return TextStyleCache::Instance()->Key(s);
}

// The glyph indices of a text in DejaVu Sans.
Objects::_ArrayList<uint16_t> Indices(uint32_t key, const std::u16string& text)
{
    Objects::_ArrayList<uint16_t> list;
    list.SetCapacity(int(text.size()));
    // The count is set before the query because the device writes straight through Data(); there
    // is one index per UTF-16 unit.
    list.SetCount(int(text.size()));
    FontDeviceCache::Instance()->Acquire(key)->QueryGlyphIndices(text.data(), uint32_t(text.size()), list.Data());
    return list;
}

std::u16string PrintableAscii()
{
    // Runs from 0x21 to 0x7E, which is 94 characters. The space (0x20) is left out, so callers may
    // expect pixels for each of them.
    std::u16string s;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        s.push_back(c);
    return s;
}

std::string Name(const Devices::ASimpleTexture* t)
{
    // A null texture or a texture without a name gives an empty string, so a name comparison fails
    // instead of dereferencing null. Narrowing to char is enough for the ASCII names compared
    // here.
    std::string out;
    if (t && t->Name())
        for (const char16_t* c = t->Name()->Text(); *c; ++c)
            out.push_back(char(*c));
    return out;
}

class GlyphAtlasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Devices::Sys::Initialize();
        // Detach hands the reference over to the raw pointer, so the fixture owns it until the
        // ReleaseRef in TearDown.
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        // A copy by value: the setting is one global object, and a texture size left over from one
        // test would change the page layout of the next.
        saved = TextGlobalSetting::GetRenderingSetting();
    }
    void TearDown() override
    {
        TextGlobalSetting::GetRenderingSetting() = saved;
        // The caches are locals of the test bodies and are already destroyed here, so the
        // fixture's reference keeps the device alive for as long as they exist. The font devices
        // go next, before Sys is shut down.
        device->ReleaseRef();
        FontDeviceCache::Release();
        Devices::Sys::Shutdown();
    }
    // Holds what one request gave back. Entry i of both lists belongs to entry i of the indices.
    struct Result
    {
        uint32_t status = 0;
        GlyphMetricsList metrics;
        Objects::_ArrayList<GlyphInfoTexture> infos;
    };
    Result Acquire(GlyphTextureCache& cache, uint32_t key, const Objects::_ArrayList<uint16_t>& indices,
                   bool singleLevel, int option = 0)
    {
        Result r;
        // Both lists get their full count up front, since the cache is handed them to fill by
        // position.
        r.metrics.SetCapacity(indices.Count());
        r.metrics.SetCount(indices.Count());
        r.infos.SetCapacity(indices.Count());
        r.infos.SetCount(indices.Count());
        // The tests read a status of 1 as served and 0 as refused. A glyph without a texture does
        // not by itself lower the status.
        r.status = cache.Acquire(key, singleLevel, option, indices, r.metrics, r.infos);
        return r;
    }
    Devices::RecordingDevice* device = nullptr;
    RenderingSetting saved;
};
} // namespace

TEST_F(GlyphAtlasTest, MipLevelCountFollowsTheSettings)
{
    // With the mipmap setting at 0, 5 or 8 the expected count is the power of two of the
    // resolution: 64 = 2^6 gives 6 and 8 = 2^3 gives 3. A setting of 4 is taken as it stands, even
    // at resolution 8.
    struct Case
    {
        uint32_t mipmaps, resolution;
        int levels;
    } cases[] = {{0, 64, 6}, {8, 64, 6}, {4, 64, 4}, {4, 8, 4}, {5, 8, 3}};
    for (const Case& c : cases)
    {
        TextGlobalSetting::GetRenderingSetting().MipmapLevels(c.mipmaps);
        TextGlobalSetting::GetRenderingSetting().MaximumResolution(c.resolution);
        EXPECT_EQ(GlyphTextureCache::MipLevelsFor(false), c.levels) << c.mipmaps << " " << c.resolution;
        // A single-level request gets one level whatever the settings say.
        EXPECT_EQ(GlyphTextureCache::MipLevelsFor(true), 1);
    }
}

TEST_F(GlyphAtlasTest, SingleLevelGlyphsLandInATiledPageWithTheirFreeTypeRasters)
{
    GlyphTextureCache cache(device);
    const uint32_t key = StyleKey(12.0f);
    // Index 0 is 'A', 1 is a space and 2 is 'g', so the checks below can address them directly.
    // 'A' and 'g' come again in the printable characters, which also puts repeated indices into
    // one request.
    const auto indices = Indices(key, u"A g " + PrintableAscii());
    Result r = Acquire(cache, key, indices, true);
    ASSERT_EQ(r.status, 1u);
    ASSERT_EQ(cache.SubCaches(0).size(), 1u);
    const GlyphTextureSubCache& sub = *cache.SubCaches(0)[0];
    EXPECT_EQ(sub.MipmapLevel(), 1);
    EXPECT_EQ(sub.TextureFormat(), Objects::EFORMAT_A8_UNORM);
    ASSERT_NE(sub[0], nullptr);
    ASSERT_NE(sub[0]->TileInfo(), nullptr);
    EXPECT_EQ(Name(sub[0]->GetSimpleTexture()), "FontTexture_M1_A0_I0");
    // The space has no pixels: an entry without texture.
    EXPECT_EQ(r.infos.Data()[1].Texture, nullptr);
    IFontDevice* font = FontDeviceCache::Instance()->Acquire(key);
    // Entry 1 is skipped because the space has no page to compare. 'A' stands on the baseline and
    // 'g' reaches below it, so both vertical offsets are covered.
    for (int i : {0, 2})
    {
        const GlyphInfoTexture& info = r.infos.Data()[i];
        const GlyphMetrics& box = r.metrics.Data()[i];
        ASSERT_EQ(info.Texture, sub[0]->GetSimpleTexture());
        EXPECT_EQ(info.RasterSize, 12);
        // Boxes are aligned to 2 level-0 pixels (one level).
        EXPECT_EQ(int(box.BlackBoxX) % 2, 0);
        EXPECT_EQ(int(box.GlyphOriginX) % 2, 0);
        // The raster lies in the box, at the device's offset.
        GlyphMetrics m;
        // With a null buffer the call returns the bytes needed and fills m with the device's own
        // unaligned box. The second call then fetches the raster itself.
        const int size = font->QueryGlyphBitmap(indices.Data()[i], 0, 0, &m, nullptr);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> raster(size_t(size), 0);
        font->QueryGlyphBitmap(indices.Data()[i], 0, uint32_t(size), nullptr, raster.data());
        const Devices::ASimpleTexture* page = info.Texture;
        // Box holds fractions of the page, so they are scaled to texels and rounded by adding 0.5.
        // The origin difference then finds the raster inside the larger aligned box: with a box
        // origin x of -2 and a raster origin x of -1, the raster starts one texel further right.
        // For y the subtraction is turned round, because origins count upwards while page rows
        // count downwards.
        const int x0 = int(info.Box[0] * float(page->Width()) + 0.5f) + int(m.GlyphOriginX) - int(box.GlyphOriginX);
        const int y0 = int(info.Box[1] * float(page->Height()) + 0.5f) + int(box.GlyphOriginY) - int(m.GlyphOriginY);
        // Counts matching texels and compares the total with the whole raster, so a failure
        // reports one number per glyph. Page rows are Width() bytes apart and raster rows
        // BlackBoxX bytes apart, with one byte per texel.
        int same = 0;
        for (int y = 0; y < int(m.BlackBoxY); ++y)
            for (int x = 0; x < int(m.BlackBoxX); ++x)
                same += page->Texels()[size_t(y0 + y) * size_t(page->Width()) + size_t(x0 + x)] ==
                        raster[size_t(y) * size_t(m.BlackBoxX) + size_t(x)];
        EXPECT_EQ(same, int(m.BlackBoxX * m.BlackBoxY)) << "glyph " << i;
    }
    // Looking the space up again does not generate it again.
    const int glyphs = sub.PageCount();
    Result again = Acquire(cache, key, indices, true);
    EXPECT_EQ(again.status, 1u);
    EXPECT_EQ(again.infos.Data()[1].Texture, nullptr);
    EXPECT_EQ(sub.PageCount(), glyphs);
    EXPECT_EQ(again.infos.Data()[0].Box[0], r.infos.Data()[0].Box[0]);
}

TEST_F(GlyphAtlasTest, MipLevelsAreRasterizedAtHalvedHeightsIntoAnUntiledPage)
{
    GlyphTextureCache cache(device);
    const uint32_t key = StyleKey(64.0f);
    // 'W' and glyph 0, the default character the atlas placed first.
    auto indices = Indices(key, u"W");
    // Glyph 0 is requested as well so that its box is known. Its texels lie on the same page and
    // would otherwise be counted as stray coverage.
    indices.Add(0);
    Result r = Acquire(cache, key, indices, false);
    ASSERT_EQ(r.status, 1u);
    const GlyphTextureSubCache& sub = *cache.SubCaches(0)[0];
    // The test sets no mipmap count itself, so the four levels come from the settings in force
    // when it starts.
    EXPECT_EQ(sub.MipmapLevel(), 4);
    ASSERT_NE(sub[0], nullptr);
    EXPECT_EQ(sub[0]->TileInfo(), nullptr);
    EXPECT_EQ(Name(sub[0]->GetSimpleTexture()), "FontTexture_M4_A0_I0");
    const GlyphMetrics& box = r.metrics.Data()[0];
    // Four levels align boxes to 2^4 = 16 pixels, as one level aligns them to 2. At level 3, where
    // lengths are divided by 8, a 16-pixel step is still 2 whole texels, so box edges never cut
    // through a texel.
    for (float v : {box.BlackBoxX, box.BlackBoxY, box.GlyphOriginX, box.GlyphOriginY})
        EXPECT_EQ(int(v) % 16, 0) << v;
    // Every level holds coverage inside the glyph's box at that level, and none
    // outside the two glyphs' boxes.
    const Devices::ASimpleTexture* page = r.infos.Data()[0].Texture;
    ASSERT_EQ(page->MipLevels(), 4);
    // Both glyphs must share the page, because the lambda below applies both boxes to this one
    // texture.
    ASSERT_EQ(r.infos.Data()[1].Texture, page);
    for (int level = 0; level < 4; ++level)
    {
        const int w = page->LevelWidth(level), h = page->LevelHeight(level);
        // Scales the fractional box to the size of the current level. The right and bottom edges
        // are exclusive, so glyphs whose boxes touch do not claim the same texel.
        auto in = [&](int g, int x, int y)
        {
            const float* b = r.infos.Data()[g].Box;
            return x >= int(b[0] * float(w)) && x < int(b[2] * float(w)) && y >= int(b[1] * float(h)) &&
                   y < int(b[3] * float(h));
        };
        int inside = 0, outside = 0;
        // Looks at non-zero texels only. One in the box of 'W' raises inside, one in neither box
        // raises outside, and one in glyph 0's box alone raises neither.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (page->LevelTexels(level)[size_t(y) * size_t(w) + size_t(x)])
                    inside += in(0, x, y), outside += !in(0, x, y) && !in(1, x, y);
        EXPECT_GT(inside, 0) << "level " << level;
        EXPECT_EQ(outside, 0) << "level " << level;
    }
}

TEST_F(GlyphAtlasTest, StylesDifferingOnlyInDecorationShareAnAtlas)
{
    GlyphTextureCache cache(device);
    const uint32_t plain = StyleKey(12.0f), underlined = StyleKey(12.0f, 400, true);
    const uint32_t w500 = StyleKey(12.0f, 500), w501 = StyleKey(12.0f, 501);
    // Regular, underlined and weight 500 are all requested before the count is read, so a second
    // atlas made for any of them would show.
    for (uint32_t key : {plain, underlined, w500})
        ASSERT_EQ(Acquire(cache, key, Indices(key, u"ab"), true).status, 1u);
    EXPECT_EQ(cache.SubCaches(0)[0]->AtlasCount(), 1); // weight 500 is not bold either
    // Weight 501 is the first value past the limit and comes last, which ties the step from 1 to 2
    // atlases to this request.
    ASSERT_EQ(Acquire(cache, w501, Indices(w501, u"ab"), true).status, 1u);
    EXPECT_EQ(cache.SubCaches(0)[0]->AtlasCount(), 2);
}

TEST_F(GlyphAtlasTest, StylesTakeTilesAcrossThePageRowByRow)
{
    // Tile k lies at column k mod 8, row k div 8 of a 512 page of 64 tiles.
    GlyphTextureCache cache(device);
    const uint32_t first = StyleKey(10.0f), second = StyleKey(11.0f);
    Result a = Acquire(cache, first, Indices(first, u"H"), true);
    Result b = Acquire(cache, second, Indices(second, u"H"), true);
    ASSERT_EQ(a.status, 1u);
    ASSERT_EQ(b.status, 1u);
    // The boxes are fractions of a page and can be compared only if both glyphs lie on the same
    // one.
    ASSERT_EQ(a.infos.Data()[0].Texture, b.infos.Data()[0].Texture);
    // One tile spans 64 / 512 = 0.125 of the page. Tile 1 is column 1, row 0, so the second box
    // must start at x from 0.125 up to but not including 0.25, and at y below 0.125.
    const float tile = 64.0f / 512.0f;
    EXPECT_LT(a.infos.Data()[0].Box[0], tile);
    EXPECT_LT(a.infos.Data()[0].Box[1], tile);
    // The second style's first tile is tile 1 (the first style reserved only its own).
    EXPECT_GE(b.infos.Data()[0].Box[0], tile);
    EXPECT_LT(b.infos.Data()[0].Box[0], 2 * tile);
    EXPECT_LT(b.infos.Data()[0].Box[1], tile);
}

TEST_F(GlyphAtlasTest, AFullPageContinuesOnTheNextIndexAndAGlyphLargerThanAPageIsDropped)
{
    TextGlobalSetting::GetRenderingSetting().TextureSize(128);
    GlyphTextureCache cache(device);
    // Height 40 glyphs are too large for tiles: untiled 128-pixel pages.
    const uint32_t key = StyleKey(40.0f);
    const auto indices = Indices(key, PrintableAscii());
    Result r = Acquire(cache, key, indices, true);
    ASSERT_EQ(r.status, 1u);
    const GlyphTextureSubCache& sub = *cache.SubCaches(0)[0];
    // The 94 glyphs must spill over at least twice, so going on to a new page is exercised more
    // than once.
    ASSERT_GE(sub.PageCount(), 3);
    EXPECT_EQ(Name(sub[1]->GetSimpleTexture()), "FontTexture_M1_A0_I1");
    for (int i = 0; i < indices.Count(); ++i)
        EXPECT_NE(r.infos.Data()[i].Texture, nullptr) << i;

    // One larger than a whole page is dropped without failing the request.
    TextGlobalSetting::GetRenderingSetting().TextureSize(64);
    // A new cache starts without any of the 128-pixel pages, so the 'W' of height 200 meets only
    // the 64-pixel limit.
    GlyphTextureCache third(device);
    const uint32_t huge = StyleKey(200.0f);
    Result h = Acquire(third, huge, Indices(huge, u"Wi"), true);
    EXPECT_EQ(h.status, 1u);
    EXPECT_EQ(h.infos.Data()[0].Texture, nullptr);
}

namespace
{
// An engine that answers a small character cell whatever the style, so that a
// large style is tiled.
class SmallCellEngine : public IFontEngine
{
public:
    uint32_t Acquire(uint32_t, const Objects::_ArrayList<uint16_t>&, GlyphMetricsList&,
                     TTGlyphOutlineList<float>&) override
    {
        // The overloads for outlines, indices and plain metrics report failure; this engine
        // answers nothing but the font metrics request.
        return 0;
    }
    uint32_t Acquire(uint32_t, const Objects::_ArrayList<uint16_t>&, int*) override { return 0; }
    uint32_t Acquire(uint32_t, const Objects::_ArrayList<uint16_t>&, GlyphMetricsList&) override { return 0; }
    uint32_t Acquire(uint32_t, FontMetrics& metrics) override
    {
        metrics = FontMetrics();
        // The cell is 16 + 4 = 20 high and 20 wide, small enough for 64-pixel tiles although the
        // style asked for is 80 high.
        metrics.CellAscent = 16;
        metrics.CellDescent = -4;
        metrics.MaxCharWidth = 20;
        return 1;
    }
    uint32_t AcquireTTRawGlyph(uint32_t, uint16_t, TTRawGlyph&) override { return 0; }
};
} // namespace

TEST_F(GlyphAtlasTest, AGlyphTooLargeForATileGoesToAnExtendedPage)
{
    SmallCellEngine engine;
    // The engine is declared before the cache that gets its address, so it is destroyed after it.
    GlyphTextureCache cache(device, &engine);
    const uint32_t key = StyleKey(80.0f);
    // The rasters still have the style's real height of 80, so 'W' outgrows the tile chosen from
    // the small cell while the period fits.
    Result r = Acquire(cache, key, Indices(key, u"W."), true);
    ASSERT_EQ(r.status, 1u);
    const GlyphTextureSubCache& sub = *cache.SubCaches(0)[0];
    ASSERT_NE(sub[0], nullptr);
    ASSERT_NE(sub[0]->TileInfo(), nullptr);
    ASSERT_NE(sub.LastExtendedTexture(), nullptr);
    EXPECT_EQ(Name(sub.ExtendedTexture(0)->GetSimpleTexture()), "FontTexture_E_M1_F20_I0");
    EXPECT_EQ(r.infos.Data()[0].Texture, sub.ExtendedTexture(0)->GetSimpleTexture());
    // The period fits a tile.
    EXPECT_EQ(r.infos.Data()[1].Texture, sub[0]->GetSimpleTexture());
}

TEST_F(GlyphAtlasTest, BadRequestsFailAndUnusedPagesAgeOut)
{
    GlyphTextureCache cache(device);
    const uint32_t key = StyleKey(12.0f);
    const auto indices = Indices(key, u"ab");
    // An option of 3 is refused outright with status 0.
    EXPECT_EQ(Acquire(cache, key, indices, true, 3).status, 0u);
    Result r = Acquire(cache, key, indices, true);
    ASSERT_EQ(r.status, 1u);
    // A raw pointer that stays valid because r still holds the page, so r must outlive the last
    // use of old.
    Devices::ASimpleTexture* old = r.infos.Data()[0].Texture;
    ASSERT_NE(old, nullptr);
    cache.AgeLimit(10);
    // A fraction of 0 visits nothing; pages used this frame stay.
    cache.FreeCrawl(0.0f, Devices::Sys::FrameStamp() + 100, 0, 0);
    EXPECT_NE((*cache.SubCaches(0)[0])[0], nullptr);
    // The stamp passed in plays the part of the current frame. At +5 the page is 5 frames old,
    // within the limit of 10, and stays; at +100 it is past the limit and its slot becomes null.
    cache.FreeCrawl(1.0f, Devices::Sys::FrameStamp() + 5, 0, 0);
    EXPECT_NE((*cache.SubCaches(0)[0])[0], nullptr);
    cache.FreeCrawl(1.0f, Devices::Sys::FrameStamp() + 100, 0, 0);
    EXPECT_EQ((*cache.SubCaches(0)[0])[0], nullptr);
    // The old infos keep their page; a new glyph of the style gets another page.
    EXPECT_GT(old->RefCount(), 0);
    const auto more = Indices(key, u"c");
    Result next = Acquire(cache, key, more, true);
    ASSERT_EQ(next.status, 1u);
    ASSERT_NE(next.infos.Data()[0].Texture, nullptr);
    // The old page is still alive, so its address cannot have been handed out again and the
    // comparison is meaningful. The emptied slot 0 is not refilled: the new page takes index 1.
    EXPECT_NE(next.infos.Data()[0].Texture, old);
    EXPECT_EQ(Name(next.infos.Data()[0].Texture), "FontTexture_M1_A0_I1");
}

TEST_F(GlyphAtlasTest, TheEngineServesAtlasesUnderItsLock)
{
    FontEngine engine(device);
    const uint32_t key = StyleKey(16.0f);
    const auto indices = Indices(key, u"Hi");
    GlyphMetricsList metrics;
    metrics.SetCapacity(2);
    metrics.SetCount(2);
    Objects::_ArrayList<GlyphInfoTexture> infos;
    infos.SetCapacity(2);
    infos.SetCount(2);
    EXPECT_EQ(engine.Acquire(key, true, 0, indices, metrics, infos), 1u);
    EXPECT_NE(infos.Data()[0].Texture, nullptr);
    ASSERT_NE(engine.GlyphTextureCacheOf(), nullptr);
    // Without a device there is nothing to make pages with, and the same request is refused with
    // 0.
    FontEngine none(nullptr);
    EXPECT_EQ(none.Acquire(key, true, 0, indices, metrics, infos), 0u);
}
