/*
 * Splits runs by script, shapes complex text and finds replacement faces for characters the
 * current face cannot show. The platform's knowledge sits behind one implementation object, made
 * on first use and shared by all calls. FontSubstitution cuts a run into pieces by glyph presence,
 * and Substitute then picks a face for each incomplete piece, first by the drawing rules, then by
 * language through the face cache, the platform default and the fallback list. Each candidate face
 * is tested against the text before it is chosen. The shared buffers and the fallback list have
 * locks of their own, and results are copied out before a lock ends.
 */
#include "text/language/MultiLanguageHandler.h"

#include <algorithm>
#include <new>

#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/language/IMultiLanguageHandlerImpl.h"
#include "text/language/MultiLanguageHandlerFactory.h"
#include "text/model/ATextRun.h"
#include "text/model/OwnedArray.h"
#include "text/model/TextRunList.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStyle.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
// Bits of the font substitution setting. FontSubstitution tests each one once and passes the
// answers on as Options.
constexpr int kFlagEnabled = 1;
constexpr int kFlagPlatformDefault = 2;
constexpr int kFlagCache = 4;
constexpr int kFlagDrawingRules = 8;
constexpr int kFlagShapeFonts = 32;

bool IsUnsupported(uint32_t status) { return status == IMultiLanguageHandlerImpl::kFailure; }

// The text after the first comma, blanks trimmed at both ends.
TextString TrimmedBigPart(const TextString& face)
{
    // For "txt, big " the comma is at 3, so the range starts as 4 to 9. Trimming narrows it to 5
    // to 8, which gives "big". Without a comma the result is empty.
    const wchar* text = face.TextData();
    int comma = -1;
    for (int i = 0; i < face.Length(); ++i)
        if (text[i] == u',')
        {
            comma = i;
            break;
        }
    if (comma < 0)
        return TextString();
    int first = comma + 1, last = face.Length();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return TextString(text + first, last - first);
}

bool HasComma(const TextString& face)
{
    for (int i = 0; i < face.Length(); ++i)
        if (face[i] == u',')
            return true;
    return false;
}

// A run's metrics measured at once: created for `styleKey` when missing, then
// its glyph indices acquired (1 or 4 both count as measured).
bool Measure(ATextRun& run, uint32_t styleKey, uint32_t& status)
{
    // When no metrics can be created, `status` keeps the value the caller gave it, which is why
    // callers preset it to failure or set it themselves when this returns false.
    ATextRunMetrics* metrics = run.TextRunMetrics();
    if (!metrics)
        metrics = run.CreateTextRunMetrics(styleKey);
    if (!metrics)
        return false;
    status = metrics->AcquireIndices();
    return status != kTextFailure;
}

template <class D, class V> bool AddChange(ATextRun& run, const V& value)
{
    D* change = new (std::nothrow) D(value);
    if (!change)
        return false;
    // The AutoPtr owns the descriptor from here on, so a failed add needs no delete.
    return run.AddTextStyleChange(Objects::AutoPtr<IStyleChangeDescriptor>(change)) == kTextSuccess;
}
} // namespace

MultiLanguageHandler::MultiLanguageHandler() = default;

MultiLanguageHandler::~MultiLanguageHandler()
{
    if (mImplementation)
        mImplementation->Delete();
}

IMultiLanguageHandlerImpl* MultiLanguageHandler::AcquireImplementation()
{
    // The lock covers only the creation, so that two threads cannot each make an implementation.
    // If creation gives null, the next call tries again, and so callers test the result each time.
    std::lock_guard<std::mutex> guard(mImplementationLock);
    if (!mImplementation)
        mImplementation = CreateMultilanguageHandler(Objects::Intern(u"MultiLanguageHandlerWin"));
    return mImplementation;
}

Vyx_Text_Status MultiLanguageHandler::AddDefaultFontToFontMapCache()
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || IsUnsupported(impl->AddDefaultFontToFontMapCache(*this)))
        return kTextFailure;
    return kTextSuccess;
}

FontMapCache* MultiLanguageHandler::GetFontMapCache(int fontType)
{
    // The handler is itself the face cache for TrueType fonts. Other font types have none and get
    // null.
    return fontType == kTrueTypeFont ? static_cast<FontMapCache*>(this) : nullptr;
}

