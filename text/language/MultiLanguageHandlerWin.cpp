/*
 * Answers the script, language and face questions of MultiLanguageHandler on top of the device
 * layer's itemizer, bidi resolver and TrueType faces, with WrelCodePage supplying the charset and
 * code-page answers. Text is first divided by ItemizeScripts, which stores an ItemData record per
 * item in the ScriptAttribute buffer; ShapeGlyphs later reads that record back to learn the
 * direction and fills the ClustersAttribute buffer. Both buffers belong to the caller, who must
 * keep other threads off them during a call. Face searches go from script to language, then from
 * language to charset or to a tag that names a family.
 */
#include "text/language/MultiLanguageHandlerWin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/devices/fonts/BidiResolver.h"
#include "platform/devices/fonts/ScriptItemizer.h"
#include "platform/devices/fonts/TrueTypeFace.h"
#include "text/fonts/devices/TrueTypeFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/language/MultiLanguageBuffers.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/model/OwnedArray.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
namespace
{
// Packs the four letters with the first in the highest byte, so 'L', 'a', 't', 'n' gives
// 0x4C61746E. The casts through uint8_t keep a negative char from spreading its sign bits over the
// other letters.
constexpr uint32_t Tag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

using Language = WrelCodePage::Language;
constexpr Language kEnglish = 0x0409;

struct ScriptLanguage
{
    uint32_t script;
    // For ideographs this is just a starting value: QueryScriptLanguage replaces it when the
    // code-page tables recognise a character of the text.
    Language language;
};

// The language whose conventions a script's text follows.
constexpr ScriptLanguage kScriptLanguages[] = {
    {Tag('L', 'a', 't', 'n'), 0x0409}, {Tag('Z', 'y', 'y', 'y'), 0x0409}, {Tag('G', 'r', 'e', 'k'), 0x0408},
    {Tag('C', 'y', 'r', 'l'), 0x0419}, {Tag('A', 'r', 'a', 'b'), 0x0401}, {Tag('H', 'e', 'b', 'r'), 0x040D},
    {Tag('T', 'h', 'a', 'i'), 0x041E}, {Tag('H', 'a', 'n', 'i'), 0x0804}, {Tag('H', 'i', 'r', 'a'), 0x0411},
    {Tag('K', 'a', 'n', 'a'), 0x0411}, {Tag('H', 'a', 'n', 'g'), 0x0412}, {Tag('B', 'o', 'p', 'o'), 0x0404},
    {Tag('A', 'r', 'm', 'n'), 0x042B}, {Tag('G', 'e', 'o', 'r'), 0x0437}, {Tag('D', 'e', 'v', 'a'), 0x0439},
    {Tag('B', 'e', 'n', 'g'), 0x0445}, {Tag('G', 'u', 'r', 'u'), 0x0446}, {Tag('G', 'u', 'j', 'r'), 0x0447},
    {Tag('O', 'r', 'y', 'a'), 0x0448}, {Tag('T', 'a', 'm', 'l'), 0x0449}, {Tag('T', 'e', 'l', 'u'), 0x044A},
    {Tag('K', 'n', 'd', 'a'), 0x044B}, {Tag('M', 'l', 'y', 'm'), 0x044C}, {Tag('S', 'y', 'r', 'c'), 0x045A},
    {Tag('T', 'h', 'a', 'a'), 0x0465}, {Tag('K', 'h', 'm', 'r'), 0x0453}, {Tag('L', 'a', 'o', 'o'), 0x0454},
    {Tag('T', 'i', 'b', 't'), 0x0451}, {Tag('S', 'i', 'n', 'h'), 0x045B}, {Tag('M', 'y', 'm', 'r'), 0x0455},
    {Tag('M', 'o', 'n', 'g'), 0x0850}, {Tag('E', 't', 'h', 'i'), 0x045E},
};

struct LanguageTagEntry
{
    // A full id in kFullTags but a bare primary language in kPrimaryTags, so a lookup in the
    // second table must mask the id first.
    Language language;
    const char* tag;
};

// Full language ids first, then primary languages (the low ten bits).
constexpr LanguageTagEntry kFullTags[] = {
    {0x0804, "zh-cn"}, {0x0404, "zh-tw"}, {0x0C04, "zh-hk"}, {0x1004, "zh-sg"}, {0x0850, "mn-cn"},
};
// Primary language 0x04 is left out on purpose of the lookup: 0x0804 and 0x0404 share it but need
// different tags, so Chinese ids resolve through kFullTags or not at all.
constexpr LanguageTagEntry kPrimaryTags[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"}, {0x08, "el"},
    {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"}, {0x0F, "is"},
    {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "no"}, {0x15, "pl"}, {0x16, "pt"},
    {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1C, "sq"}, {0x1D, "sv"}, {0x1E, "th"},
    {0x1F, "tr"}, {0x20, "ur"}, {0x22, "uk"}, {0x23, "be"}, {0x24, "sl"}, {0x25, "et"}, {0x26, "lv"},
    {0x27, "lt"}, {0x29, "fa"}, {0x2A, "vi"}, {0x2B, "hy"}, {0x37, "ka"}, {0x39, "hi"}, {0x45, "bn"},
    {0x46, "pa"}, {0x47, "gu"}, {0x48, "or"}, {0x49, "ta"}, {0x4A, "te"}, {0x4B, "kn"}, {0x4C, "ml"},
    {0x51, "bo"}, {0x53, "km"}, {0x54, "lo"}, {0x55, "my"}, {0x5A, "syr"}, {0x5B, "si"}, {0x5E, "am"},
    {0x65, "dv"},
};

// The languages whose charsets a search walks after the first: the
// ideographs are shared by the four East Asian code pages.
constexpr Language kEastAsianChain[] = {0x0804, 0x0404, 0x0411, 0x0412};

// The languages whose faces the cache starts with.
constexpr Language kCacheLanguages[] = {0x0409, 0x0408, 0x0419, 0x0401, 0x040D, 0x041E, 0x0804, 0x0404,
                                        0x0411, 0x0412, 0x041F, 0x0405, 0x0426, 0x042A};

// Reads one character at `i` and moves `i` past it, by two units for a surrogate pair: D835 DC00
// gives 0x10000 + (0x35 << 10) + 0 = 0x1D400. The caller guarantees i < count. An unpaired
// surrogate comes back as its own value.
uint32_t NextCharacter(const wchar* text, uint32_t count, uint32_t& i)
{
    uint32_t c = text[i++];
    // `i` already points to the next unit here, so the test against count keeps a high surrogate
    // at the end of the text from reading beyond it.
    if (c >= 0xD800 && c < 0xDC00 && i < count && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i++]) - 0xDC00);
    return c;
}

