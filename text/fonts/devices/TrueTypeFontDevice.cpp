/*
 * Answers font queries from one FreeType face that is opened on first use. TextStyle records the
 * request and drops what was open; Face then opens a face once, and the metric, glyph and kerning
 * queries go through it, turning a missing face or a refused call into kFailure or -1. A clone, or
 * a style change that keeps the typeface, leaves a template face behind, so that Face can reopen
 * it at another height without a search by name. Enumeration uses no instance state and asks the
 * platform's face list directly.
 */
#include "text/fonts/devices/TrueTypeFontDevice.h"

#include <new>

#include "text/fonts/outlines/TTRawGlyph.h"

namespace Vyx::Text
{
namespace
{
std::u16string ToU16(const Objects::KString& s) { return std::u16string(s.TextData(), size_t(s.Length())); }

// Copies field by field, so the two records may differ in layout, unlike the block copy in
// QueryFontMetrics.
void Convert(const Devices::FaceGlyphMetrics& in, GlyphMetrics& out)
{
    out.BlackBoxX = in.blackBoxX;
    out.BlackBoxY = in.blackBoxY;
    out.GlyphOriginX = in.originX;
    out.GlyphOriginY = in.originY;
    out.CellIncX = in.cellIncX;
    out.CellIncY = in.cellIncY;
    out.AWidth = in.aWidth;
    out.BWidth = in.bWidth;
    out.CWidth = in.cWidth;
}

// Adds to the end of the list and leaves what the caller already had there.
void Append(const std::vector<Devices::FaceInfo>& faces, FontBasicInfoList& list)
{
    for (const Devices::FaceInfo& f : faces)
    {
        FontBasicInfo info;
        info.Family = Objects::KString(f.family.c_str(), int(f.family.size()));
        info.Style = Objects::KString(f.style.c_str(), int(f.style.size()));
        info.File = Objects::KString(f.file.c_str(), int(f.file.size()));
        info.FullName = Objects::KString(f.fullName.c_str(), int(f.fullName.size()));
        info.Weight = f.weight;
        list.Add(info);
    }
}
} // namespace

// Takes over the settings but neither the face nor the kerning pairs: mOpened stays false, so the
// copy opens its own face on its first query. The caller holds other.mLock.
TrueTypeFontDevice::TrueTypeFontDevice(const TrueTypeFontDevice& other) : ATTFontDevice()
{
    mStyle = other.mStyle;
    mAttributesApplied = other.mAttributesApplied;
    mFullSize = other.mFullSize;
}

TrueTypeFontDevice::~TrueTypeFontDevice() = default;

TrueTypeFontDevice* TrueTypeFontDevice::Clone()
{
    // Held over the copy and the reopen, so that TextStyle cannot change the style or move mFace
    // away in between.
    std::lock_guard<std::mutex> guard(mLock);
    auto* copy = new (std::nothrow) TrueTypeFontDevice(*this);
    // Without an open face the copy gets no template and finds its face by name from the copied
    // style.
    if (copy && mFace)
    {
        // The clone reopens the same face file at the height it is given.
        copy->mTemplate.reset(mFace->Reopen(mFace->Height()));
    }
    return copy;
}

void TrueTypeFontDevice::TextStyle(const Text::TextStyle& style)
{
    // Once the attributes are applied the device keeps its style and face, and further styles are
    // ignored.
    if (mAttributesApplied)
        return;
    std::lock_guard<std::mutex> guard(mLock);
    // Weight counts only as bold or not: going from 400 to 450 keeps the face, 400 to 700 does
    // not. Height is left out because a reopen takes any new height.
    const bool sameFace = mStyle.Typeface == style.Typeface && (mStyle.Weight > 500) == (style.Weight > 500) &&
                          mStyle.Italic == style.Italic;
    // An open face becomes the template; a clone that has not opened yet keeps the template it was
    // given; a different face drops it, so that Face searches by name.
    if (mFace && sameFace && !mTemplate)
        mTemplate = std::move(mFace);
    else if (!sameFace)
        mTemplate.reset();
    mStyle = style;
    // Pointers obtained from Face before this point must not be used any more, and the stored
    // kerning pairs belonged to the old face.
    mFace.reset();
    mOpened = false;
    mPairsRead = false;
    mPairs.clear();
}

Devices::TrueTypeFace* TrueTypeFontDevice::Face()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mOpened)
    {
        // Set before the attempt, so a face that cannot be opened is not searched for again on
        // every query; the next accepted style clears it.
        mOpened = true;
        // A height of 0, a negative one or NaN fails the comparison and opens at 1.
        const float height = mStyle.Height > 0.0f ? mStyle.Height : 1.0f;
        if (mTemplate)
            mFace.reset(mTemplate->Reopen(height));
        else
        {
            Devices::FontFaceRequest request;
            request.family = ToU16(mStyle.Typeface);
            request.height = height;
            request.weight = mStyle.Weight;
            request.italic = mStyle.Italic;
            mFace.reset(Devices::TrueTypeFace::Open(request));
        }
        mTemplate.reset();
    }
    return mFace.get();
}

// Both failures return the same code and differ in the style they leave: with no face it stays as
// set, with a substitute its Typeface becomes the substitute's family, which AcquireFontDevice
// reads back to form the valid key.
uint32_t TrueTypeFontDevice::QueryFontStatus()
{
    Devices::TrueTypeFace* face = Face();
    if (!face)
        return kFailure;
    if (!face->Serves())
    {
        // Report the face that would be taken instead.
        const std::u16string& family = face->Family();
        mStyle.Typeface = TextString(family.c_str(), int(family.size()));
        return kFailure;
    }
    return 0;
}