bool MultiLanguageHandler::DefaultTTFontList(Objects::_ArrayList<TextString>& out)
{
    // Callers get a copy, so VyxFontSubstitution can test faces, which may be slow, without
    // holding the lock. When false is returned the list may be partly filled.
    std::lock_guard<std::mutex> guard(mFallbackLock);
    out.Clear();
    for (int i = 0; i < mFallback.Count(); ++i)
        if (!out.Add(mFallback[i]))
            return false;
    return true;
}

bool MultiLanguageHandler::AddDefaultTTFont(const TextString& face)
{
    std::lock_guard<std::mutex> guard(mFallbackLock);
    // A face already listed, or an empty one, counts as success and is not added. New faces go to
    // the end, and VyxFontSubstitution tries them in that order.
    for (int i = 0; i < mFallback.Count(); ++i)
        if (mFallback[i] == face)
            return true;
    return face.IsEmpty() || mFallback.Add(face);
}

bool MultiLanguageHandler::RequireComplexScriptHandling(const wchar* text, uint32_t count)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || !impl->IsComplexScriptSupported())
        return false;
    return impl->RequireComplexScriptHandling(text, count);
}

bool MultiLanguageHandler::ResolveLevels(const wchar* text, uint32_t count, bool rightToLeft, uint8_t* levels)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || !impl->IsComplexScriptSupported())
    {
        // Without platform support the whole paragraph gets its base level, 1 for right to left
        // and 0 for left to right, and this counts as success.
        std::fill(levels, levels + count, uint8_t(rightToLeft ? 1 : 0));
        return true;
    }
    return impl->ResolveLevels(text, count, rightToLeft, levels);
}

Vyx_Text_Status MultiLanguageHandler::IsAllCharactersSupported(const TextStyle& style, const wchar* text,
                                                               uint32_t count, bool& all, uint16_t* glyphs)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || !impl->IsComplexScriptSupported())
    {
        all = false;
        return kTextFailure;
    }
    return impl->IsAllCharactersSupported(style, text, count, all, glyphs) ? kTextSuccess : kTextFailure;
}

bool MultiLanguageHandler::IsJustifiableChar(wchar ch)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    // Without an implementation only the space can be stretched.
    return impl ? impl->IsJustifiableChar(ch) : ch == 0x20;
}

// ---- scripts and shaping ----

