/*
 * Hands out evaluated line styles from two maps guarded by one mutex: symbol resources by name,
 * and styles by a key that adds scale, wrap mode and space. A request looks for the style first,
 * then for a resource to clone, and loads the symbol only when both are absent. Each cached style
 * gets its own clone, because evaluation and the wrap mode write into the symbol. Cached styles
 * are returned as borrowed pointers, whereas a style made from XML text belongs to the caller.
 * FreeCrawl ages both maps by frame stamp.
 */
#include "symbolization/resources/LineStyleCache.h"

#include <cstdio>

#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AMemoryScheduler.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/symbols/SymbolDefinition.h"
#include "symbolization/engine/StylizationEngine.h"

namespace Vyx::Graphics
{
namespace
{
// Null gives an empty string. Code points above 0xFFFF become a surrogate pair, so 0x1F600 turns
// into 0xD83D 0xDE00; values beyond 0x10FFFF become the replacement character 0xFFFD.
std::u16string Utf16(const wchar_t* text)
{
    std::u16string out;
    for (; text && *text; ++text)
    {
        const uint32_t c = static_cast<uint32_t>(*text);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c <= 0xFFFF ? c : 0xFFFD));
    }
    return out;
}

// Encodes in one to four bytes by size, for example 0xE9 as 0xC3 0xA9. Surrogates and values
// beyond 0x10FFFF have no UTF-8 form and become 0xFFFD.
std::string Utf8(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
    {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// The shortest decimal text that reads back as the same double.
std::string Decimal(double v)
{
    char text[40];
    // Seventeen significant digits are enough to restore any finite double, so the loop needs no
    // more. 0.5 stops at one digit, and 10 also does, as "1e+01". A NaN equals nothing, so it runs
    // through all passes and stays as printed.
    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    return text;
}

StylizationEngine* Engine()
{
    return StylizationEngine::FromSystem();
}
} // namespace

LineStyleCache::LineStyleCache() = default;

LineStyleCache::~LineStyleCache()
{
    // No crawl reaches the cache once this returns.
    Objects::ObjModel::mMemoryScheduler->Remove(this, this);
    // Gives back the one reference held for each entry; a style that others still reference
    // outlives the cache.
    for (auto& entry : mStyles)
        entry.second->ReleaseRef();
}

void LineStyleCache::SymbolFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(mLock);
    // An empty folder would make the joined path start with "/", at the file system root. Changing
    // the folder leaves entries already cached as they are, because the keys do not contain it.
    mFolder = folder.empty() ? std::string(".") : folder;
}