// The direction an item is shaped in: its level's (by script without one).
Devices::TrueTypeFace::ShapeDirection DirectionOf(const ComplexScriptInfo* item)
{
    using Direction = Devices::TrueTypeFace::ShapeDirection;
    MultiLanguageHandlerWin::ItemData data;
    if (!item || item->ByteCount() < sizeof data)
        return Direction::ByScript;
    // Copied out instead of read in place, so the alignment of the item's storage does not matter.
    // The size test above ensures that a whole record is there.
    std::memcpy(&data, item->Data(), sizeof data);
    return data.RightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
}

// The TrueType face of a style, or null.
Devices::TrueTypeFace* FaceOf(const TextStyle& style)
{
    if (style.IsSHX)
        return nullptr;
    FontDeviceCache* cache = FontDeviceCache::Instance();
    IFontDevice* device = cache ? cache->Acquire(style) : nullptr;
    // The cast turns both a null device and a device of another class into null, so one test below
    // covers a missing cache, a failed Acquire and a font that is not TrueType.
    auto* trueType = dynamic_cast<TrueTypeFontDevice*>(device);
    if (!trueType || trueType->QueryFontStatus() == IFontDevice::kFailure)
        return nullptr;
    return trueType->Face();
}
} // namespace

// The clone is default constructed and takes nothing over from this object; null when out of
// memory.
MultiLanguageHandlerWin* MultiLanguageHandlerWin::Clone() { return new (std::nothrow) MultiLanguageHandlerWin(); }

// Returns 0 for a script that is not listed, which QueryScriptLanguage takes as the sign to ask
// the code-page tables.
Language MultiLanguageHandlerWin::LanguageOfScript(uint32_t script)
{
    for (const ScriptLanguage& entry : kScriptLanguages)
        if (entry.script == script)
            return entry.language;
    return 0;
}

const char* MultiLanguageHandlerWin::LanguageTag(Language language)
{
    for (const LanguageTagEntry& entry : kFullTags)
        if (entry.language == language)
            return entry.tag;
    // The low ten bits drop the regional part: 0x0C07 becomes 0x07 and gives "de". An id found in
    // neither table gives null, which callers must test before using the tag.
    for (const LanguageTagEntry& entry : kPrimaryTags)
        if (entry.language == (language & 0x3FF))
            return entry.tag;
    return nullptr;
}

