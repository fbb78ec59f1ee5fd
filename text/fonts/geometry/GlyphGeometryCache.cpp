/*
 * Keeps one device's geometry sets in a map and serves glyph triangles, outlines and metrics from
 * them. A request turns its style key into a GlyphGeometryKey, finds or builds the set for it,
 * then asks that set for one glyph after another. FreeCrawl evicts old glyphs a share at a time
 * and resumes at mCursor, the key of the set the previous crawl stopped at. Crawling empties sets
 * but takes none out of the map; the destructor deletes them.
 */
#include "text/fonts/geometry/GlyphGeometryCache.h"

#include <new>

#include "platform/devices/system/Sys.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

GlyphGeometryCache::GlyphGeometryCache(Devices::AVirtualDevice* device, IFontEngine* engine)
    : mDevice(device), mEngine(engine), mSets(32), mCursor(GlyphGeometryKey::Empty())
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before an
    // erase, and no stored set may use either.
    mSets.set_empty_key(GlyphGeometryKey::Empty());
    mSets.set_deleted_key(GlyphGeometryKey::Deleted());
    mSets.set_resizing_parameters(0.2f, 0.5f);
}

GlyphGeometryCache::~GlyphGeometryCache()
{
    for (auto& entry : mSets)
        delete entry.second;
}

GlyphGeometrySet* GlyphGeometryCache::Set(int mode, uint32_t styleKey) const
{
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles->IsValidKey(styleKey))
        return nullptr;
    auto it = mSets.find(GlyphGeometryKey(styles->Value(styleKey), mode, false));
    return it == mSets.end() ? nullptr : it->second;
}

GlyphGeometrySet* GlyphGeometryCache::AcquireSet(int mode, uint32_t styleKey)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles->IsValidKey(styleKey))
        return nullptr;
    const GlyphGeometryKey key(styles->Value(styleKey), mode, false);
    auto it = mSets.find(key);
    if (it != mSets.end())
        return it->second;
    auto* set = new (std::nothrow) GlyphGeometrySet(styleKey, mode, mEngine);
    // A set enters the map only once initialized, so a failed style is tried again on the next
    // request.
    if (!set || !set->Initialize())
    {
        delete set;
        return nullptr;
    }
    try
    {
        mSets[key] = set;
    }
    catch (...)
    {
        // Out of memory: the set cannot be kept.
        delete set;
        return nullptr;
    }
    return set;
}

uint32_t GlyphGeometryCache::Acquire(int mode, uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices,
                                     GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoGeometry>& infos)
{
    GlyphGeometrySet* set = AcquireSet(mode, styleKey);
    if (!set)
        return 0;
    int count = infos.Count();
    // The shortest list sets the count: 5 infos, 3 indices and 4 metrics serve 3 glyphs.
    count = glyphIndices.Count() < count ? glyphIndices.Count() : count;
    count = metrics.Count() < count ? metrics.Count() : count;
    for (int i = 0; i < count; ++i)
        if (set->GetTriangles(glyphIndices.Data()[i], infos.Data()[i], metrics.Data()[i]) != 1)
            return 0;
    return 1;
}

uint32_t GlyphGeometryCache::Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices,
                                     GlyphMetricsList& metrics, TTGlyphOutlineList<float>& outlines)
{
    GlyphGeometrySet* set = AcquireSet(0, styleKey);
    if (!set)
        return 0;
    const int count = glyphIndices.Count() < metrics.Count() ? glyphIndices.Count() : metrics.Count();
    for (int i = 0; i < count; ++i)
    {
        TTGlyphOutline<float>* outline = nullptr;
        if (set->GetOutline(glyphIndices.Data()[i], outline, metrics.Data()[i]) != 1)
            return 0;
        const bool added = outlines.Add(outline);
        // GetOutline handed over one reference. It is dropped whether or not Add succeeded, so the
        // list has to hold its own.
        outline->ReleaseRef();
        if (!added)
            return 0;
    }
    return 1;
}

uint32_t GlyphGeometryCache::FreeCrawl(float fraction)
{
    return FreeCrawl(fraction, Devices::Sys::FrameStamp());
}

uint32_t GlyphGeometryCache::FreeCrawl(float fraction, int frameStamp)
{
    if (mSets.empty())
        return 1;
    int total = 0;
    for (const auto& entry : mSets)
        total += entry.second->GlyphCount();
    // With 200 glyphs and a fraction of 0.25 the budget is 50. A product below 1 truncates to 0
    // and nothing is visited.
    int budget = int(float(total) * fraction);
    const int maxAge = mAgeLimit;
    auto it = mSets.find(mCursor);
    if (it == mSets.end())
        it = mSets.begin();
    // Each set is visited at most once per crawl.
    for (size_t visited = 0; budget > 0 && visited < mSets.size(); ++visited)
    {
        GlyphGeometrySet* set = it->second;
        const int glyphs = set->GlyphCount();
        // A set that no request has touched for more than maxAge frames loses its glyphs at once,
        // without a look at each entry's stamp.
        if (frameStamp - set->Stamp() > maxAge)
            set->ClearGlyphs();
        else
            set->Crawl(budget, frameStamp, maxAge);
        // The set's glyph count from before the eviction is charged; a set without glyphs still
        // costs 1.
        budget -= glyphs > 0 ? glyphs : 1;
        ++it;
        if (it == mSets.end())
            it = mSets.begin();
    }
    mCursor = it->first;
    return 1;
}

} // namespace Vyx::Text
