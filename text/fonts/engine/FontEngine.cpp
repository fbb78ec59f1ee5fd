/*
 * Answers font queries by style key, either from caches made on first use or straight from the
 * style's font device. Glyph metrics, font metrics and kerning follow one path: ask the cache, and
 * if a style above the large-height limit fails, ask again with a key whose height is the face's
 * full glyph size, then multiply the result by the height ratio. Glyph indices are retried at a
 * small height and need no scaling. The Cached helpers hold their mutex for a single call, so no
 * cache lock is held between the two tries.
 */
#include "text/fonts/engine/FontEngine.h"

#include <cmath>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/objects/threads/Lock.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/atlases/GlyphTextureCache.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/geometry/GlyphGeometryCache.h"
#include "text/fonts/outlines/TTRawGlyph.h"
#include "text/fonts/outlines/VyxSHDraw.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
using Objects::Threads::Lock;

// The device stays the property of the device cache, so callers here use it without freeing it.
// Null covers both a missing cache and a style that no device serves.
IFontDevice* DeviceOf(uint32_t styleKey)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    return cache ? cache->Acquire(styleKey) : nullptr;
}

// The style's height when it is above the large-height limit, else 0.
float LargeHeight(uint32_t styleKey)
{
    TextStyle style;
    TextStyleCache* styles = TextStyleCache::Instance();
    // The comparison is strict and negated: a height of 10000 gives 0, 10001 gives 10001, and a
    // NaN height counts as not large.
    if (!styles || !styles->Find(styleKey, style) || !(style.Height > FontEngine::kLargeHeight))
        return 0.0f;
    return style.Height;
}
} // namespace

FontEngine::FontEngine(Devices::AVirtualDevice* device) : mDevice(device)
{
    // The engine holds its own reference for its whole life. A null device is accepted: texture
    // requests then return 0, while metrics, kerning and indices do not use it.
    if (mDevice)
        mDevice->AddRef();
}

FontEngine::~FontEngine()
{
    // The caches go before the device reference is given back, because the texture and geometry
    // caches were built with that device. Left to the member destructors, they would be destroyed
    // after this body, when the device might already be gone.
    mGlyphTextures.reset();
    mGlyphGeometry.reset();
    mFontMetrics.reset();
    mGlyphMetrics.reset();
    mKerning.reset();
    mGlyphIndex.reset();
    if (mDevice)
        mDevice->ReleaseRef();
}

// Copies the style behind the key, changes only its height and asks the style cache for the key of
// the result. The height it had is written to original only if the style was found, so callers
// check the key before using it.
uint32_t FontEngine::WithHeight(uint32_t styleKey, float height, float* original)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    TextStyle style;
    if (!styles || !styles->Find(styleKey, style))
        return kInvalidStyleKey;
    if (original)
        *original = style.Height;
    style.Height = height;
    return styles->Key(style);
}

// The mutex covers both the creation and the lookup, so two threads cannot make the cache twice.
// If the allocation fails the pointer stays null, this call returns 0 and the next one tries
// again. This cache is handed the engine, so a call back from it runs with this mutex held.
uint32_t FontEngine::CachedGlyphMetrics(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices,
                                        GlyphMetricsList& metrics)
{
    Lock guard(mGlyphMetricsLock);
    if (!mGlyphMetrics)
        mGlyphMetrics.reset(new (std::nothrow) GlyphMetricsCache(this));
    return mGlyphMetrics ? mGlyphMetrics->Serve(styleKey, indices, metrics) : 0;
}

uint32_t FontEngine::CachedFontMetrics(uint32_t styleKey, FontMetrics& metrics)
{
    Lock guard(mFontMetricsLock);
    if (!mFontMetrics)
        mFontMetrics.reset(new (std::nothrow) FontMetricsCache());
    return mFontMetrics ? mFontMetrics->Serve(styleKey, metrics) : 0;
}

uint32_t FontEngine::CachedKerning(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning)
{
    Lock guard(mKerningLock);
    if (!mKerning)
        mKerning.reset(new (std::nothrow) FontKerningCache());
    return mKerning ? mKerning->Serve(styleKey, indices, kerning) : 0;
}

uint32_t FontEngine::CachedIndices(uint32_t styleKey, const TextString& text, uint16_t* indices)
{
    Lock guard(mGlyphIndexLock);
    if (!mGlyphIndex)
        mGlyphIndex.reset(new (std::nothrow) GlyphIndexCache());
    return mGlyphIndex ? mGlyphIndex->Serve(styleKey, text, indices) : 0;
}