// Registers one face per cache language under that language's charset, then the general fallback
// faces. A failure part way returns at once and leaves the faces added so far in place.
uint32_t MultiLanguageHandlerWin::AddDefaultFontToFontMapCache(MultiLanguageHandler& handler)
{
    bool any = false;
    for (size_t i = 0; i < std::size(kCacheLanguages); ++i)
    {
        const Language language = kCacheLanguages[i];
        const char* tag = LanguageTag(language);
        std::u16string family;
        // A language without a tag or an installed family is skipped, not treated as a failure,
        // since the remaining languages can still supply faces.
        if (!tag || !Devices::TrueTypeFace::FamilyForLanguage(tag, family))
            continue;
        const Objects::KString face(family.c_str());
        const int32_t charset = WrelCodePage::LanguageToCharSet(language);
        // Each face once per charset: languages may share both.
        bool known = false;
        FontMapCacheIterator* iterator = handler.GetFontIterator();
        if (!iterator)
            return kFailure;
        // A charset without entries leaves `known` false, so the face is added as its first.
        if (iterator->Reset(charset))
            while (Objects::KString* next = iterator->Next())
                known = known || *next == face;
        // The iterator is released before Add, so the cache is not changed while this walk is
        // still open on it.
        iterator->Delete();
        if (known)
            continue;
        if (!handler.Add(charset, face))
            return kFailure;
        any = true;
    }
    // At most 16 families are asked for. They go to the handler's fallback list, not into the
    // cache, and so carry no charset.
    std::vector<std::u16string> fallback;
    if (Devices::TrueTypeFace::FallbackFamilies(16, fallback))
        for (const std::u16string& family : fallback)
        {
            if (!handler.AddDefaultTTFont(TextString(family.c_str())))
                return kFailure;
            any = true;
        }
    return any ? 1 : kFailure;
}

// Describes just the first script item of the text: `covered` receives its length, and a caller
// that wants the rest asks again from there. On failure `language` and `covered` keep their old
// values.
uint32_t MultiLanguageHandlerWin::QueryScriptLanguage(const wchar* text, uint32_t count, Language& language,
                                                      uint32_t& covered, uint32_t)
{
    if (!text || count == 0)
        return kFailure;
    std::vector<Devices::ScriptItem> items;
    try
    {
        if (!Devices::ScriptItemizer::Itemize(text, count, items))
            return kFailure;
    }
    catch (const std::bad_alloc&)
    {
        return kFailure;
    }
    if (items.empty())
        return kFailure;
    const Devices::ScriptItem& first = items.front();
    covered = first.length;
    language = 0;
    // The script decides; the code-page tables tell the East Asian languages
    // of ideographs apart and name the languages of scripts not listed.
    // Text of no script (symbols, digits) counts as English.
    language = LanguageOfScript(first.script);
    // Han text enters with 0x0804 from the script table and keeps it unless some character is
    // recognised; the first one recognised decides for the whole item.
    if (language == 0 || first.script == Tag('H', 'a', 'n', 'i'))
        for (uint32_t i = first.start; i < first.start + first.length;)
        {
            // Taken before NextCharacter, which advances `i`. The code-page lookup accepts a
            // single unit, so characters from 0x10000 up are passed over as 0.
            const wchar ch = text[i];
            const Language found = NextCharacter(text, count, i) < 0x10000 ? WrelCodePage::LanguageFromUnicode(ch, 0) : 0;
            if (found != 0)
            {
                language = found;
                break;
            }
        }
    if (language == 0)
        language = kEnglish;
    return 1;
}

// Gives the charset of `language` and moves `language` to the one to try next, so repeated calls
// walk the chain: 0x0804, 0x0404, 0x0411, 0x0412, then 0. A start at 0x0411 leaves two steps, and
// a language outside the chain, such as 0x0419, has one. Calling with 0 fails, which ends a
// search.
uint32_t MultiLanguageHandlerWin::QueryNextCharSet(Language& language, int32_t& charset, uint32_t)
{
    if (language == 0)
        return kFailure;
    charset = WrelCodePage::LanguageToCharSet(language);
    const Language* end = kEastAsianChain + std::size(kEastAsianChain);
    const Language* at = std::find(kEastAsianChain, end, language);
    // The second test stops the last entry, 0x0412, from reading past the array.
    language = (at != end && at + 1 != end) ? *(at + 1) : 0;
    return 1;
}

