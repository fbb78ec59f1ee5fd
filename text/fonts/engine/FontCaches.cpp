/*
 * Serves font metrics, glyph indices, glyph metrics and kerning from memory and asks a font device
 * only for what is not stored yet. A style key is resolved to a style and reduced to a cache key,
 * under which the entry or table is found or made. Tables borrow their device from FontDeviceCache
 * and live as long as their cache, so the devices must stay alive while the tables are used. The
 * caches take no lock of their own. A Serve call returns 1 when everything was answered and 0
 * otherwise.
 */
#include "text/fonts/engine/FontCaches.h"

#include <vector>

#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/IFontEngine.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
IFontDevice* DeviceOf(uint32_t styleKey)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    return cache ? cache->Acquire(styleKey) : nullptr;
}

bool StyleOf(uint32_t styleKey, TextStyle& out)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    return styles && styles->Find(styleKey, out);
}
} // namespace

// ---------------------------------------------------------------------------
uint32_t FontMetricsCache::Serve(uint32_t styleKey, FontMetrics& metrics)
{
    TextStyle style;
    if (!StyleOf(styleKey, style))
        return 0;
    // The size in the key is rounded, so heights 11.6 and 12.4 both match size 12 and share the
    // metrics of whichever came first.
    FontMetricsKey key(style);
    for (int i = 0; i < mEntries.Count(); ++i)
        if (mEntries.Data()[i].key.Matches(key))
        {
            metrics = mEntries.Data()[i].metrics;
            return 1;
        }
    // The key holds no orientation, so the metrics are read from an unrotated device and fit
    // upright and rotated styles alike.
    style.Orientation = 0.0f;
    IFontDevice* device = FontDeviceCache::Instance() ? FontDeviceCache::Instance()->Acquire(style) : nullptr;
    FontMetrics found;
    // A failure is not stored, so the next request asks the device again.
    if (!device || device->QueryFontMetrics(found) == IFontDevice::kFailure)
        return 0;
    Entry entry;
    entry.key = key;
    entry.metrics = found;
    if (!mEntries.Add(entry))
        return 0;
    metrics = found;
    return 1;
}

// ---------------------------------------------------------------------------
GlyphIndexCache::GlyphIndexCache()
    : mByStyle(kEmptyIntegerKey, kDeletedIntegerKey),
      mByFont(GlyphMetricsCacheKey::Empty(), GlyphMetricsCacheKey::Deleted())
{
}

GlyphIndexCache::~GlyphIndexCache()
{
    // Tables are deleted through mByFont alone, which holds each once; mByStyle may point to the
    // same table under several style keys.
    for (auto& entry : mByFont)
        delete entry.second;
}

uint32_t GlyphIndexCache::Serve(uint32_t styleKey, const TextString& text, uint16_t* indices)
{
    // The two highest keys are the map's empty and deleted sentinels, which dense_hash_map does
    // not allow in a lookup or insertion.
    if (styleKey >= kDeletedIntegerKey)
        return 0;
    Table* table = nullptr;
    // A known style key reaches its table without resolving the style. A new one goes through the
    // font key, so that styles differing only in underline, for instance, end up at one table.
    auto byStyle = mByStyle.find(styleKey);
    if (byStyle != mByStyle.end())
        table = byStyle->second;
    else
    {
        TextStyle style;
        if (!StyleOf(styleKey, style))
            return 0;
        const GlyphMetricsCacheKey key(style);
        auto byFont = mByFont.find(key);
        if (byFont != mByFont.end())
            table = byFont->second;
        else
        {
            // The table keeps the device of the style that first made it, and later styles with
            // the same font key use that device too.
            IFontDevice* device = DeviceOf(styleKey);
            if (!device)
                return 0;
            table = new (std::nothrow) Table(styleKey, device);
            if (!table)
                return 0;
            mByFont[key] = table;
        }
        mByStyle[styleKey] = table;
    }
    const int n = text.Length();
    // Misses are gathered with their positions and asked in one call: for "abca" with only "a"
    // cached, missing is "bc" and where is 1, 2. Surrogates are never cached, so both halves of a
    // pair always miss and reach the device side by side.
    std::vector<char16_t> missing;
    std::vector<int> where;
    for (int i = 0; i < n; ++i)
    {
        const auto found = table->map.find(uint32_t(text[i]));
        if (found != table->map.end())
            indices[i] = found->second;
        else
        {
            missing.push_back(text[i]);
            where.push_back(i);
        }
    }
    if (missing.empty())
        return 1;
    std::vector<uint16_t> answered(missing.size());
    // On failure the cached characters are already written to indices, the others are not, and
    // nothing new is cached.
    if (table->device->QueryGlyphIndices(missing.data(), uint32_t(missing.size()), answered.data()) != 0)
        return 0;
    for (size_t k = 0; k < missing.size(); ++k)
    {
        indices[where[k]] = answered[k];
        // A surrogate's index depends on its partner, so it is not cached.
        if (missing[k] < 0xD800 || missing[k] >= 0xE000)
            table->map[uint32_t(missing[k])] = answered[k];
    }
    return 1;
}

// ---------------------------------------------------------------------------
GlyphMetricsCache::GlyphMetricsCache(IFontEngine* engine)
    : mEngine(engine), mTables(GlyphMetricsCacheKey::Empty(), GlyphMetricsCacheKey::Deleted())
{
}