Vyx_Text_Status MultiLanguageHandler::DivideStringByScripts(ATextRun* run, bool divide, TextRunList& out)
{
    // Leading tabs are not itemized, so a run with nothing after them is an error. This test also
    // keeps the unsigned subtraction below from wrapping and makes `count` at least 1.
    if (!run || run->StringLength() <= run->TabCount())
    {
        Objects::ObjModel::Error(u"Error in MultiLanguageHandler::DivideStringByScripts");
        return kTextFailure;
    }
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    // Without complex script support the run stays whole: this is a success with nothing added to
    // `out`.
    if (!impl || !impl->IsComplexScriptSupported())
        return kTextSuccess;

    const uint32_t tab = run->TabCount();
    const uint32_t count = run->StringLength() - tab;
    OwnedArray<uint16_t> lengths;
    OwnedArray<uint8_t> complex;
    OwnedArray<uint8_t> data;
    uint32_t dataSize = 0;
    {
        std::lock_guard<std::mutex> guard(mScriptLock);
        if (!mScriptAttribute)
        {
            mScriptAttribute.reset(new (std::nothrow) ScriptAttribute());
            if (!mScriptAttribute || !mScriptAttribute->Initialize(impl->ScriptItemDataSize()))
            {
                // A buffer that could not be fully allocated is dropped, so the next call starts
                // afresh and does not find a half-made one.
                mScriptAttribute.reset();
                return kTextFailure;
            }
        }
        ScriptAttribute& buffer = *mScriptAttribute;
        uint32_t items = 0;
        // The tab count goes in as the offset, so the recorded script positions count from the
        // start of the run and not from the first character after the tabs. The trimming at the
        // end relies on this.
        if (!impl->ItemizeScripts(run->TextStringStart() + tab, count, divide, run->BidiLevel(), tab, items,
                                  run->GetScriptInfo(), buffer) ||
            buffer.ItemCount == 0 || buffer.ItemCount > buffer.Capacity)
            return kTextFailure;
        // Without division the script records just written to the run are all the caller wants.
        if (!divide)
            return kTextSuccess;
        // The buffer is shared: take this run's items out before the lock ends.
        dataSize = buffer.ItemDataSize;
        if (!lengths.assign(buffer.ItemLengths.data(), buffer.ItemCount) ||
            !complex.assign(buffer.ItemIsComplex.data(), buffer.ItemCount) ||
            !data.assign(buffer.ItemData.data(), size_t(buffer.ItemCount) * dataSize))
            return kTextOutOfMemory;
    }

    auto complexInfo = [&](uint32_t i) -> ComplexScriptInfo* {
        ComplexScriptInfo* info = new (std::nothrow) ComplexScriptInfo();
        if (info && !info->Assign(data.data() + size_t(i) * dataSize, dataSize))
        {
            delete info;
            info = nullptr;
        }
        return info;
    };

    // The new runs are made first, so a failure leaves the run as it was.
    TextRunList made;
    // Item 0 stays in the original run, and the loop makes new runs from item 1 on. With one tab
    // and item lengths 3 and 2, the position starts at 1 + 3 = 4, and the new run copies 2
    // characters from there.
    uint32_t position = tab + lengths[0];
    for (uint32_t i = 1; i < lengths.size(); ++i)
    {
        ATextRun* piece = new (std::nothrow) ATextRun();
        bool ok = piece && piece->CopyPartOfRun(*run, position, lengths[i]) == kTextSuccess;
        if (ok)
        {
            // Copied runs start with the source's item data; each keeps its own.
            piece->ComplexScriptInformation(nullptr);
            if (complex[i])
            {
                ComplexScriptInfo* info = complexInfo(i);
                ok = info != nullptr;
                piece->ComplexScriptInformation(info);
            }
        }
        if (!ok)
        {
            delete piece;
            made.ReleaseAll();
            return kTextOutOfMemory;
        }
        made.Add(piece);
        position += lengths[i];
    }
    // The original run is touched only now, when all the other pieces exist. Its own item data is
    // the last thing that can fail, and it is set before the pieces are handed over.
    if (complex[0])
    {
        ComplexScriptInfo* info = complexInfo(0);
        if (!info)
        {
            made.ReleaseAll();
            return kTextOutOfMemory;
        }
        run->ComplexScriptInformation(info);
    }
    else
        run->ComplexScriptInformation(nullptr);

    for (ATextRun* r = made.Begin(); r;)
    {
        // The next run is read before this one is unlinked, because adding it to `out` changes its
        // link.
        ATextRun* next = r->NextTextRun();
        r->NextTextRun(nullptr);
        out.Add(r);
        r = next;
    }
    // Shortening comes last because the pieces were copied from the full run. With one tab and a
    // first item of 3 the run keeps 4 characters.
    run->StringLength(tab + lengths[0]);
    Objects::_ArrayList<ScriptInfo>& scripts = run->GetScriptInfo();
    // Script records at or past the new end describe text that moved to other runs. The positions
    // ascend, so cutting at the first such record drops the rest too: with a length of 4, records
    // at 1 and 4 leave just the one at 1.
    for (int i = 0; i < scripts.Count(); ++i)
        if (scripts[i].Position >= int32_t(tab + lengths[0]))
        {
            scripts.SetCount(i);
            break;
        }
    return kTextSuccess;
}