// `face` is assigned only on success, so a caller's earlier value survives a failure.
uint32_t MultiLanguageHandlerWin::QueryDefaultFontFace(Language language, TextString& face)
{
    const char* tag = LanguageTag(language);
    std::u16string family;
    if (!tag || !Devices::TrueTypeFace::FamilyForLanguage(tag, family))
        return kFailure;
    face = TextString(family.c_str());
    return 1;
}

// This and the queries down to LineBreakClass pass straight to WrelCodePage, which also numbers
// the charsets used for the cache above, so both sides agree on them.
bool MultiLanguageHandlerWin::CharSetIsDoubleByte(int32_t charset) { return WrelCodePage::CharSetIsDoubleByte(charset); }

int32_t MultiLanguageHandlerWin::CodePageIndexToCharSet(int32_t index)
{
    return WrelCodePage::CodePageIndexToCharSet(index);
}

Language MultiLanguageHandlerWin::CodePageIndexToLanguage(int32_t index)
{
    return WrelCodePage::CodePageIndexToLanguage(index);
}

int32_t MultiLanguageHandlerWin::LanguageToCharSet(Language language) { return WrelCodePage::LanguageToCharSet(language); }

Language MultiLanguageHandlerWin::LanguageFromUnicode(wchar ch, Language language)
{
    return WrelCodePage::LanguageFromUnicode(ch, language);
}

const wchar* MultiLanguageHandlerWin::MapFontFromCharset(int32_t charset, int fontType)
{
    return WrelCodePage::MapFontFromCharset(charset, fontType);
}

int MultiLanguageHandlerWin::LineBreakClass(int character) { return WrelCodePage::LineBreakClass(character); }

bool MultiLanguageHandlerWin::RequireComplexScriptHandling(const wchar* text, uint32_t count)
{
    return Devices::ScriptItemizer::HasComplex(text, count);
}

bool MultiLanguageHandlerWin::ResolveLevels(const wchar* text, uint32_t count, bool rightToLeft, uint8_t* levels)
{
    if (!levels && count != 0)
        return false;
    std::vector<uint8_t> resolved;
    // Resolved into a local vector first: the size must equal count before anything is copied,
    // because `levels` has room for exactly that many entries, and a failure leaves them
    // untouched.
    if (!Devices::BidiResolver::Resolve(text, count, rightToLeft, resolved) || resolved.size() != count)
        return false;
    std::copy(resolved.begin(), resolved.end(), levels);
    return true;
}