GlyphMetricsCache::~GlyphMetricsCache()
{
    for (auto& entry : mTables)
        delete entry.second;
}

bool GlyphMetricsCache::One(Table& table, uint32_t index, GlyphMetrics& out)
{
    const auto found = table.map.find(index);
    if (found != table.map.end())
    {
        out = found->second;
        return true;
    }
    GlyphMetrics m;
    // A failed glyph is not stored, so it is asked for again next time, and the caller still gets
    // a defined value in out.
    if (table.device->QueryGlyphMetrics(index, m) == IFontDevice::kFailure)
    {
        out = GlyphMetrics(0);
        return false;
    }
    table.map[index] = m;
    out = m;
    return true;
}

uint32_t GlyphMetricsCache::Serve(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices,
                                  GlyphMetricsList& metrics)
{
    TextStyle style;
    if (!StyleOf(styleKey, style))
        return 0;
    const GlyphMetricsCacheKey key(style);
    Table* table = nullptr;
    auto found = mTables.find(key);
    if (found != mTables.end())
        table = found->second;
    else
    {
        IFontDevice* device = DeviceOf(styleKey);
        if (!device)
            return 0;
        // Owned here until the default metrics are in, so that an early return frees the table and
        // mTables never holds one without its 0xFFFF entry.
        std::unique_ptr<Table> fresh(new (std::nothrow) Table(styleKey, device));
        FontMetrics fm;
        if (!fresh || !mEngine || mEngine->Acquire(styleKey, fm) != 1)
            return 0;
        uint16_t defaultIndex = 0;
        const char16_t defaultChar = fm.DefaultChar;
        // A default character that has no glyph (0xFFFF) or cannot be looked up falls back to
        // glyph 0.
        if (device->QueryGlyphIndices(&defaultChar, 1, &defaultIndex) != 0 || defaultIndex > 65534)
            defaultIndex = 0;
        GlyphMetrics dm;
        if (!One(*fresh, defaultIndex, dm))
            return 0;
        // One finds this entry for a missing glyph, so index 0xFFFF gets the default character's
        // metrics without a device call.
        fresh->map[0xFFFF] = dm;
        table = fresh.release();
        mTables[key] = table;
    }
    // Stops at the shorter list, and at the first glyph that fails; the entries before it stay
    // filled.
    for (int i = 0; i < indices.Count() && i < metrics.Count(); ++i)
        if (!One(*table, indices.Data()[i], metrics.Data()[i]))
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------
FontKerningCache::FontKerningCache() : mTables(GlyphMetricsCacheKey::Empty(), GlyphMetricsCacheKey::Deleted()) {}

FontKerningCache::~FontKerningCache()
{
    for (auto& entry : mTables)
        delete entry.second;
}

void FontKerningCache::Load(Table& table)
{
    uint32_t count = 0;
    // The first call asks only for the number of pairs, so that the buffer can be sized for the
    // second.
    if (table.device->QueryKerningPairs(count, nullptr) == IFontDevice::kFailure)
        return;
    if (count == 0)
    {
        table.loaded = true;
        return;
    }
    std::vector<KerningPair> pairs(count);
    if (table.device->QueryKerningPairs(count, pairs.data()) == IFontDevice::kFailure)
        return;
    for (uint32_t i = 0; i < count && i < pairs.size(); ++i)
    {
        uint16_t first = 0, second = 0;
        // The device names pairs by character while the map is keyed by glyph, so both characters
        // are translated first; a pair that cannot be translated is skipped.
        const char16_t a = pairs[i].First, b = pairs[i].Second;
        if (table.device->QueryGlyphIndices(&a, 1, &first) != 0 || table.device->QueryGlyphIndices(&b, 1, &second) != 0)
            continue;
        // A pair with a missing glyph (0xFFFF) would collide with the map's
        // sentinel keys, and kerns nothing anyway.
        if (first == 0xFFFF || second == 0xFFFF)
            continue;
        // Glyphs 5 and 7 give the key 0x00070005. If two character pairs lead to the same glyphs,
        // the later amount stays.
        table.map[PairKey(first, second)] = pairs[i].Amount;
    }
    table.loaded = true;
}

uint32_t FontKerningCache::Serve(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning)
{
    TextStyle style;
    if (!StyleOf(styleKey, style))
        return 0;
    const GlyphMetricsCacheKey key(style);
    Table* table = nullptr;
    auto found = mTables.find(key);
    if (found != mTables.end())
        table = found->second;
    else
    {
        IFontDevice* device = DeviceOf(styleKey);
        if (!device)
            return 0;
        table = new (std::nothrow) Table(styleKey, device);
        if (!table)
            return 0;
        Load(*table);
        mTables[key] = table;
    }
    // Fewer than two glyphs write nothing to kerning.
    for (int i = 0; i + 1 < indices.Count(); ++i)
    {
        const uint16_t a = indices.Data()[i], b = indices.Data()[i + 1];
        kerning[i] = 0;
        // Two missing glyphs would form 0xFFFFFFFF, the map's empty key, and 0xFFFE before 0xFFFF
        // its deleted key; neither may be looked up. The amount stays 0.
        if (a == 0xFFFF || b == 0xFFFF)
            continue;
        const auto amount = table->map.find(PairKey(a, b));
        if (amount != table->map.end())
            kerning[i] = amount->second;
    }
    return 1;
}

} // namespace Vyx::Text