Vyx_Text_Status MultiLanguageHandler::AcquireComplexIndices(ATextRun* run, uint32_t styleKey, bool& applied,
                                                            Objects::_ArrayList<uint16_t>& indices)
{
    if (!run || run->StringLength() <= run->TabCount())
    {
        Objects::ObjModel::Error(u"Error in MultiLanguageHandler::AcquireComplexIndices");
        return kTextFailure;
    }
    ATextRunMetrics* metrics = run->TextRunMetrics();
    // The run must already carry its script item, and its metrics must already have a cluster
    // record to fill. Neither is created here.
    if (!metrics || !run->ComplexScriptInformation() || !metrics->ComplexScript())
        return kTextFailure;
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || !impl->IsComplexScriptSupported())
    {
        // `applied` is written in two places, here and on success. After any other failure it
        // still holds the caller's value.
        applied = false;
        return kTextFailure;
    }
    TextStyle style;
    if (!TextStyleCache::Instance()->Find(styleKey, style))
        return kTextFailure;

    const uint32_t tab = run->TabCount();
    const uint32_t count = run->StringLength() - tab;
    // The lock is held to the end because the results are copied straight out of the shared
    // buffer, which another thread's shaping would overwrite.
    std::lock_guard<std::mutex> guard(mClusterLock);
    if (!mClustersAttribute)
    {
        mClustersAttribute.reset(new (std::nothrow) ClustersAttribute());
        if (!mClustersAttribute || !mClustersAttribute->Initialize(impl->GlyphDataSize()))
        {
            mClustersAttribute.reset();
            return kTextFailure;
        }
    }
    ClustersAttribute& buffer = *mClustersAttribute;
    bool all = false;
    if (!impl->ShapeGlyphs(style, run->TextStringStart() + tab, count, run->ComplexScriptInformation(), all, buffer))
        return kTextFailure;
    // The platform grows the buffer to what it writes; anything else is a
    // shaping that cannot be read back.
    if (buffer.GlyphCount > buffer.Capacity || count > buffer.Capacity)
        return kTextFailure;

    ComplexScriptClusters& record = *metrics->ComplexScript();
    record.GlyphCount = buffer.GlyphCount;
    record.Second = buffer.Second;
    record.GlyphDataSize = buffer.GlyphDataSize;
    // The arrays have different lengths: glyph arrays count glyphs, the cluster map counts
    // characters. Three characters shaped into two glyphs give 2 glyph entries and 3 map entries.
    if (!record.Glyphs.assign(buffer.Glyphs.data(), buffer.GlyphCount) ||
        !record.ClusterMap.assign(buffer.ClusterMap.data(), count) ||
        !record.GlyphData.assign(buffer.GlyphData.data(), size_t(buffer.GlyphCount) * buffer.GlyphDataSize))
    {
        // A partly copied record would have a map pointing at glyphs that are not there, so it is
        // emptied as a whole.
        record.GlyphCount = 0;
        record.Glyphs.clear();
        record.ClusterMap.clear();
        record.GlyphData.clear();
        return kTextOutOfMemory;
    }
    if (indices.Capacity() < int(buffer.GlyphCount) && !indices.SetCapacity(int(buffer.GlyphCount)))
        return kTextOutOfMemory;
    indices.SetCount(int(buffer.GlyphCount));
    std::copy(buffer.Glyphs.begin(), buffer.Glyphs.begin() + buffer.GlyphCount, indices.Data());
    applied = all;
    return kTextSuccess;
}

// ---- candidates ----

bool MultiLanguageHandler::SetCandidate(Candidate& candidate, const TextString& face, int type, bool complex)
{
    candidate = Candidate();
    candidate.Face = face;
    candidate.Type = type;
    candidate.Complex = complex;
    // No font device is acquired for complex TrueType text, so Device stays null and TestCandidate
    // must ask the platform. A non-empty face name is enough to be usable at this point.
    if (complex && type != kSHXFont)
    {
        // The platform judges complex text itself.
        candidate.Usable = !face.IsEmpty();
        return candidate.Usable;
    }
    TextStyle style;
    style.IsSHX = type == kSHXFont;
    // A shape font face that starts with a comma names only the part after it, and the device
    // needs a main font as well, so ",big" is looked up as "txt,big". Candidate.Face keeps the
    // short form.
    if (style.IsSHX && face.Length() > 0 && face[0] == u',')
    {
        TextString named(u"txt");
        named.Append(face.TextData(), face.Length());
        style.Typeface = named;
    }
    else
        style.Typeface = face;
    FontDeviceCache* cache = FontDeviceCache::Instance();
    candidate.Device = cache ? cache->Acquire(style) : nullptr;
    candidate.Usable = candidate.Device && candidate.Device->QueryFontStatus() != IFontDevice::kFailure;
    return candidate.Usable;
}

