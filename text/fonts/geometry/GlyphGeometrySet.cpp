/*
 * Builds, stores and ages the glyph geometry of one style and mode. Initialize must succeed first:
 * it finds the full-size device and build height that later glyphs depend on, and stores the
 * default character. GetTriangles and GetOutline then answer from the maps, or on a miss read the
 * raw outline from the device and keep the result. Both stamp the set and the entry with the
 * current frame, and Crawl compares those stamps with the age limit.
 */
#include "text/fonts/geometry/GlyphGeometrySet.h"

#include <new>
#include <vector>

#include "platform/devices/system/Sys.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/IFontEngine.h"
#include "text/fonts/geometry/GlyphFill.h"
#include "text/fonts/outlines/TTRawGlyph.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

namespace
{
// Reserves two key values that no glyph index may take; the maps need them before any insert or
// erase.
template <class Map> void SetKeys(Map& map)
{
    map.set_empty_key(0xFFFFFFFEu);
    map.set_deleted_key(0xFFFFFFFFu);
    map.set_resizing_parameters(0.2f, 0.5f);
}
} // namespace

GlyphGeometrySet::GlyphGeometrySet(uint32_t styleKey, int mode, IFontEngine* engine)
    : mGlyphs(32), mOutlines(32), mMetrics(32), mStyleKey(styleKey), mEngine(engine), mMode(mode)
{
    SetKeys(mGlyphs);
    SetKeys(mOutlines);
    SetKeys(mMetrics);
}

GlyphGeometrySet::~GlyphGeometrySet()
{
    // Outlines are raw pointers with one reference held by the map. Triangles need no such loop,
    // since each GlyphInfoGeometry releases its own.
    for (auto& entry : mOutlines)
        if (entry.second)
            entry.second->ReleaseRef();
}

bool GlyphGeometrySet::Initialize()
{
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles->IsValidKey(mStyleKey))
        return false;
    IFontDevice* device = FontDeviceCache::Instance()->Acquire(mStyleKey);
    if (!device)
        return false;
    // Geometry is built at the face's full glyph size and scaled by the callers.
    const uint32_t full = device->QueryGlyphFullSize();
    TextStyle style = styles->Value(mStyleKey);
    // If the device reports no usable full size, the style's own height stays and the geometry is
    // built at that.
    if (full != IFontDevice::kFailure && full > 0)
        style.Height = float(full);
    mBuildKey = styles->Key(style);
    mDevice = FontDeviceCache::Instance()->Acquire(mBuildKey);
    if (!mDevice)
        return false;
    // Set before the first GetTriangles call below, which copies it into the entry it stores.
    mBuildHeight = style.Height;
    mStamp = Devices::Sys::FrameStamp();
    FontMetrics font;
    const bool haveMetrics = mEngine ? mEngine->Acquire(mBuildKey, font) == 1
                                     : mDevice->QueryFontMetrics(font) != IFontDevice::kFailure;
    if (!haveMetrics)
        return false;
    uint16_t index = 0;
    // 0xFFFF is the key reserved for the default character, so it cannot serve as a real index;
    // glyph 0 stands in for it.
    if (mDevice->QueryGlyphIndices(&font.DefaultChar, 1, &index) != 0 || index > 65534)
        index = 0;
    GlyphInfoGeometry info;
    GlyphMetrics metrics;
    if (GetTriangles(index, info, metrics) != 1)
        return false;
    // The default glyph is now stored twice, under its real index, which can age out, and under
    // the reserved one, which stays. Both entries share the same triangles by reference.
    mGlyphs[kDefaultCharIndex] = info;
    mMetrics[kDefaultCharIndex] = metrics;
    TTGlyphOutline<float>* outline = nullptr;
    if (GetOutline(index, outline, metrics) != 1)
        return false;
    outline->FrameStamp(uint32_t(mStamp));
    mOutlines[kDefaultCharIndex] = outline; // the copy's reference goes to the map
    return true;
}

bool GlyphGeometrySet::RawOutline(uint32_t index, GlyphMetrics& metrics, TTGlyphOutline<float>*& outline)
{
    outline = nullptr;
    TTRawGlyph raw;
    // Callers pass a local metrics object, so a failed query leaves their own caller's metrics as
    // they were.
    if (!mDevice || mDevice->QueryTTRawGlyph(index, metrics, raw) == -1)
        return false;
    outline = new (std::nothrow) TTGlyphOutline<float>(raw);
    if (!outline)
        return false;
    // This reference belongs to the caller, which either releases it or passes it to the map.
    outline->AddRef();
    return true;
}

const GlyphInfoGeometry* GlyphGeometrySet::Entry(uint32_t index) const
{
    auto it = mGlyphs.find(index);
    return it == mGlyphs.end() ? nullptr : &it->second;
}