bool MultiLanguageHandlerWin::ItemizeScripts(const wchar* text, uint32_t count, bool, uint8_t level,
                                             uint32_t offset, uint32_t& itemCount,
                                             Objects::_ArrayList<ScriptInfo>& scripts, ScriptAttribute& buffer)
{
    // Stays zero until the last step, so every false return reports no items.
    itemCount = 0;
    // Each slot of the buffer must be able to hold a whole ItemData, which is copied into it
    // below.
    if (!text || count == 0 || buffer.ItemDataSize < sizeof(ItemData))
        return false;
    std::vector<Devices::ScriptItem> items;
    try
    {
        // A run of a laid-out paragraph has its level; other text is a
        // paragraph of its own.
        if (level == ATextRun::kUnresolvedLevel)
        {
            if (!Devices::ScriptItemizer::Itemize(text, count, items))
                return false;
        }
        else
        {
            // Every unit gets the run's own level, so the direction settled for the whole
            // paragraph is kept and not worked out afresh from this fragment.
            const std::vector<uint8_t> levels(count, level);
            Devices::ScriptItemizer::Itemize(text, count, levels.data(), items);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (items.empty() || !buffer.Reserve(uint32_t(items.size())))
        return false;
    // Lengths are stored in 16 bits, where 65536 would turn into 0. All items are checked before
    // `scripts` is cleared, so the caller's list is still intact if one is too long.
    for (const Devices::ScriptItem& item : items)
        if (item.length > 0xFFFF)
            return false;
    scripts.Clear();
    for (uint32_t i = 0; i < items.size(); ++i)
    {
        const Devices::ScriptItem& item = items[i];
        buffer.ItemLengths[i] = uint16_t(item.length);
        buffer.ItemIsComplex[i] = item.complex ? 1 : 0;
        ItemData data;
        data.Script = item.script;
        data.RightToLeft = item.rightToLeft ? 1 : 0;
        data.Complex = item.complex ? 1 : 0;
        // The buffer is reused between runs and a slot may be larger than the record, so zeroing
        // removes what an earlier item left behind it.
        std::memset(buffer.Item(i), 0, buffer.ItemDataSize);
        std::memcpy(buffer.Item(i), &data, sizeof data);
        // Item starts count from `text`; adding `offset` makes them positions in the caller's
        // numbering, so offset 10 and start 4 give 14.
        if (!scripts.Add(ScriptInfo{int32_t(offset + item.start), item.script}))
            return false;
    }
    buffer.ItemCount = uint32_t(items.size());
    itemCount = buffer.ItemCount;
    return true;
}

// Shapes one item and records its glyphs, their placement and the map from characters to glyphs.
// True means that shaping worked, even when glyphs are missing; `allPresent` tells that apart.
bool MultiLanguageHandlerWin::ShapeGlyphs(const TextStyle& style, const wchar* text, uint32_t count,
                                          const ComplexScriptInfo* item, bool& allPresent, ClustersAttribute& buffer)
{
    allPresent = false;
    if (!text || count == 0 || count > 0xFFFF || buffer.GlyphDataSize < sizeof(GlyphData))
        return false;
    Devices::TrueTypeFace* face = FaceOf(style);
    std::vector<Devices::ShapedGlyph> shaped;
    try
    {
        if (!face || !face->Shape(text, count, shaped, DirectionOf(item)))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Shaping may give more glyphs than characters (decomposed marks): the
    // buffer grows to what the run needs, or the shaping fails.
    const size_t need = std::max<size_t>(shaped.size(), count);
    if (shaped.empty() || need > 0xFFFF || !buffer.Reserve(uint32_t(need)))
        return false;

    // The first glyph (in visual order) of each cluster, by its first character.
    constexpr uint16_t kNone = 0xFFFF;
    OwnedArray<uint16_t> first;
    if (!first.assign(count, kNone))
        return false;
    bool all = true;
    for (uint32_t g = 0; g < shaped.size(); ++g)
    {
        const Devices::ShapedGlyph& glyph = shaped[g];
        // The cluster indexes `first`, which has count entries, so a value outside the text must
        // end the call before it is used.
        if (glyph.cluster >= count)
            return false;
        // Glyph 0 is the font's missing-glyph entry. It is stored as 0xFFFF, the same mark
        // IsAllCharactersSupported looks for.
        const bool missing = glyph.index == 0;
        all = all && !missing;
        buffer.Glyphs[g] = missing ? uint16_t(0xFFFF) : glyph.index;
        GlyphData data{{glyph.advanceX, glyph.advanceY, glyph.offsetX, glyph.offsetY},
                       glyph.unsafeToBreak ? kShapedUnsafeToBreak : 0u};
        std::memset(buffer.Glyph(g), 0, buffer.GlyphDataSize);
        std::memcpy(buffer.Glyph(g), &data, sizeof data);
        // Right-to-left glyphs arrive with falling clusters, and a cluster can own several glyphs;
        // the minimum keeps its leftmost one.
        first[glyph.cluster] = std::min<uint16_t>(first[glyph.cluster], uint16_t(g));
    }
    uint16_t current = kNone;
    // Characters that start no cluster inherit the glyph of the cluster before them. Glyphs with
    // clusters 2, 0, 0 give first = 1, none, 0, so the map becomes 1, 1, 0 and the starts 1, 0, 1.
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool starts = first[i] != kNone;
        if (starts)
            current = first[i];
        // Characters before the first cluster cannot occur (HarfBuzz starts
        // its clusters at the first character); keep them at glyph 0.
        buffer.ClusterMap[i] = current == kNone ? 0 : current;
        buffer.ClusterStarts[i] = starts ? 1 : 0;
    }
    buffer.GlyphCount = uint32_t(shaped.size());
    buffer.Second = 1;
    allPresent = all;
    return true;
}

// The return value tells whether a face could be asked at all, and `all` whether it has every
// character. `glyphs` may be null; otherwise it must hold count entries and receives the glyph
// indices.
bool MultiLanguageHandlerWin::IsAllCharactersSupported(const TextStyle& style, const wchar* text, uint32_t count,
                                                       bool& all, uint16_t* glyphs)
{
    all = false;
    Devices::TrueTypeFace* face = FaceOf(style);
    if (!face || (!text && count != 0))
        return false;
    OwnedArray<uint16_t> own;
    uint16_t* out = glyphs;
    if (!out)
    {
        if (!own.assign(count, 0xFFFF))
            return false;
        out = own.data();
    }
    face->GlyphIndices(text, count, out);
    // 0xFFFF marks a unit without a glyph. An empty range contains none, so empty text counts as
    // fully supported.
    all = std::none_of(out, out + count, [](uint16_t g) { return g == 0xFFFF; });
    return true;
}

} // namespace Vyx::Text
