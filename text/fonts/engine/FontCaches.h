#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/fonts/engine/CacheKeys.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
class IFontDevice;
class IFontEngine;

// A dense hash map as the font caches make them: 32 buckets, loads between
// 0.2 and 0.5, the given sentinels.
template <class K, class V, class H> struct FontHashMap : google::dense_hash_map<K, V, H>
{
    FontHashMap(const K& empty, const K& deleted) : google::dense_hash_map<K, V, H>(32)
    {
        this->set_empty_key(empty);
        this->set_deleted_key(deleted);
        this->set_resizing_parameters(0.2f, 0.5f);
    }
};

constexpr uint32_t kEmptyIntegerKey = 0xFFFFFFFFu;
constexpr uint32_t kDeletedIntegerKey = 0xFFFFFFFEu;

// Font-wide metrics per face, size and style bits, in a list searched in
// order (decorations are not compared: the first stored wins).
class VYX_GRAPHICS_API FontMetricsCache
{
public:
    uint32_t Serve(uint32_t styleKey, FontMetrics& metrics);
    int Count() const { return mEntries.Count(); }

private:
    struct Entry
    {
        FontMetricsKey key;
        FontMetrics metrics;
    };
    Objects::_ArrayList<Entry> mEntries;
};

// Glyph indices per character, one table per glyph-metrics key shared by
// the style keys that map to it; a miss asks the device once per text.
class VYX_GRAPHICS_API GlyphIndexCache
{
public:
    GlyphIndexCache();
    ~GlyphIndexCache();
    GlyphIndexCache(const GlyphIndexCache&) = delete;
    GlyphIndexCache& operator=(const GlyphIndexCache&) = delete;
    uint32_t Serve(uint32_t styleKey, const TextString& text, uint16_t* indices);
    int TableCount() const { return int(mByFont.size()); }

private:
    struct Table
    {
        explicit Table(uint32_t key, IFontDevice* d) : styleKey(key), device(d), map(kEmptyIntegerKey, kDeletedIntegerKey) {}
        uint32_t styleKey;
        IFontDevice* device;
        FontHashMap<uint32_t, uint16_t, IntegerKeyHash> map;
    };
    FontHashMap<uint32_t, Table*, IntegerKeyHash> mByStyle;
    FontHashMap<GlyphMetricsCacheKey, Table*, GlyphMetricsCacheKeyHash> mByFont;
};

// Glyph metrics per glyph index; every table holds the metrics of the
// face's default character under 0xFFFF.
class VYX_GRAPHICS_API GlyphMetricsCache
{
public:
    // Font metrics for the default character come from the engine.
    explicit GlyphMetricsCache(IFontEngine* engine);
    ~GlyphMetricsCache();
    GlyphMetricsCache(const GlyphMetricsCache&) = delete;
    GlyphMetricsCache& operator=(const GlyphMetricsCache&) = delete;
    // The list must hold one entry per index.
    uint32_t Serve(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics);
    int TableCount() const { return int(mTables.size()); }

private:
    struct Table
    {
        explicit Table(uint32_t key, IFontDevice* d) : styleKey(key), device(d), map(kEmptyIntegerKey, kDeletedIntegerKey) {}
        uint32_t styleKey;
        IFontDevice* device;
        FontHashMap<uint32_t, GlyphMetrics, IntegerKeyHash> map;
    };
    static bool One(Table& table, uint32_t index, GlyphMetrics& out);
    IFontEngine* mEngine;
    FontHashMap<GlyphMetricsCacheKey, Table*, GlyphMetricsCacheKeyHash> mTables;
};

// Kerning amounts per glyph pair, read once per face from its pairs.
class VYX_GRAPHICS_API FontKerningCache
{
public:
    FontKerningCache();
    ~FontKerningCache();
    FontKerningCache(const FontKerningCache&) = delete;
    FontKerningCache& operator=(const FontKerningCache&) = delete;
    // kerning receives count - 1 values, one per consecutive pair.
    uint32_t Serve(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning);
    int TableCount() const { return int(mTables.size()); }

    // The key of a glyph pair: first index in the low 16 bits.
    static uint32_t PairKey(uint16_t first, uint16_t second) { return uint32_t(first) | (uint32_t(second) << 16); }

private:
    struct Table
    {
        explicit Table(uint32_t key, IFontDevice* d) : styleKey(key), device(d), map(kEmptyIntegerKey, kDeletedIntegerKey) {}
        uint32_t styleKey;
        IFontDevice* device;
        bool loaded = false;
        FontHashMap<uint32_t, int32_t, KerningPairHash> map;
    };
    static void Load(Table& table);
    FontHashMap<GlyphMetricsCacheKey, Table*, GlyphMetricsCacheKeyHash> mTables;
};

} // namespace Vyx::Text