uint32_t GlyphGeometrySet::GetTriangles(uint32_t index, GlyphInfoGeometry& info, GlyphMetrics& metrics)
{
    const int frame = Devices::Sys::FrameStamp();
    mStamp = frame;
    auto it = mGlyphs.find(index);
    if (it != mGlyphs.end())
    {
        // The stored entry is stamped, so a glyph in use does not age out.
        it->second.Stamp = frame;
        info = it->second;
        auto m = mMetrics.find(index);
        metrics = m != mMetrics.end() ? m->second : GlyphMetrics();
        return 1;
    }
    TTGlyphOutline<float>* outline = nullptr;
    GlyphMetrics deviceMetrics;
    if (!RawOutline(index, deviceMetrics, outline))
    {
        info.Clear();
        return 0;
    }
    // Failures are not stored, so the next request for the glyph builds it again.
    auto* triangles = new (std::nothrow) Triangles();
    bool filled = false;
    if (triangles)
    {
        triangles->AddRef();
        filled = GlyphFill::Fill(*outline, mMode, *triangles);
    }
    // A copy: the outline goes with its last reference right after.
    const Objects::_Box2 box = outline->Box();
    outline->ReleaseRef();
    if (!filled)
    {
        if (triangles)
            triangles->ReleaseRef();
        info.Clear();
        return 0;
    }
    // The info takes its own reference before the building one is dropped. Storing the info in
    // mGlyphs adds another, so the triangles outlive either holder.
    info.SetTriangles(triangles);
    triangles->ReleaseRef();
    info.Box[0] = float(box.mMin.x);
    info.Box[1] = float(box.mMin.y);
    info.Box[2] = float(box.mMax.x);
    info.Box[3] = float(box.mMax.y);
    info.Stamp = frame;
    info.BuildHeight = mBuildHeight;
    metrics = deviceMetrics;
    mGlyphs[index] = info;
    mMetrics[index] = metrics;
    return 1;
}

uint32_t GlyphGeometrySet::GetOutline(uint32_t index, TTGlyphOutline<float>*& outline, GlyphMetrics& metrics)
{
    const int frame = Devices::Sys::FrameStamp();
    mStamp = frame;
    outline = nullptr;
    auto it = mOutlines.find(index);
    if (it == mOutlines.end())
    {
        TTGlyphOutline<float>* made = nullptr;
        GlyphMetrics deviceMetrics;
        if (!RawOutline(index, deviceMetrics, made))
            return 0;
        // The map takes over the reference from RawOutline. The outline stays cached even if the
        // copy below fails.
        mOutlines[index] = made;
        mMetrics[index] = deviceMetrics;
        it = mOutlines.find(index);
    }
    it->second->FrameStamp(uint32_t(frame));
    // Callers get a copy, so changing it does not affect the cached outline.
    outline = it->second->DeepCopy();
    if (!outline)
        return 0;
    outline->AddRef();
    auto m = mMetrics.find(index);
    metrics = m != mMetrics.end() ? m->second : GlyphMetrics();
    return 1;
}

// Outlines and metrics stay: an outline stored under the same index still reads its metrics.
void GlyphGeometrySet::ClearGlyphs()
{
    std::vector<uint32_t> erase;
    for (const auto& entry : mGlyphs)
        if (entry.first != kDefaultCharIndex)
            erase.push_back(entry.first);
    for (uint32_t key : erase)
        mGlyphs.erase(key);
}

void GlyphGeometrySet::Crawl(int budget, int frameStamp, int maxAge)
{
    std::vector<uint32_t> erase;
    int visited = 0;
    // An entry stamped at frame 100 with a maxAge of 600 survives frame 700 and can go from frame
    // 701.
    for (auto it = mGlyphs.begin(); it != mGlyphs.end() && visited < budget; ++it, ++visited)
        if (it->first != kDefaultCharIndex && frameStamp - it->second.Stamp > maxAge)
            erase.push_back(it->first);
    for (uint32_t key : erase)
        mGlyphs.erase(key);
    erase.clear();
    // The visit count carries over from the glyph loop: with a budget of 50 and 30 glyphs, 20
    // outlines at most are looked at.
    for (auto it = mOutlines.begin(); it != mOutlines.end() && visited < budget; ++it, ++visited)
        if (it->first != kDefaultCharIndex && frameStamp - int(it->second->FrameStamp()) > maxAge)
            erase.push_back(it->first);
    for (uint32_t key : erase)
    {
        auto it = mOutlines.find(key);
        it->second->ReleaseRef();
        mOutlines.erase(it);
    }
}

} // namespace Vyx::Text