bool MultiLanguageHandler::TestCandidate(const Candidate& candidate, const wchar* text, uint32_t count,
                                         uint32_t* firstMissing)
{
    // `firstMissing` counts from the start of `text`. It stays 0 when the test fails for a reason
    // other than a missing glyph, so 0 with a false result gives no place to cut.
    if (firstMissing)
        *firstMissing = 0;
    if (!candidate.Usable)
        return false;
    if (count == 0)
        return true;
    OwnedArray<uint16_t> glyphs; // per call: several layout threads substitute at once
    // Every entry starts as missing, so a glyph the query does not fill in is not taken for
    // present.
    if (!glyphs.assign(count, IFontDevice::kMissingGlyph))
        return false;
    auto firstMissingGlyph = [&]() {
        for (uint32_t i = 0; i < count; ++i)
            if (glyphs[i] == IFontDevice::kMissingGlyph)
            {
                if (firstMissing)
                    *firstMissing = i;
                return false;
            }
        return true;
    };

    if (candidate.Type == kSHXFont)
    {
        if (!candidate.Device)
            return false;
        WideCharList characters;
        std::vector<bool> valid;
        // A result of 0 means that every character is valid. Otherwise the flags are searched for
        // the first invalid one, and a character beyond the end of the flags counts as invalid.
        if (candidate.Device->QueryCharacterValidity(TextString(text, int(count)), characters, valid) == 0)
            return true;
        for (uint32_t i = 0; i < count; ++i)
            if (i >= valid.size() || !valid[i])
            {
                if (firstMissing)
                    *firstMissing = i;
                return false;
            }
        return false;
    }
    if (!candidate.Complex)
    {
        if (!candidate.Device || candidate.Device->QueryGlyphIndices(text, count, glyphs.data()) != 0)
            return false;
        return firstMissingGlyph();
    }
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl || !impl->IsComplexScriptSupported())
        return false;
    // Only the typeface is set, so the platform judges the face with the other style fields at
    // their defaults.
    TextStyle style;
    style.Typeface = candidate.Face;
    bool all = false;
    if (!impl->IsAllCharactersSupported(style, text, count, all, glyphs.data()))
        return false;
    if (all)
        return true;
    // Called just to fill in `firstMissing`, since the platform has already said that not all
    // characters are covered.
    firstMissingGlyph();
    return false;
}

// ---- substitution ----

bool MultiLanguageHandler::FindDefaultFontFace(const TextString& current, TextString& face, Language language)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    face.Clear();
    if (!impl || IsUnsupported(impl->QueryDefaultFontFace(language, face)))
        return false;
    // A default equal to the current face is no help, since that face already lacks glyphs, so it
    // counts as not found.
    return !face.IsEmpty() && face != current;
}

bool MultiLanguageHandler::FindNewFontFaceFromCache(const TextString& current, TextString& face, Language& language,
                                                    FontMapCacheIterator& iterator, bool& positioned)
{
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    for (;;)
    {
        // The iterator and `positioned` belong to the caller, so a later call goes on behind the
        // face returned last. When a charset's faces run out, the next charset of the language
        // chain is loaded. The last charset is still walked after the language has become 0,
        // because the faces are tried before that test.
        if (positioned)
            while (Objects::KString* next = iterator.Next())
                if (!next->IsEmpty() && *next != current)
                {
                    face = *next;
                    return true;
                }
        if (language == 0 || !impl)
            return false;
        int32_t charset = 0;
        if (IsUnsupported(impl->QueryNextCharSet(language, charset, 0)))
        {
            language = 0;
            return false;
        }
        iterator.Reset(charset);
        positioned = true;
    }
}

Vyx_Text_Status MultiLanguageHandler::VyxFontSubstitution(const Options& options, const wchar* text, uint32_t count,
                                                          bool complex, const TextString& current, Language language,
                                                          FontMapCacheIterator& iterator, bool& found,
                                                          TextString& face)
{
    found = false;
    if (language != 0)
    {
        // `walking` moves along the charset chain while `language` stays as given, because the
        // platform default is looked up for the original language.
        bool cacheOn = options.UseCache;
        bool positioned = false;
        Language walking = language;
        for (;;)
        {
            TextString next;
            bool have = false;
            if (cacheOn)
            {
                have = FindNewFontFaceFromCache(current, next, walking, iterator, positioned);
                // Once the cache has no more faces it is not asked again.
                cacheOn = have;
            }
            if (!have)
            {
                // Reached when the cache is off or used up. Without a platform default the search
                // by language ends here, and the fallback list is next.
                if (!options.UsePlatformDefault || !FindDefaultFontFace(current, next, language))
                    break;
            }
            Candidate candidate;
            if (SetCandidate(candidate, next, kTrueTypeFont, complex) && TestCandidate(candidate, text, count, nullptr))
            {
                found = true;
                face = next;
                break;
            }
            // With the platform default one candidate is tried.
            if (options.UsePlatformDefault)
                break;
        }
    }
    Objects::_ArrayList<TextString> fallbacks;
    // Last resort, and also the only source when the language is 0. Faces are tried in list order
    // and the first that covers the whole text wins.
    if (!found && options.UseCache && DefaultTTFontList(fallbacks))
        for (int i = 0; i < fallbacks.Count(); ++i)
        {
            const TextString& fallback = fallbacks[i];
            Candidate candidate;
            if (SetCandidate(candidate, fallback, kTrueTypeFont, complex) &&
                TestCandidate(candidate, text, count, nullptr))
            {
                found = true;
                face = fallback;
                break;
            }
        }
    return kTextSuccess;
}

