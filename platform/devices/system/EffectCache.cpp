/*
 * Finds, builds and keeps render effects under interned names, so a second request for a name gets
 * the same object. The AcquireEffect functions pick a device's caches or the system's and call an
 * Acquire overload, which looks in mEffects first. On a miss, Load reads a file and hands its text
 * to Build, which parses, compiles and adds the effect; effect text goes to Build directly. File,
 * parse and compile failures go to Report, whose mFailed list keeps the file overloads from trying
 * again. Names are compared by pointer, so keys must be interned. One recursive lock is held
 * through a whole build.
 */
#include "platform/devices/system/EffectCache.h"

#include "platform/objects/model/AutoPtr.h"
#include <fstream>
#include <sstream>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/effects/MultiDrawCorvelMaterialEffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/effects/lines/PatternedLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/SolidPolylineEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
const char kErrorEffectText[] = R"(@effect ErrorEffect
@common
uniform mat4 WorldViewProjection;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
layout(location = 0) out vec4 FragColor;
void main() { FragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

std::string Narrow(const wchar* text)
{
    return text ? Vyx::OS::Utf16ToUtf8(text) : std::string();
}

// Folds A to Z in s only, so the suffix must be given in lower case. For "A.VYXFX" and ".vyxfx"
// the comparison starts at index 7 - 6 = 1 and matches. The length test comes first because the
// unsigned index would wrap for a shorter string.
bool EndsWithNoCase(const std::u16string& s, const char16_t* suffix)
{
    const std::u16string suf(suffix);
    if (s.size() < suf.size())
        return false;
    for (size_t i = 0; i < suf.size(); ++i)
    {
        char16_t a = s[s.size() - suf.size() + i], b = suf[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char16_t>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// A path that names its effect file outright (".fx", ".fxo", ".vyxfx", ".vyxfxo")
// is taken as it is; any other gets the device's ".vyxfx".
std::u16string EffectFileName(const std::u16string& path)
{
    // ".vyxfx" needs its own test, since it ends in "xfx" and not in ".fx". "water.fx" stays as it
    // is, while "water" becomes "water.vyxfx".
    if (EndsWithNoCase(path, u".vyxfx") || EndsWithNoCase(path, u".vyxfxo") || EndsWithNoCase(path, u".fx") ||
        EndsWithNoCase(path, u".fxo"))
        return path;
    return path + u".vyxfx";
}

// Which instance class the stock effects hand out.
ARenderEffect::InstanceFactory StockFactory(const std::u16string& name)
{
    // Whole names are compared, so a key built from a path, such as "Stock_Solid|", matches none
    // of these and gets null.
    if (name == u"Stock_Solid")
        return &SolidEffectInstance::Create;
    if (name == u"Stock_BasicMaterial")
        return &BasicMaterialEffectInstance::Create;
    if (name == u"Stock_UberAdvancedMaterial")
        return &UberAdvancedMaterialEffectInstance::Create;
    if (name == u"Stock_MultiDrawCorvelMaterial")
        return &MultiDrawCorvelMaterialEffectInstance::Create;
    if (name == u"Stock_DepthMap")
        return &DepthMapEffectInstance::Create;
    if (name == u"Stock_SymbolSet")
        return &SymbolSetEffectInstance::Create;
    if (name == u"Stock_SolidLineSegment")
        return &SolidLineSegmentEffectInstance::Create;
    if (name == u"Stock_PatternedLineSegment")
        return &PatternedLineSegmentEffectInstance::Create;
    if (name == u"Stock_SolidPolyline")
        return &SolidPolylineEffectInstance::Create;
    if (name == u"Stock_PatternedPolyline")
        return &PatternedPolylineEffectInstance::Create;
    return nullptr;
}

// A null array gives an empty list, entries without a name are skipped, and a null value becomes
// an empty string. The texts are copied into the result.
std::vector<EffectMacroText> ToMacroTexts(const ShaderMacro* macros, int count)
{
    std::vector<EffectMacroText> out;
    for (int i = 0; macros && i < count; ++i)
        if (macros[i].name)
            out.push_back(EffectMacroText{macros[i].name, macros[i].value ? macros[i].value : ""});
    return out;
}

} // namespace

EffectCache::EffectCache(AVirtualDevice* device) : mDevice(device) {}

EffectCache::~EffectCache()
{
    for (auto& e : mEffects)
        e.second->ReleaseRef();
    // The error effect is not in mEffects, so the loop above does not release it.
    if (mError)
        mError->ReleaseRef();
}

// Called with mLock held, as it changes mFailed and mReported without locking.
void EffectCache::Report(Vyx::Objects::UString* key, const std::string& message, const std::string& where)
{
    // Callers that switch the warning log off report failures their own way; the
    // effect is tried again next time.
    if (!Vyx::Objects::ObjModel::WarningLogEnabled())
        return;
    for (Vyx::Objects::UString* f : mFailed)
        if (f == key)
            return;
    try
    {
        // The key is stored before the system cache is asked, so a failure that is not reported
        // here still stops later attempts to load the same key.
        mFailed.push_back(key);
        // The system caches load the same files as a device's (a missing
        // "Stock_Solid" fails for both): a failure they reported already is
        // not reported again by a device's cache.
        if (mDevice)
            if (DevCacheManager* system = Sys::Caches(); system && &system->Effects() != this &&
                                                         system->Effects().HasReported(message))
                return;
        mReported.push_back(message);
    }
    catch (...)
    {
        // Out of memory: the failure is not remembered, so a later failure of the same effect is reported
        // again; nothing else is lost.
    }
    Sys::Error(message.c_str(), where.empty() ? nullptr : where.c_str());
}

// Locks for itself because the cache of another device may ask from its own Report. The match is
// on the exact message text, not on the key.
bool EffectCache::HasReported(const std::string& message) const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (const std::string& m : mReported)
        if (m == message)
            return true;
    return false;
}

ARenderEffect* EffectCache::Find(Vyx::Objects::UString* name) const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (const auto& e : mEffects)
        if (e.first == name)
            return e.second;
    return nullptr;
}

bool EffectCache::Remove(Vyx::Objects::UString* name)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (size_t i = 0; i < mEffects.size(); ++i)
        if (mEffects[i].first == name)
        {
            mEffects[i].second->ReleaseRef();
            mEffects.erase(mEffects.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

bool EffectCache::Add(ARenderEffect* effect)
{
    if (!effect)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // The new reference is taken before the old one is released. When the effect is already the
    // one held under its name, releasing first could destroy it.
    effect->AddRef();
    for (auto& e : mEffects)
        if (e.first == effect->Name())
        {
            e.second->ReleaseRef();
            e.second = effect;
            return true;
        }
    try
    {
        mEffects.emplace_back(effect->Name(), effect);
    }
    catch (...)
    {
        // Out of memory: the effect is not added, its reference goes back and the caller hears false.
        effect->ReleaseRef();
        return false;
    }
    return true;
}

// Expects mLock to be held. The steps run from cheap to costly, and an effect enters the cache
// only after PrepareEffect has succeeded, so Find does not hand out one that failed here. Without
// a device the effect is parsed but not compiled.
ARenderEffect* EffectCache::Build(Vyx::Objects::UString* key, const std::string& text,
                                  const std::string& where, const std::string& technique,
                                  const std::vector<EffectMacroText>& macros)
{
    const std::string name = key ? Narrow(key->Text()) : std::string("(unnamed)");
    EffectFile file;
    std::string error;
    if (!file.Parse(text, error))
    {
        Report(key, "Effect '" + name + "' has a syntax error: " + error, where);
        return nullptr;
    }
    if (!file.Technique(technique))
    {
        Report(key, "Effect '" + name + "' has no technique '" + technique + "'", where);
        return nullptr;
    }
    Vyx::Objects::ReturnPtr<ARenderEffect> effect =
        Vyx::Objects::MakeShared<ARenderEffect>(key, file, technique, macros);
    if (effect.IsNull())
        return nullptr;
    if (key)
        effect->SetInstanceFactory(StockFactory(key->Text()));
    if (mDevice && !mDevice->PrepareEffect(*effect.Get(), error))
    {
        Report(key, "Effect '" + name + "' could not be compiled: " + error, where);
        return nullptr;
    }
    // The cache holds a named effect from here; an effect the cache could not
    // take (out of memory) goes with this function's reference.
    if (key)
        return Add(effect.Get()) ? effect.Get() : nullptr;
    // Unnamed text: the caller holds the effect, which comes without a count.
    ARenderEffect* made = effect.Detach();
    made->RefCount(0);
    return made;
}

ARenderEffect* EffectCache::Load(Vyx::Objects::UString* key, const std::u16string& path,
                                 const std::string& technique, const std::vector<EffectMacroText>& macros)
{
    // A file that is not found has no resolved path, so its report names the requested one; later
    // reports name the resolved file.
    const std::string where = Vyx::OS::Utf16ToUtf8(path);
    IFileHandler* files = Sys::FileHandler();
    Vyx::Objects::KString* found = files ? files->Find(Vyx::Objects::KString(path.c_str()), 5) : nullptr;
    if (!found)
    {
        Report(key, "Effect file not found: '" + where + "'", where);
        return nullptr;
    }
    // Narrow makes a separate string, so the KString, which the caller of Find owns, can be
    // deleted at once.
    const std::string resolved = Narrow(found->TextData());
    delete found;
    std::ifstream in(resolved, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open sets the fail bit without the end-of-file bit and is caught here. An empty
    // file passes and reaches Build as empty text.
    if (!in.good() && !in.eof())
    {
        Report(key, "Effect file cannot be read: '" + resolved + "'", resolved);
        return nullptr;
    }
    return Build(key, text.str(), resolved, technique, macros);
}

// The device argument is ignored: effects are compiled for the cache's mDevice.
ARenderEffect* EffectCache::Acquire(Vyx::Objects::UString* name, AVirtualDevice*)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // mEffects is searched before mFailed, so an effect passed to Add under a name that failed
    // earlier is still returned. The recursive lock lets Find lock again.
    if (ARenderEffect* e = Find(name))
        return e;
    for (Vyx::Objects::UString* f : mFailed)
        if (f == name)
            return nullptr;
    return Load(name, EffectFileName(name->Text()), std::string(), {});
}

ARenderEffect* EffectCache::Acquire(const wchar* path, const char* technique, const ShaderMacro* macros,
                                    int macroCount, AVirtualDevice*)
{
    if (!path)
        return nullptr;
    // One cache entry per file, technique and macro set.
    std::u16string keyText = path;
    const std::string tech = technique ? technique : "";
    const std::vector<EffectMacroText> m = ToMacroTexts(macros, macroCount);
    keyText += u"|" + Vyx::OS::Utf8ToUtf16(tech);
    for (const EffectMacroText& t : m)
        keyText += u"|" + Vyx::OS::Utf8ToUtf16(t.name + "=" + t.value);
    Vyx::Objects::UString* key = Vyx::Objects::Intern(keyText);
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (ARenderEffect* e = Find(key))
        return e;
    for (Vyx::Objects::UString* f : mFailed)
        if (f == key)
            return nullptr;
    return Load(key, EffectFileName(path), tech, m);
}

ARenderEffect* EffectCache::Acquire(const char* text, size_t length, Vyx::Objects::UString* name,
                                    const ShaderMacro* macros, int macroCount, AVirtualDevice*)
{
    if (!text)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // A name already held wins, and the text and macros passed with it are not looked at. mFailed
    // is not consulted, so corrected text can be given under a name that failed before.
    if (name)
        if (ARenderEffect* e = Find(name))
            return e;
    return Build(name, std::string(text, length), std::string(), std::string(),
                 ToMacroTexts(macros, macroCount));
}

// Made on the first call and kept in mError with the reference it was created with. Callers get
// that same object without a reference of their own, and null when it could not be made.
ARenderEffect* EffectCache::ErrorEffect()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!mError)
    {
        EffectFile file;
        std::string error;
        if (file.Parse(kErrorEffectText, error))
        {
            mError =
                Vyx::Objects::MakeShared<ARenderEffect>(Vyx::Objects::Intern(u"ErrorEffect"), file).Detach();
            if (mError)
            {
                // A compile failure is reported, but mError stays set, so later calls return the
                // same effect without compiling or reporting again.
                if (mDevice && !mDevice->PrepareEffect(*mError, error))
                    Sys::Error(("The error effect could not be compiled: " + error).c_str());
            }
        }
    }
    return mError;
}

namespace
{
// Sys::Caches may give null, which is why each caller tests the result.
DevCacheManager* CachesOf(AVirtualDevice* device)
{
    return device ? &device->Caches() : Sys::Caches();
}
} // namespace

ARenderEffect* AcquireEffect(AVirtualDevice* device, Vyx::Objects::UString* name)
{
    DevCacheManager* caches = CachesOf(device);
    return caches ? caches->Effects().Acquire(name, device) : nullptr;
}

ARenderEffect* AcquireEffect(Vyx::Objects::UString* name)
{
    return AcquireEffect(nullptr, name);
}

ARenderEffect* AcquireEffect(AVirtualDevice* device, const wchar* path, const ShaderMacro* macros,
                             int macroCount, const char* technique, const wchar* folder)
{
    DevCacheManager* caches = CachesOf(device);
    if (!caches || !path)
        return nullptr;
    if (folder && *folder)
    {
        std::u16string joined = folder;
        if (joined.back() != u'/' && joined.back() != u'\\')
            joined += u'/';
        joined += path;
        // The folder is probed first because Acquire would report a missing file and remember it
        // as failed, though the plain path may still be found. Folder "fx" and path "a" are probed
        // as "fx/a.vyxfx".
        if (IFileHandler* files = Sys::FileHandler())
        {
            const std::u16string probe = EffectFileName(joined);
            if (Vyx::Objects::KString* found = files->Find(Vyx::Objects::KString(probe.c_str()), 5))
            {
                delete found;
                // The path goes on without the added extension, since Acquire appends it again.
                // The folder is part of the key, so one path found in two folders gives two
                // entries.
                return caches->Effects().Acquire(joined.c_str(), technique, macros, macroCount, device);
            }
        }
    }
    return caches->Effects().Acquire(path, technique, macros, macroCount, device);
}

ARenderEffect* AcquireEffect(AVirtualDevice* device, const char* text, size_t length,
                             Vyx::Objects::UString* name, const ShaderMacro* macros, int macroCount)
{
    DevCacheManager* caches = CachesOf(device);
    return caches ? caches->Effects().Acquire(text, length, name, macros, macroCount, device) : nullptr;
}

} // namespace Vyx::Devices
