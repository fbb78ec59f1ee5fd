/*
 * Follows a text style on its way to measurements: TextStyleCache turns it into a key,
 * FontDeviceCache finds a device for it, and FontEngine serves metrics, glyph indices, kerning and
 * outlines through its own caches. The engine's calls return 1 on success and 0 on failure. Device
 * cache and settings are shared by the process, so the fixture restores them after each test. The
 * expected numbers need DejaVu fonts to be present and Times New Roman to be absent. FontMapCache
 * and the memory scheduler are tested on their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/objects/model/AMemoryScheduler.h"
#include "platform/objects/model/ObjModel.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/engine/FontMapCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// Other fields keep their defaults, so two styles made here differ only in face and height.
TextStyle Style(const char16_t* face, float height)
{
    TextStyle s;
    s.Typeface = face;
    s.Height = height;
    return s;
}

uint32_t Key(const TextStyle& s) { return TextStyleCache::Instance()->Key(s); }

Objects::_ArrayList<uint16_t> List(std::initializer_list<uint16_t> values)
{
    Objects::_ArrayList<uint16_t> list;
    for (uint16_t v : values)
        list.Add(v);
    return list;
}

// TearDown also runs after a failed ASSERT, so a test that switched the device type or the
// alternate function cannot pass its choice on. Releasing the device cache lets the next test
// count devices from zero.
class FontEngineTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FontDeviceCache::Release();
        TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice(0);
        TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction(new VyxFontAlternate());
    }
};

// Offers no substitute and leaves both output arguments untouched.
class RefusingAlternate : public AFontAlternate
{
public:
    bool GetAlternateFont(int, const TextString&, int&, TextString&) override { return false; }
};
} // namespace

TEST(GlyphMetricsCacheKey, SizeRoundsAndRotationTruncates)
{
    // Rotation is keyed in tenths of a degree, cut towards zero: 0.05 gives 0.5 and so 0, -0.15
    // gives -1.5 and so -1. Height goes to the nearest integer, with 2.5 becoming 3.
    struct Case
    {
        float height, orientation;
        int32_t size, rotation;
    } cases[] = {{2.5f, 0.0f, 3, 0},
                 {2.49f, 0.05f, 2, 0},
                 {12.0f, 0.1f, 12, 1},
                 {12.0f, -0.15f, 12, -1},
                 // Numbers from markup beyond the integers saturate; no number keys as 0.
                 {1.2e32f, 3e38f, INT32_MAX, INT32_MAX},
                 {-1e20f, -1e30f, INT32_MIN, INT32_MIN},
                 {NAN, NAN, 0, 0}};
    for (const Case& c : cases)
    {
        TextStyle s = Style(u"DejaVu Sans", c.height);
        s.Orientation = c.orientation;
        GlyphMetricsCacheKey key(s);
        EXPECT_EQ(key.Size, c.size) << c.height;
        EXPECT_EQ(key.Orientation, c.rotation) << c.orientation;
    }
    // Both rounding routines must agree even where the float has no integer counterpart: too
    // large, too small and not a number.
    for (float height : {1.2e32f, -1e20f, float(NAN)})
        EXPECT_EQ(FontDeviceKey::RoundedHeight(height), RoundedSize(height)) << height;
    // Rotation is compared but not hashed; the face and style bits are hashed.
    TextStyle a = Style(u"DejaVu Sans", 12.0f), b = a, bold = a;
    b.Orientation = 90.0f;
    bold.Weight = 700;
    // Rotated styles share a hash, and only the equality test keeps their entries apart.
    EXPECT_EQ(GlyphMetricsCacheKey(a).Hash(), GlyphMetricsCacheKey(b).Hash());
    EXPECT_FALSE(GlyphMetricsCacheKey(a) == GlyphMetricsCacheKey(b));
    EXPECT_NE(GlyphMetricsCacheKey(a).Hash(), GlyphMetricsCacheKey(bold).Hash());
    EXPECT_LT(GlyphMetricsCacheKey(a).Hash(), 0x7FFFFFFFu);
}

TEST_F(FontEngineTest, DevicesAreSharedByKeyUnderBothTrueTypeSettings)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    TextStyle red = Style(u"DejaVu Sans", 12.0f);
    red.Color = {1.0f, 0.0f, 0.0f, 1.0f};
    IFontDevice* d12 = cache->Acquire(Style(u"DejaVu Sans", 12.0f));
    ASSERT_TRUE(d12);
    // Colour plays no part in choosing a device. Height does, after rounding: 12.4 becomes 12 and
    // shares, 12.6 becomes 13 and gets a second device.
    EXPECT_EQ(cache->Acquire(red), d12);
    EXPECT_EQ(cache->Acquire(Style(u"DejaVu Sans", 12.4f)), d12);
    EXPECT_NE(cache->Acquire(Style(u"DejaVu Sans", 12.6f)), d12);
    EXPECT_EQ(cache->DeviceCount(), 2);

    // FreeType: one family of heights, the later ones clones of the first.
    TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice(1);
    IFontDevice* f12 = cache->Acquire(Style(u"DejaVu Sans", 12.0f));
    IFontDevice* f20 = cache->Acquire(Style(u"DejaVu Sans", 20.0f));
    ASSERT_TRUE(f12 && f20);
    EXPECT_NE(f12, f20);
    EXPECT_EQ(cache->Acquire(Style(u"DejaVu Sans", 12.0f)), f12);
    EXPECT_EQ(cache->Acquire(Style(u"DejaVu Sans", 12.4f)) == f12, false); // heights compare exactly
    FontMetrics m;
    // The clone must report its own height, not the 12 of the device it was cloned from.
    ASSERT_NE(f20->QueryFontMetrics(m), IFontDevice::kFailure);
    EXPECT_EQ(m.ReferenceHeight, 20);
    // The two devices of the first setting stay cached beside the three FreeType ones for 12, 20
    // and 12.4.
    EXPECT_EQ(cache->DeviceCount(), 5);
}

TEST_F(FontEngineTest, MissingFaceFallsBackToTheReportedFaceOrFails)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    const uint32_t times = Key(Style(u"Times New Roman", 12.0f));
    // Acquire does not substitute a face. The caller has to ask CheckTextStyleValid, which returns
    // the key of a second style carrying the replacement, and acquire with that.
    EXPECT_EQ(cache->Acquire(times), nullptr);
    uint32_t valid = 0;
    EXPECT_TRUE(cache->CheckTextStyleValid(times, valid));
    EXPECT_NE(valid, times);
    EXPECT_TRUE(TextStyleCache::Instance()->Value(valid).Typeface == u"DejaVu Serif");
    EXPECT_NE(cache->Acquire(valid), nullptr);

    TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction(new RefusingAlternate());
    // With an alternate that refuses, or none at all, there is no style to return. Only the result
    // is checked, as valid may still hold the key from the success above.
    EXPECT_FALSE(cache->CheckTextStyleValid(times, valid));
    TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction(nullptr);
    EXPECT_FALSE(cache->CheckTextStyleValid(times, valid));

    // Shape-font styles have no device here.
    TextStyle shx = Style(u"txt", 12.0f);
    shx.IsSHX = true;
    EXPECT_EQ(cache->Acquire(shx), nullptr);
    // The TrueType device rasterizes every option, subpixel coverage included.
    EXPECT_EQ(cache->GetCompatibleAntialiasOption(2), 2);
    EXPECT_EQ(cache->GetCompatibleAntialiasOption(5), 2);
}

TEST_F(FontEngineTest, MetricsIndicesAndKerningAreServedAndCached)
{
    FontEngine engine;
    // DejaVu Sans has 2048 units to the em, so at this height one font unit is one pixel and the
    // numbers below are the font's own. Descent is negative because it lies below the baseline.
    const uint32_t key = Key(Style(u"DejaVu Sans", 2048.0f));
    FontMetrics fm;
    ASSERT_EQ(engine.Acquire(key, fm), 1u);
    EXPECT_EQ(fm.ReferenceHeight, 2048);
    EXPECT_EQ(fm.Ascent, 1901);
    EXPECT_EQ(fm.Descent, -483);

    // Decorations share the entry of the first stored style.
    TextStyle underlined = Style(u"DejaVu Sans", 2048.0f);
    underlined.Underline = true;
    FontMetrics fm2;
    ASSERT_EQ(engine.Acquire(Key(underlined), fm2), 1u);
    EXPECT_EQ(engine.FontMetricsCacheOf()->Count(), 1);

    // Filled with 1 to reveal any write past the three characters. The face has no glyph for
    // 0x4E00, which is reported as 0xFFFF.
    uint16_t idx[4] = {1, 1, 1, 1};
    ASSERT_EQ(engine.GetGlyphIndicesW(key, TextString(u"AV\x4E00"), idx), 1u);
    EXPECT_EQ(idx[2], 0xFFFF);
    EXPECT_EQ(idx[3], 1); // one index per character, nothing more
    ASSERT_EQ(engine.GetGlyphIndicesW(key, TextString(u""), idx), 1u);
    uint16_t again[2] = {};
    // Asked through the underlined style, yet answered from the same table: V has the index found
    // before, and the table count stays 1.
    ASSERT_EQ(engine.GetGlyphIndicesW(Key(underlined), TextString(u"VA"), again), 1u);
    EXPECT_EQ(again[0], idx[1]);
    EXPECT_EQ(engine.GlyphIndexCacheOf()->TableCount(), 1);

    // Glyph metrics; a missing glyph measures as the default character.
    GlyphMetricsList metrics;
    // This overload fills entries that already exist, so the caller must size the list to the
    // number of indices first.
    metrics.SetCapacity(3);
    metrics.SetCount(3);
    ASSERT_EQ(engine.Acquire(key, List({idx[0], idx[1], 0xFFFF}), metrics), 1u);
    EXPECT_NEAR(metrics.Data()[0].CellIncX, 1401.0f, 1e-3);
    // Glyph 0 is the font's default glyph, the one a missing index has to measure as.
    GlyphMetricsList notdef;
    notdef.SetCapacity(1);
    notdef.SetCount(1);
    ASSERT_EQ(engine.Acquire(key, List({0}), notdef), 1u);
    EXPECT_TRUE(metrics.Data()[2] == notdef.Data()[0]);
    // A failing index stops the loop and zeroes its entry.
    metrics.Data()[1].CellIncX = 5.0f;
    // 60000 is out of range for the face, unlike 0xFFFF, which marks a missing character and
    // succeeds. The 5 stored just before proves that this call does the zeroing.
    EXPECT_EQ(engine.Acquire(key, List({idx[0], 60000, idx[1]}), metrics), 0u);
    EXPECT_EQ(metrics.Data()[1].CellIncX, 0.0f);

    // Kerning: count - 1 values; pairs with a missing glyph kern nothing.
    int kerning[3] = {7, 7, 7};
    // Four indices make three pairs: A with V moves closer, so its value is negative, while both
    // pairs touching 0xFFFF give 0.
    ASSERT_EQ(engine.Acquire(key, List({idx[0], idx[1], 0xFFFF, idx[0]}), kerning), 1u);
    EXPECT_LT(kerning[0], 0);
    EXPECT_EQ(kerning[1], 0);
    EXPECT_EQ(kerning[2], 0);
    // One index has no pair, so the call succeeds without writing and the 9 survives.
    int single = 9;
    ASSERT_EQ(engine.Acquire(key, List({idx[0]}), &single), 1u);
    EXPECT_EQ(single, 9);

    // A face no device serves gives 0 and leaves no table.
    const uint32_t times = Key(Style(u"Times New Roman", 12.0f));
    EXPECT_EQ(engine.Acquire(times, fm), 0u);
    EXPECT_EQ(engine.GetGlyphIndicesW(times, TextString(u"a"), idx), 0u);
    EXPECT_EQ(engine.Acquire(times, List({1, 2}), kerning), 0u);
    // Both counts still cover DejaVu Sans alone, so the failed requests left no empty table that a
    // later lookup could take for a valid one.
    EXPECT_EQ(engine.GlyphIndexCacheOf()->TableCount(), 1);
    EXPECT_EQ(engine.KerningCacheOf()->TableCount(), 1);
}

TEST_F(FontEngineTest, FullSizeRawGlyphsAndOutlines)
{
    FontEngine engine;
    const uint32_t key = Key(Style(u"DejaVu Sans", 12000.0f));
    int full = 0;
    // The full size is the em of the font design, 2048, whatever height the style asks for.
    ASSERT_EQ(engine.AcquireGlyphFullSize(key, full), 1u);
    EXPECT_EQ(full, 2048);
    FontMetrics fm;
    ASSERT_EQ(engine.Acquire(key, fm), 1u);
    // 1901 units scale to about 11138.7 at height 12000; the tolerance of 1 leaves room for
    // rounding to an integer.
    EXPECT_NEAR(fm.Ascent, 1901.0 * 12000 / 2048, 1.0);

    const uint32_t small = Key(Style(u"DejaVu Sans", 100.0f));
    uint16_t o[2] = {};
    ASSERT_EQ(engine.GetGlyphIndicesW(small, TextString(u"O\x4E00"), o), 1u);
    TTRawGlyph raw;
    ASSERT_EQ(engine.AcquireTTRawGlyph(small, o[0], raw), 1u);
    // The letter O is made of two closed curves, the outer and the inner one.
    EXPECT_EQ(raw.CurvesCount(), 2);
    EXPECT_EQ(engine.AcquireTTRawGlyph(Key(Style(u"Times New Roman", 12.0f)), o[0], raw), 0u);

    // Passed in empty: unlike the overload that returns metrics alone, this one sizes both lists
    // itself.
    GlyphMetricsList metrics;
    TTGlyphOutlineList<float> outlines;
    ASSERT_EQ(engine.Acquire(small, List({o[0], o[1]}), metrics, outlines), 1u);
    ASSERT_EQ(outlines.Count(), 2);
    EXPECT_EQ(metrics.Count(), 2);
    EXPECT_NEAR(outlines.Data()[0]->Box().Height(), metrics.Data()[0].BlackBoxY, 1.0f);
    EXPECT_GT(outlines.Data()[1]->Count(), 0); // the default glyph's box
}

TEST_F(FontEngineTest, ThreadsMeasuringAtOnceAgree)
{
    // One engine with empty caches serves all threads, so the first rounds compete to fill the
    // same tables.
    FontEngine engine;
    const TextString text(u"Kerning AVATAR Wave \x4E00 text");
    // Appends one number per glyph and then the ascent. When a call fails it returns early and
    // appends nothing, which makes the comparison below fail.
    auto measure = [&](float height, std::vector<int>& out) {
        const uint32_t key = Key(Style(u"DejaVu Sans", height));
        std::vector<uint16_t> idx(size_t(text.Length()));
        if (engine.GetGlyphIndicesW(key, text, idx.data()) != 1)
            return;
        Objects::_ArrayList<uint16_t> list;
        for (uint16_t i : idx)
            list.Add(i);
        GlyphMetricsList metrics;
        metrics.SetCapacity(list.Count());
    metrics.SetCount(list.Count());
        // One longer than the number of pairs, so the last glyph reads a kerning of 0.
        std::vector<int> kerning(idx.size());
        FontMetrics fm;
        if (engine.Acquire(key, list, metrics) != 1 || engine.Acquire(key, list, kerning.data()) != 1 ||
            engine.Acquire(key, fm) != 1)
            return;
        for (int i = 0; i < metrics.Count(); ++i)
            out.push_back(int(metrics.Data()[i].CellIncX * 64) + kerning[size_t(i)] * 1000 + idx[size_t(i)]);
        out.push_back(fm.Ascent);
    };
    std::vector<std::vector<int>> expected(4);
    std::vector<std::vector<int>> results(8);
    std::vector<std::thread> threads;
    // Thread t starts at height 10 + t % 4 and steps through 10 to 13, so different heights are
    // filled at the same time. Only the first four rounds, one per height, are kept; the other 16
    // add load on filled caches. Each thread writes only its own results entry.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                std::vector<int> r;
                measure(float(10 + (t + round) % 4), r);
                if (round < 4)
                    results[size_t(t)].insert(results[size_t(t)].end(), r.begin(), r.end());
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Measured on the same engine after the threads have ended, so the test shows that concurrent
    // and quiet answers agree, not that the numbers are right in themselves.
    for (int h = 0; h < 4; ++h)
        measure(float(10 + h), expected[size_t(h)]);
    for (int t = 0; t < 8; ++t)
    {
        std::vector<int> want;
        for (int round = 0; round < 4; ++round)
        {
            // Rebuilds the order in which thread t worked: thread 1 measured heights 11, 12, 13
            // and 10.
            const auto& e = expected[size_t((t + round) % 4)];
            want.insert(want.end(), e.begin(), e.end());
        }
        EXPECT_EQ(results[size_t(t)], want) << t;
        EXPECT_FALSE(want.empty());
    }
}

TEST(FontMapCache, FacesPerCharsetInOrderSafeAcrossGrowth)
{
    FontMapCache cache;
    // The iterator is made while the cache is empty and must see faces added later. Reset returns
    // false for a charset that has no list yet.
    FontMapCacheIterator* it = cache.GetFontIterator();
    ASSERT_TRUE(it);
    EXPECT_FALSE(it->Reset(1));
    EXPECT_EQ(it->Next(), nullptr);
    ASSERT_TRUE(cache.Add(1, Objects::KString(u"DejaVu Sans")));
    ASSERT_TRUE(cache.Add(1, Objects::KString(u"DejaVu Serif")));
    ASSERT_TRUE(cache.Add(178, Objects::KString(u"DejaVu Sans Mono")));
    ASSERT_TRUE(it->Reset(1));
    // Points to a string held for the cache, which is why the additions below must not move it.
    Objects::KString* first = it->Next();
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == u"DejaVu Sans");
    // Faces added while walking do not move the one handed out.
    for (int i = 0; i < 100; ++i)
        cache.Add(1, Objects::KString(u"Later"));
    EXPECT_TRUE(*first == u"DejaVu Sans");
    EXPECT_TRUE(*it->Next() == u"DejaVu Serif");
    // The two first faces and 100 equal names: duplicates are kept, not merged.
    EXPECT_EQ(cache.FaceCount(1), 102);
    cache.Clear(1);
    EXPECT_TRUE(it->Reset(1)); // the list stays, empty
    EXPECT_EQ(it->Next(), nullptr);
    ASSERT_TRUE(it->Reset(178));
    EXPECT_TRUE(*it->Next() == u"DejaVu Sans Mono");
    it->Delete();
}

namespace
{
// An owner that counts the crawls reaching it.
struct CountingOwner : Objects::IFreeCrawlable
{
    void FreeCrawl(float percent) override
    {
        ++calls;
        last = percent;
    }
    int calls = 0;
    float last = -1.0f;
};
} // namespace

TEST(MemoryScheduler, CrawlsWhatIsRegisteredUntilItIsRemoved)
{
    Objects::AMemoryScheduler scheduler;
    CountingOwner a, b;
    // Its address is the registration key; the value does not matter to the test.
    int key = 0;
    EXPECT_TRUE(scheduler.Add(&key, &a));
    EXPECT_FALSE(scheduler.Add(&key, &a)); // once per key
    // A null key is accepted, whereas a null owner is refused.
    EXPECT_TRUE(scheduler.Add(nullptr, &b));
    EXPECT_FALSE(scheduler.Add(&key, nullptr));
    scheduler.Crawl(250.0f);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.last, 100.0f); // a share beyond the whole is the whole
    EXPECT_TRUE(scheduler.Remove(&key, &a));
    EXPECT_FALSE(scheduler.Remove(&key, &a));
    scheduler.Crawl(10.0f);
    EXPECT_EQ(a.calls, 1);
    // Registered without a key, b has been reached by both crawls, while a stopped at one after
    // its removal.
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(b.last, 10.0f);
    EXPECT_EQ(scheduler.Count(), 1);
}

TEST_F(FontEngineTest, TheTextSystemsEngineIsCrawledAndKeepsItsMetricCaches)
{
    Objects::AMemoryScheduler& scheduler = *Objects::ObjModel::mMemoryScheduler;
    // This scheduler is shared by the process and may already hold owners, so counts are compared
    // with this one.
    const int before = scheduler.Count();
    TextSystem* system = TextSystem::Instance();
    ASSERT_TRUE(system->Initialize(nullptr));
    ASSERT_TRUE(system->Initialize(nullptr));
    EXPECT_EQ(scheduler.Count(), before + 1); // one engine, registered once
    // Valid only until ResetVirtualDevice replaces the engine, after which it has to be fetched
    // anew.
    FontEngine* engine = system->GetFontEngine();
    const uint32_t key = Key(Style(u"DejaVu Sans", 12.0f));
    FontMetrics fm;
    ASSERT_EQ(engine->Acquire(key, fm), 1u);
    uint16_t idx[2] = {};
    ASSERT_EQ(engine->GetGlyphIndicesW(key, TextString(u"AV"), idx), 1u);
    GlyphMetricsList metrics;
    metrics.SetCapacity(2);
    metrics.SetCount(2);
    ASSERT_EQ(engine->Acquire(key, List({idx[0], idx[1]}), metrics), 1u);
    // 100 is the largest share a crawl can pass on, so caches that survive it survive smaller ones
    // as well.
    scheduler.Crawl(100.0f);
    // Measuring data is never trimmed.
    EXPECT_EQ(engine->FontMetricsCacheOf()->Count(), 1);
    EXPECT_EQ(engine->GlyphIndexCacheOf()->TableCount(), 1);
    ASSERT_TRUE(engine->GlyphMetricsCacheOf());

    // A replaced engine is withdrawn before it goes; the new one registers.
    system->ResetVirtualDevice(nullptr);
    // The old engine's removal and the new one's registration cancel out. A count one higher would
    // mean the replaced engine was still registered.
    EXPECT_EQ(scheduler.Count(), before + 1);
    EXPECT_NE(system->GetFontEngine(), nullptr);
    scheduler.Crawl(50.0f); // reaches only the live engine (the sanitizers watch)
    // Release must withdraw the engine too, or the last crawl would call into a destroyed object.
    TextSystem::Release();
    EXPECT_EQ(scheduler.Count(), before);
    scheduler.Crawl(50.0f);
}