Vyx_Text_Status MultiLanguageHandler::WrelFontSubstitution(wchar ch, int fontType, bool complex, bool& found,
                                                           TextString& face)
{
    found = false;
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();
    if (!impl)
        return kTextSuccess;
    // Maps a charset to a face and tests it with this one character. `found` and `face` change
    // only when the face passes.
    auto attempt = [&](int32_t charset) {
        const wchar* name = impl->MapFontFromCharset(charset, fontType);
        if (!name || !*name)
            return false;
        Candidate candidate;
        if (!SetCandidate(candidate, TextString(name), fontType, complex) || !TestCandidate(candidate, &ch, 1, nullptr))
            return false;
        found = true;
        face = TextString(name);
        return true;
    };
    const Language language = impl->LanguageFromUnicode(ch, 0);
    const int32_t charset = impl->LanguageToCharSet(language);
    // The wider search below is for double-byte charsets, where a character can belong to several
    // code pages. For any other charset the first attempt is final.
    if (attempt(charset) || !impl->CharSetIsDoubleByte(charset))
        return kTextSuccess;
    for (int32_t i = 5; i >= 1; --i)
    {
        const int32_t other = impl->CodePageIndexToCharSet(i);
        const Language otherLanguage = impl->CodePageIndexToLanguage(i);
        // A code page is tried only if its charset differs from the one that already failed and
        // its language claims the character. The first face that passes ends the loop.
        if (other != charset && impl->LanguageFromUnicode(ch, otherLanguage) == otherLanguage && attempt(other))
            break;
    }
    return kTextSuccess;
}

bool MultiLanguageHandler::AppendPiece(const ATextRun& run, uint32_t start, uint32_t count, uint32_t styleKey,
                                       TextRunList& out)
{
    ATextRun* piece = new (std::nothrow) ATextRun();
    if (!piece)
        return false;
    uint32_t status = kTextFailure;
    // Missing glyphs do not make this fail. Such a piece is added like the others, and
    // FontSubstitution recognises it by its metrics flags.
    if (piece->CopyPartOfRun(run, start, count) != kTextSuccess || !Measure(*piece, styleKey, status))
    {
        delete piece;
        return false;
    }
    out.Add(piece);
    return true;
}

bool MultiLanguageHandler::CutPiece(ATextRun* piece, uint32_t at, uint32_t styleKey, TextRunList& out)
{
    const uint32_t length = piece->StringLength();
    // A cut at either end would leave an empty run, so nothing is done and this counts as success.
    if (at == 0 || at >= length)
        return true;
    ATextRun* tail = new (std::nothrow) ATextRun();
    uint32_t status = kTextFailure;
    // The tail is copied while the piece still has its full length. Cutting 8 characters at 3
    // gives a tail of 5 from position 3, and the piece is then shortened to 3. If the copy or its
    // measuring fails, the piece is unchanged.
    if (!tail || tail->CopyPartOfRun(*piece, at, length - at) != kTextSuccess || !Measure(*tail, styleKey, status))
    {
        delete tail;
        return false;
    }
    // The tail joins the list that FontSubstitution is walking, so it gets a visit of its own and
    // may end up with a different face.
    out.Insert(piece, tail);
    piece->StringLength(at); // marks the piece's metrics stale
    return true;
}