// Serves the metrics at the asked height, or for a large height at the full glyph size scaled up.
// When the second try cannot be made, the status of the first one is returned.
uint32_t FontEngine::Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics)
{
    const uint32_t result = CachedGlyphMetrics(styleKey, indices, metrics);
    // A failure at an ordinary height is final; only large heights have a second way.
    if (result == 1 || !(LargeHeight(styleKey) > 0.0f))
        return result;
    int full = 0;
    // A size of zero or less is refused because it is the divisor of the scale below.
    if (AcquireGlyphFullSize(styleKey, full) != 1 || full <= 0)
        return result;
    float height = 0.0f;
    const uint32_t fullKey = WithHeight(styleKey, float(full), &height);
    if (fullKey == kInvalidStyleKey)
        return result;
    const uint32_t again = CachedGlyphMetrics(fullKey, indices, metrics);
    if (again == 1)
    {
        // With a height of 20000 and a full size of 2048, r is 9.765625, and each record is
        // multiplied by it.
        const float r = height / float(full);
        for (int i = 0; i < metrics.Count(); ++i)
            metrics.Data()[i] *= r;
    }
    return again;
}

uint32_t FontEngine::Acquire(uint32_t styleKey, FontMetrics& metrics)
{
    const uint32_t result = CachedFontMetrics(styleKey, metrics);
    if (result == 1 || !(LargeHeight(styleKey) > 0.0f))
        return result;
    int full = 0;
    if (AcquireGlyphFullSize(styleKey, full) != 1 || full <= 0)
        return result;
    float height = 0.0f;
    const uint32_t fullKey = WithHeight(styleKey, float(full), &height);
    if (fullKey == kInvalidStyleKey)
        return result;
    const uint32_t again = CachedFontMetrics(fullKey, metrics);
    // Scaled only on success, so a failed second try never multiplies whatever the caller's record
    // held.
    if (again == 1)
        metrics *= height / float(full);
    return again;
}

// Works as the glyph metrics do, but the values are integers and have to be rounded after scaling.
// The caller's array needs room for one value less than there are glyphs.
uint32_t FontEngine::Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning)
{
    const uint32_t result = CachedKerning(styleKey, indices, kerning);
    if (result == 1 || !(LargeHeight(styleKey) > 0.0f))
        return result;
    int full = 0;
    if (AcquireGlyphFullSize(styleKey, full) != 1 || full <= 0)
        return result;
    float height = 0.0f;
    const uint32_t fullKey = WithHeight(styleKey, float(full), &height);
    if (fullKey == kInvalidStyleKey)
        return result;
    const uint32_t again = CachedKerning(fullKey, indices, kerning);
    if (again == 1)
    {
        const float r = height / float(full);
        // Adding a half and taking the floor rounds to the nearest integer for negative values
        // too: -5 at a ratio of 9.765625 is -48.83 and becomes -49, where a plain cast would give
        // -48. With no glyph or a single one there is no pair and the loop does not run.
        for (int i = 0; i + 1 < indices.Count(); ++i)
            kerning[i] = int(std::floor(float(kerning[i]) * r + 0.5f));
    }
    return again;
}

uint32_t FontEngine::GetGlyphIndicesW(uint32_t styleKey, const TextString& text, uint16_t* indices)
{
    const uint32_t result = CachedIndices(styleKey, text, indices);
    if (result == 1 || !(LargeHeight(styleKey) > 0.0f))
        return result;
    // Which glyph a character maps to does not depend on the height, so any height the cache can
    // serve will do and the indices are used as they come.
    const uint32_t smallKey = WithHeight(styleKey, 20.0f, nullptr);
    return smallKey == kInvalidStyleKey ? result : CachedIndices(smallKey, text, indices);
}

// Asks the style's own device first, then for a large height the same face at height 20. The size
// is written only on success.
uint32_t FontEngine::AcquireGlyphFullSize(uint32_t styleKey, int& size)
{
    // The cast of a null pointer is null, so a style without a device and a device of another kind
    // both end here with 0.
    auto* device = dynamic_cast<ATTFontDevice*>(DeviceOf(styleKey));
    if (!device)
        return 0;
    const uint32_t full = device->QueryGlyphFullSize();
    if (full != IFontDevice::kFailure)
    {
        size = int(full);
        return 1;
    }
    if (!(LargeHeight(styleKey) > 0.0f))
        return 0;
    const uint32_t smallKey = WithHeight(styleKey, 20.0f, nullptr);
    auto* small = smallKey == kInvalidStyleKey ? nullptr : dynamic_cast<ATTFontDevice*>(DeviceOf(smallKey));
    if (!small)
        return 0;
    const uint32_t smallFull = small->QueryGlyphFullSize();
    if (smallFull == IFontDevice::kFailure)
        return 0;
    size = int(smallFull);
    // The full size belongs to the face and not to the height, so the value found at height 20 is
    // also handed to the large-height device.
    device->SetGlyphFullSize(smallFull);
    return 1;
}