std::string LineStyleCache::ResolveSymbolName(const wchar_t* name) const
{
    const std::string text = Utf8(name);
    // Reports the reason and returns the empty string that callers test for.
    auto refuse = [&](const char* why)
    {
        Devices::Sys::Error(("The symbol name \"" + text + "\" is refused: " + why).c_str());
        return std::string();
    };
    if (text.empty())
        return refuse("it is empty.");
    // The colon test catches drive prefixes such as "c:x", which have no leading slash.
    if (text[0] == '/' || text[0] == '\\' || (text.size() > 1 && text[1] == ':'))
        return refuse("symbol names are relative to the symbol folder.");
    size_t start = 0;
    while (start <= text.size())
    {
        // Both slash kinds separate parts, and only a whole part equal to ".." is refused:
        // "a/../b" fails, while "a..b" passes.
        const size_t end = text.find_first_of("/\\", start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return refuse("it leaves the symbol folder.");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The mutex is not recursive, so a caller must not hold mLock here; Acquire calls this after
    // its locked block has ended.
    std::lock_guard<std::mutex> guard(mLock);
    return mFolder + "/" + text;
}

Objects::UString* LineStyleCache::ComputeLineStyleKey(const wchar_t* name, double scaleX, double scaleY,
                                                      ESymbolWrapMode wrap, bool screenSpace)
{
    std::u16string key = Utf16(name);
    // Name "dash" with scales 1 and 0.5, wrap mode 2 and screen space gives
    // "dashScaleX1ScaleY0.5WrapMode21". The key is interned because the maps compare string
    // pointers, not text.
    const std::string rest = "ScaleX" + Decimal(scaleX) + "ScaleY" + Decimal(scaleY) + "WrapMode" +
                             std::to_string(static_cast<int>(wrap)) + (screenSpace ? "1" : "0");
    key.append(rest.begin(), rest.end());
    return Objects::Intern(key);
}

void LineStyleCache::SetWrapMode(SymbolResource* resource, ESymbolWrapMode wrap)
{
    if (!resource || wrap == eSymbolWrapUnchanged)
        return;
    // Indexed by the enum value: modes 1 to 6 map to 0, 2, 1, 3, 4 and 5. Entry 0 only fills the
    // place of the unchanged mode, which has returned above. A value outside the enum is reported
    // and then applied as 0.
    static const int kValues[] = {0, 0, 2, 1, 3, 4, 5};
    int value = 0;
    if (wrap >= 1 && wrap <= 6)
        value = kValues[wrap];
    else
        Devices::Sys::Error("Wrap mode not supported!");
    for (Symbols::SE_Symbolization* s : resource->Symbols())
        for (Symbols::SE_Style* style : s->styles)
        {
            if (style->RenderStyleType() == Symbols::SE_RenderStyle_Line)
                style->GetRenderStyle()->wrapMode = value;
            else
                Devices::Sys::Error("Symbol types not supported!");
        }
}

LineStyle* LineStyleCache::MakeStyle(SymbolResource* resource, Objects::UString* key, double scaleX, double scaleY,
                                     ESymbolWrapMode wrap, bool screenSpace)
{
    auto* style = new LineStyle(resource, scaleX, scaleY, screenSpace);
    // This reference passes to whoever stores the style: the map entry for a cached one, the
    // caller for one made from XML text.
    style->AddRef();
    style->Name(key);
    StylizationEngine* engine = Engine();
    style->Evaluate(engine ? engine->Renderer() : nullptr);
    // The wrap mode is written after evaluation, straight into the render styles. Callers that
    // publish the style in mStyles hold mLock through all of this, so no other thread gets it half
    // prepared.
    SetWrapMode(style->SymbolRes(), wrap);
    return style;
}

LineStyle* LineStyleCache::Acquire(const wchar_t* symbolName, double scaleX, double scaleY, ESymbolWrapMode wrap,
                                   bool regenerate, bool screenSpace)
{
    if (!symbolName)
        return nullptr;
    Objects::UString* key = ComputeLineStyleKey(symbolName, scaleX, scaleY, wrap, screenSpace);
    Objects::UString* name = Objects::Intern(Utf16(symbolName));
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto found = mStyles.find(key);
        if (found != mStyles.end())
        {
            // No reference is added for the caller. Whoever keeps the style needs one of their
            // own, as FreeCrawl may release a style that only the cache holds.
            if (!regenerate)
                return found->second;
            // Only the cache's reference goes, so present holders keep the old style.
            found->second->ReleaseRef();
            mStyles.erase(found);
        }
        // Without its resource the symbol is loaded afresh below. Styles of the same name at other
        // scales remain, since they own their clones.
        if (regenerate)
            mResources.erase(name);
        auto resource = mResources.find(name);
        if (resource != mResources.end())
        {
            LineStyle* style = MakeStyle(resource->second->Clone(), key, scaleX, scaleY, wrap, screenSpace);
            mStyles[key] = style;
            return style;
        }
    }
    // Loaded outside the lock: a file read may take a while.
    const std::string path = ResolveSymbolName(symbolName);
    StylizationEngine* engine = Engine();
    if (path.empty() || !engine)
        return nullptr;
    SymbolResource* loaded = engine->LoadXML(path.c_str());
    // A failed load leaves nothing in the maps, so the next request tries again. When
    // regenerating, the old style and resource are already gone by now.
    if (!loaded)
        return nullptr;
    loaded->Name(name);
    std::lock_guard<std::mutex> guard(mLock);
    // The maps may have changed while the lock was free. If another thread loaded the same symbol,
    // its resource is replaced here, which does not disturb styles made from it because they hold
    // clones.
    auto& slot = mResources[name];
    slot.reset(loaded);
    auto found = mStyles.find(key);
    if (found != mStyles.end())
        return found->second; // another thread made it meanwhile
    LineStyle* style = MakeStyle(slot->Clone(), key, scaleX, scaleY, wrap, screenSpace);
    mStyles[key] = style;
    return style;
}

LineStyle* LineStyleCache::Acquire(JexaModel::SymbolDefinition* definition, double scaleX, double scaleY,
                                   ESymbolWrapMode wrap, bool screenSpace)
{
    if (!definition)
        return nullptr;
    // Copied into a string of its own because the definition may be deleted before the name is
    // last used.
    std::wstring symbolName = definition->GetName();
    Objects::UString* key = ComputeLineStyleKey(symbolName.c_str(), scaleX, scaleY, wrap, screenSpace);
    Objects::UString* name = Objects::Intern(Utf16(symbolName.c_str()));
    // The lock is held from the lookup to the insertion, so two threads cannot both build the same
    // style. LoadSymbol therefore must not call back into this cache.
    std::lock_guard<std::mutex> guard(mLock);
    auto found = mStyles.find(key);
    if (found != mStyles.end())
    {
        // The name alone decides: if a style or resource is already cached under it, the
        // definition is dropped and its content is not used.
        delete definition;
        return found->second;
    }
    auto resource = mResources.find(name);
    if (resource == mResources.end())
    {
        StylizationEngine* engine = Engine();
        // LoadSymbol takes the definition over; without an engine it is deleted here, so it is
        // consumed either way.
        SymbolResource* loaded = engine ? engine->LoadSymbol(definition) : (delete definition, nullptr);
        if (!loaded)
            return nullptr;
        loaded->Name(name);
        resource = mResources.emplace(name, std::unique_ptr<SymbolResource>(loaded)).first;
    }
    else
        delete definition;
    LineStyle* style = MakeStyle(resource->second->Clone(), key, scaleX, scaleY, wrap, screenSpace);
    mStyles[key] = style;
    return style;
}

template <class C>
LineStyle* LineStyleCache::Acquire(const C* xml, unsigned length, double scaleX, double scaleY, ESymbolWrapMode wrap,
                                   bool screenSpace)
{
    StylizationEngine* engine = Engine();
    if (!xml || length == 0 || !engine)
        return nullptr;
    SymbolResource* resource = engine->LoadXMLStream(xml, length);
    if (!resource)
        return nullptr;
    // No clone is needed, as nothing else refers to this resource. The null key marks a style that
    // is in neither map, so FreeCrawl never meets it.
    return MakeStyle(resource, nullptr, scaleX, scaleY, wrap, screenSpace);
}

// The template body is in this source file, so other files can link only the character types
// instantiated here.
template VYX_GRAPHICS_API LineStyle* LineStyleCache::Acquire<char>(const char*, unsigned, double, double,
                                                                   ESymbolWrapMode, bool);
template VYX_GRAPHICS_API LineStyle* LineStyleCache::Acquire<wchar_t>(const wchar_t*, unsigned, double, double,
                                                                      ESymbolWrapMode, bool);

int LineStyleCache::FreeCrawl(int stamp, int maxAge)
{
    std::lock_guard<std::mutex> guard(mLock);
    int dropped = 0;
    for (auto it = mStyles.begin(); it != mStyles.end();)
    {
        if (it->second->DisposeOld(stamp, maxAge))
        {
            it->second->ReleaseRef();
            it = mStyles.erase(it);
            ++dropped;
        }
        else
            ++it;
    }
    for (auto it = mResources.begin(); it != mResources.end();)
    {
        // Age alone decides for resources: the map is their sole owner and styles work on clones,
        // so dropping one cannot affect a living style.
        if (stamp - it->second->Stamp() > maxAge)
        {
            it = mResources.erase(it);
            ++dropped;
        }
        else
            ++it;
    }
    return dropped;
}

void LineStyleCache::FreeCrawl(float percent)
{
    // Written as a negated comparison so that a NaN is turned away as well.
    if (!(percent > 0.0f))
        return;
    // An age scale of 0.5 shortens the limit to 600 * 0.5 = 300 frames. The lock is left to the
    // other overload, which takes it itself.
    const float scale = Objects::ObjModel::mMemoryScheduler->AgeScale();
    FreeCrawl(Devices::Sys::FrameStamp(), static_cast<int>(static_cast<float>(kAgeLimit) * scale));
}

int LineStyleCache::StyleCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mStyles.size());
}

int LineStyleCache::ResourceCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mResources.size());
}
} // namespace Vyx::Graphics