Vyx_Text_Status MultiLanguageHandler::Substitute(const Options& options, const TextStyle& style, uint32_t styleKey,
                                                 bool complex, ATextRun* piece, TextRunList& out)
{
    const uint32_t tab = piece->TabCount();
    TextStyle own;
    // The piece may carry style changes of its own, so whether it uses a shape font is read from
    // its own style. The run's style stands in when that key is not cached.
    if (!TextStyleCache::Instance()->Find(piece->GetTextStyleKey(styleKey), own))
        own = style;
    const bool isSHX = own.IsSHX;
    IMultiLanguageHandlerImpl* impl = AcquireImplementation();

    // Gives the piece the face and measures it again.
    auto apply = [&](const TextString& face, bool dropSHX, uint32_t& status) {
        // The shape font switch is turned off before the face is set, because a TrueType name
        // would otherwise be looked up as a shape font. False means that a change could not be
        // added, while a failed measuring is reported through `status`.
        if (dropSHX && !AddChange<IsSHXChangeDescriptor>(*piece, false))
            return false;
        if (!AddChange<TypefaceChangeDescriptor>(*piece, face))
            return false;
        // A failed measure becomes the visit's status.
        if (!Measure(*piece, styleKey, status))
            status = kTextFailure;
        return true;
    };

    bool applied = false;
    uint32_t status = kTextSuccess;
    if (options.UseDrawingRules)
    {
        Candidate candidate;
        bool dropSHX = false;
        // The drawing rules choose a face by the first character after the tabs. The test further
        // down finds how far that face reaches.
        const wchar first = piece->TextStringStart()[tab];
        bool found = false;
        TextString face;
        if (isSHX)
        {
            WrelFontSubstitution(first, kSHXFont, complex, found, face);
            if (found && face == style.Typeface)
                found = false;
            // The rules may return just the part after the comma. With a current face of "txt,
            // big" the comparison text becomes ",big", so a proposed ",big" is the font already in
            // use and is turned down.
            if (found && face.Length() > 0 && face[0] == u',' && HasComma(style.Typeface))
            {
                TextString big(u",");
                const TextString part = TrimmedBigPart(style.Typeface);
                big.Append(part.TextData(), part.Length());
                if (big == face)
                    found = false;
            }
            if (found)
                found = SetCandidate(candidate, face, kSHXFont, complex);
        }
        // TrueType faces are tried at once for a piece that has no shape font. A shape font piece
        // gets here only if no shape font was found and the setting allows the change of kind.
        if (!isSHX || (!found && options.SubstituteShapeFonts))
        {
            WrelFontSubstitution(first, kTrueTypeFont, complex, found, face);
            if (found && face == style.Typeface)
                found = false;
            if (found)
            {
                found = SetCandidate(candidate, face, kTrueTypeFont, complex);
                dropSHX = isSHX;
            }
        }
        if (found)
        {
            const uint32_t count = piece->StringLength() - tab;
            uint32_t missing = 0;
            // The face may cover only the beginning of the piece. `missing` counts from behind the
            // tabs, so with 1 tab and a first missing character at 3 the cut is at 4. The rest
            // becomes a separate piece.
            if (!TestCandidate(candidate, piece->TextStringStart() + tab, count, &missing) && missing > 0 &&
                !CutPiece(piece, tab + missing, styleKey, out))
                return kTextFailure;
            if (!apply(face, dropSHX, status))
                return kTextOutOfMemory;
            applied = true;
        }
    }
    // The search by language runs only when the drawing rules gave nothing, and it replaces a
    // shape font only if the setting allows that.
    if (!applied && impl && (options.UseCache || options.UsePlatformDefault) && (!isSHX || options.SubstituteShapeFonts))
    {
        uint32_t count = piece->StringLength() - tab;
        Language language = 0;
        uint32_t covered = 0;
        if (IsUnsupported(impl->QueryScriptLanguage(piece->TextStringStart() + tab, count, language, covered, 0)))
            return kTextSuccess;
        // The language holds for the first script item alone. Text beyond it is cut off and gets
        // its own language when its piece is visited.
        if (covered > 0 && covered < count)
        {
            if (!CutPiece(piece, tab + covered, styleKey, out))
                return kTextFailure;
            count = covered;
        }
        FontMapCacheIterator* iterator = GetFontIterator();
        if (!iterator)
            return kTextOutOfMemory;
        bool found = false;
        TextString face;
        // The iterator serves this one search and is deleted right after it, whether or not a face
        // was found.
        VyxFontSubstitution(options, piece->TextStringStart() + tab, count, piece->ComplexScriptInformation() != nullptr,
                            style.Typeface, language, *iterator, found, face);
        iterator->Delete();
        if (found)
        {
            if (!apply(face, isSHX, status))
                return kTextOutOfMemory;
            applied = true;
        }
    }
    // Pieces left alone keep the status the visit had; 0xFFFFFFFF says so.
    return applied ? status : 0xFFFFFFFFu;
}