uint32_t FontEngine::AcquireTTRawGlyph(uint32_t styleKey, uint16_t glyphIndex, TTRawGlyph& glyph)
{
    IFontDevice* device = DeviceOf(styleKey);
    if (!device)
        return 0;
    // The query fills metrics as well; they are dropped here because the caller wants only the
    // glyph.
    GlyphMetrics metrics(0);
    return device->QueryTTRawGlyph(glyphIndex, metrics, glyph) != -1 ? 1 : 0;
}

uint32_t FontEngine::Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics,
                             TTGlyphOutlineList<float>& outlines)
{
    // Room is made before the count is set, so a failed allocation ends the call before any glyph
    // is looked up.
    if (metrics.Capacity() < indices.Count() && !metrics.SetCapacity(indices.Count()))
        return 0;
    metrics.SetCount(indices.Count());
    if (Acquire(styleKey, indices, metrics) != 1)
        return 0;
    IFontDevice* device = DeviceOf(styleKey);
    if (!device)
        return 0;
    // The old outlines are dropped only once the metrics and the device are there; an earlier
    // failure leaves the caller's list as it was. A failure further down leaves the outlines added
    // so far.
    outlines.Clear();
    for (int i = 0; i < indices.Count(); ++i)
    {
        TTRawGlyph raw;
        GlyphMetrics m(0);
        TTGlyphOutline<float>* outline = nullptr;
        // A missing glyph draws the default character's glyph, 0.
        const uint16_t index = indices.Data()[i] == 0xFFFF ? 0 : indices.Data()[i];
        // A glyph the device cannot give still adds an empty outline, so that outline i always
        // belongs to index i.
        if (device->QueryTTRawGlyph(index, m, raw) != -1)
            outline = new (std::nothrow) TTGlyphOutline<float>(raw);
        else
            outline = new (std::nothrow) TTGlyphOutline<float>();
        if (!outline || !outlines.Add(outline))
        {
            if (outline)
            {
                // The list did not take the outline, so taking and dropping one reference lets the
                // object free itself.
                outline->AddRef();
                outline->ReleaseRef();
            }
            return 0;
        }
    }
    return 1;
}

uint32_t FontEngine::Acquire(const uint32_t& styleKey, WideCharList& characters, const std::vector<bool>& valid,
                             int count, GlyphMetricsList& metrics, bool vertical)
{
    IFontDevice* device = DeviceOf(styleKey);
    if (!device)
        return 0;
    VyxSHDraw draw;
    // The query's own result is not passed on: the 1 below means that a device was found and
    // asked.
    device->QueryCharacterMetrics(characters, valid, count, metrics, vertical, &draw);
    return 1;
}

uint32_t FontEngine::SHXCharacterValidation(const uint32_t& styleKey, const TextString& text,
                                            WideCharList& characters, std::vector<bool>& valid, bool& allValid)
{
    IFontDevice* device = DeviceOf(styleKey);
    if (!device)
        return 0;
    // The device answers 0 when every character is valid. Without a device allValid keeps the
    // caller's value.
    allValid = device->QueryCharacterValidity(text, characters, valid) == 0;
    return 1;
}

uint32_t FontEngine::Acquire(uint32_t styleKey, bool singleLevel, int antialiasOption,
                             const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics,
                             Objects::_ArrayList<GlyphInfoTexture>& infos)
{
    if (!mDevice)
        return 0;
    // The lock is held through the whole request, and the cache is given this engine, so metrics
    // it asks for take their own mutexes inside this one.
    Lock guard(mGlyphTextureLock);
    if (!mGlyphTextures)
        mGlyphTextures.reset(new (std::nothrow) GlyphTextureCache(mDevice, this));
    if (!mGlyphTextures)
        return 0;
    return mGlyphTextures->Acquire(styleKey, singleLevel, antialiasOption, indices, metrics, infos);
}

uint32_t FontEngine::Acquire(int mode, uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices,
                             GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoGeometry>& infos)
{
    // Unlike the texture request there is no test of the device here: the cache is made even when
    // the device is null.
    Lock guard(mGlyphGeometryLock);
    if (!mGlyphGeometry)
        mGlyphGeometry.reset(new (std::nothrow) GlyphGeometryCache(mDevice, this));
    if (!mGlyphGeometry)
        return 0;
    return mGlyphGeometry->Acquire(mode, styleKey, indices, metrics, infos);
}

// Takes a percentage and passes on a fraction, so 25 becomes 0.25. Caches not yet made are left
// unmade.
void FontEngine::FreeCrawl(float percentage)
{
    {
        // The inner scope gives this mutex back before the geometry one is taken, so the two are
        // never held together here.
        Lock guard(mGlyphTextureLock);
        if (mGlyphTextures)
            mGlyphTextures->FreeCrawl(percentage / 100.0f);
    }
    Lock guard(mGlyphGeometryLock);
    if (mGlyphGeometry)
        mGlyphGeometry->FreeCrawl(percentage / 100.0f);
}

} // namespace Vyx::Text