uint32_t TrueTypeFontDevice::QueryFontMetrics(FontMetrics& metrics)
{
    Devices::TrueTypeFace* face = Face();
    Devices::FaceMetrics m;
    if (!face || !face->Metrics(m))
        return kFailure;
    // The assertion checks the size only; the fields must also keep the same order in both records
    // for the block copy to hold.
    static_assert(sizeof(m) == sizeof(FontMetrics));
    std::memcpy(static_cast<void*>(&metrics), &m, sizeof(metrics));
    return 0;
}

uint32_t TrueTypeFontDevice::QueryGlyphFullSize()
{
    // A size given through SetGlyphFullSize wins over the face's units per em; 0 means none was
    // given.
    if (mFullSize)
        return mFullSize;
    Devices::TrueTypeFace* face = Face();
    return face ? face->UnitsPerEm() : kFailure;
}

int TrueTypeFontDevice::QueryGlyphIndices(const char16_t* text, uint32_t count, uint16_t* indices)
{
    Devices::TrueTypeFace* face = Face();
    // Null pointers are accepted only together with a count of 0.
    if (!face || (count && (!text || !indices)))
        return -1;
    face->GlyphIndices(text, count, indices);
    return 0;
}

uint32_t TrueTypeFontDevice::QueryGlyphMetrics(uint32_t index, GlyphMetrics& metrics)
{
    Devices::TrueTypeFace* face = Face();
    Devices::FaceGlyphMetrics m;
    if (!face || !face->GlyphMetrics(index, m))
        return kFailure;
    Convert(m, metrics);
    return 0;
}

// Works in two calls: with null pairs it returns the number stored, otherwise count is the
// capacity going in and the number written coming out. With 300 pairs stored and a count of 100,
// the first 100 are copied and count stays 100.
uint32_t TrueTypeFontDevice::QueryKerningPairs(uint32_t& count, KerningPair* pairs)
{
    // Fetched before the lock below, because Face takes mLock itself and a std::mutex cannot be
    // locked twice by one thread.
    Devices::TrueTypeFace* face = Face();
    if (!face)
        return kFailure;
    std::lock_guard<std::mutex> guard(mLock);
    if (!mPairsRead)
    {
        if (!face->KerningPairs(mPairs))
            return kFailure;
        // Set only after a successful read, so a failed one is tried again on the next call.
        mPairsRead = true;
    }
    if (!pairs)
    {
        count = uint32_t(mPairs.size());
        return count;
    }
    const uint32_t n = count < mPairs.size() ? count : uint32_t(mPairs.size());
    for (uint32_t i = 0; i < n; ++i)
        pairs[i] = KerningPair{mPairs[i].first, mPairs[i].second, mPairs[i].amount};
    count = n;
    return n;
}

int TrueTypeFontDevice::QueryGlyphBitmap(uint32_t index, int option, uint32_t size, GlyphMetrics* metrics,
                                         void* pixels)
{
    Devices::TrueTypeFace* face = Face();
    if (!face)
        return -1;
    Devices::FaceGlyphMetrics m;
    const uint32_t result = face->Bitmap(index, option, size, &m, pixels);
    // Compared while still unsigned, before the result is narrowed to the int that callers see.
    if (result == kFailure)
        return -1;
    if (metrics)
        Convert(m, *metrics);
    return int(result);
}

int TrueTypeFontDevice::QueryTTRawGlyph(uint32_t index, GlyphMetrics& metrics, TTRawGlyph& glyph)
{
    Devices::TrueTypeFace* face = Face();
    Devices::FaceGlyphMetrics m;
    if (!face || !face->Outline(index, m, glyph))
        return -1;
    Convert(m, metrics);
    return 0;
}

int TrueTypeFontDevice::QueryUnicodeRanges(FontUnicodeRanges& ranges)
{
    Devices::TrueTypeFace* face = Face();
    std::vector<Devices::FaceCharRange> found;
    uint32_t glyphs = 0;
    if (!face || !face->CharRanges(found, glyphs))
        return -1;
    ranges.GlyphCount = glyphs;
    ranges.CharactersCovered = 0;
    ranges.Ranges.Clear();
    for (const Devices::FaceCharRange& r : found)
    {
        if (!ranges.Ranges.Add(UnicodeRange{r.first, r.last}))
            return -1;
        // Both ends belong to the range: 0x20 to 0x7E gives 94 + 1 = 95 characters.
        ranges.CharactersCovered += uint32_t(r.last - r.first) + 1;
    }
    return 0;
}

// The character set is not used to filter; a null face passes no family name on.
bool TrueTypeFontDevice::EnumFontsW(TextStyle::CharSetType, Objects::KString* face, FontBasicInfoList& list)
{
    std::vector<Devices::FaceInfo> faces;
    std::u16string family;
    if (face)
        family = ToU16(*face);
    if (!Devices::TrueTypeFace::ListFaces(face ? &family : nullptr, faces))
        return false;
    Append(faces, list);
    return true;
}

bool TrueTypeFontDevice::EnumAllFonts(FontBasicInfoList& list) { return EnumFontsW(1, nullptr, list); }

} // namespace Vyx::Text