Vyx_Text_Status MultiLanguageHandler::FontSubstitution(uint32_t styleKey, const ATextRun* run, TextRunList& out)
{
    const FontSubstitutionSetting setting = TextGlobalSetting::GetFontSubstitutionSetting();
    // A switched-off setting is reported as an error and not quietly ignored, so callers test the
    // setting before they call.
    if (!run || run->StringLength() <= run->TabCount() || !setting.TestSetting(kFlagEnabled))
    {
        Objects::ObjModel::Error(u"Error in MultiLanguageHandler::FontSubstitution");
        return kTextFailure;
    }
    AcquireImplementation();
    // The switches of this call: other threads may change the settings or
    // substitute at the same time.
    Options options;
    options.UseCache = setting.TestSetting(kFlagCache);
    options.UsePlatformDefault = setting.TestSetting(kFlagPlatformDefault);
    options.UseDrawingRules = setting.TestSetting(kFlagDrawingRules);
    options.SubstituteShapeFonts = setting.TestSetting(kFlagShapeFonts);
    TextStyle style;
    if (!TextStyleCache::Instance()->Find(run->GetTextStyleKey(styleKey), style))
        return kTextFailure;

    // Split where the run's glyphs change between present and missing. With
    // a cluster map a cluster stays whole: its characters go with the glyph
    // the cluster starts at.
    TextRunList pieces;
    ATextRunMetrics* metrics = run->TextRunMetrics();
    const uint32_t length = run->StringLength();
    const uint32_t tab = run->TabCount();
    OwnedArray<uint8_t> present;
    // Every character starts as present. If the indices were never acquired, nothing differs and
    // the run becomes a single piece.
    if (!present.assign(length, 1))
        return kTextOutOfMemory;
    const ComplexScriptClusters* clusters = metrics ? metrics->ComplexScript() : nullptr;
    if (metrics && metrics->TestFlags(ATextRunMetrics::IndicesAcquired))
        for (uint32_t i = 0; i < length; ++i)
        {
            if (clusters && !clusters->ClusterMap.empty())
                present[i] = i < tab || (i - tab < clusters->ClusterMap.size() &&
                                         metrics->HasGlyph(clusters->ClusterMap[i - tab]));
            else
                present[i] = metrics->HasGlyph(int(i));
        }
    uint32_t start = 0;
    // A piece ends where presence changes. Flags 1 1 0 0 1 give pieces at 0 with 2 characters, at
    // 2 with 2 and at 4 with 1, the last one added after the loop.
    for (uint32_t i = 1; i < length; ++i)
    {
        const bool inCluster = clusters && i > tab && clusters->SameCluster(i - 1 - tab);
        if (present[i] != present[i - 1] && !inCluster)
        {
            if (!AppendPiece(*run, start, i - start, styleKey, pieces))
            {
                pieces.ReleaseAll();
                return kTextFailure;
            }
            start = i;
        }
    }
    if (!AppendPiece(*run, start, length - start, styleKey, pieces))
    {
        pieces.ReleaseAll();
        return kTextFailure;
    }

    uint32_t status = kTextSuccess;
    const bool complex = run->ComplexScriptInformation() != nullptr;
    // Substitute may cut a piece and put the tail into this same list, so the next run is read
    // only after the visit, and the loop reaches the tail too.
    for (ATextRun* piece = pieces.Begin(); piece; piece = piece->NextTextRun())
    {
        ATextRunMetrics* m = piece->TextRunMetrics();
        if (m && m->TestFlags(ATextRunMetrics::IndicesAcquired) && m->TestFlags(ATextRunMetrics::AllGlyphsPresent))
            continue;
        if (piece->StringLength() <= piece->TabCount())
            continue;
        const uint32_t result = Substitute(options, style, styleKey, complex, piece, pieces);
        if (result == 0xFFFFFFFFu)
            continue;
        status = result;
        // Glyphs still missing after a substitution are acceptable, and the walk goes on. Any
        // other status but success stops it.
        if (status != kTextSuccess && status != kTextGlyphsMissing)
            break;
    }
    if (status != kTextSuccess && status != kTextGlyphsMissing)
    {
        // The pieces are copies and `run` is const, so dropping them leaves the caller with the
        // original run and an untouched `out`.
        pieces.ReleaseAll();
        return status;
    }
    for (ATextRun* r = pieces.Begin(); r;)
    {
        ATextRun* next = r->NextTextRun();
        r->NextTextRun(nullptr);
        out.Add(r);
        r = next;
    }
    // Success is returned even if some glyphs are still missing. Callers learn that from the
    // metrics of the pieces in `out`.
    return kTextSuccess;
}

} // namespace Vyx::Text
