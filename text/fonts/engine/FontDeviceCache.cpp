/*
 * Keeps a process-wide store of font devices and hands out pointers that it continues to own.
 * AcquireFontDevice looks for a device that fits the style, or else creates or clones one, sets
 * its style and stores it only if it can serve the font. FreeType devices are grouped in families
 * by face, weight and italic, so that a new height can be cloned from a member.
 * CheckTextStyleValid adds the fallback: it asks the font alternate for a replacement and reports
 * the outcome. Keys hold only a style key and read the style from TextStyleCache, which must
 * therefore exist whenever keys are hashed or compared.
 */
#include "text/fonts/engine/FontDeviceCache.h"

#include <atomic>
#include <cmath>
#include <new>

#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/engine/CacheKeys.h"
#include "text/fonts/devices/FontDeviceFactory.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
std::atomic<FontDeviceCache*> gInstance{nullptr};
std::mutex gInstanceLock;

const TextStyle& StyleOf(uint32_t key) { return TextStyleCache::Instance()->Value(key); }

Objects::UString* CreationName(FontDeviceType type)
{
    // The order must follow the numeric values of the device types, since the type is the index; a
    // type outside 0 to 2 gives null.
    static Objects::UString* const names[] = {Objects::Intern(u"GDIFontDevice"),
                                              Objects::Intern(u"FreeTypeFontDevice"),
                                              Objects::Intern(u"SHFontDevice")};
    return type >= 0 && type <= 2 ? names[type] : nullptr;
}
} // namespace

// Uses only values that operator== also compares, so equal keys hash alike. Just the first three
// characters of the typeface count: "Arial" and "Arimo" hash the same for equal styles, and
// operator== tells them apart.
uint32_t FontDeviceKey::Hash() const
{
    const TextStyle& s = StyleOf(StyleKey);
    uint32_t h = 0;
    const int n = s.Typeface.Length() < 3 ? s.Typeface.Length() : 3;
    for (int i = 0; i < n; ++i)
        h = h * 31u + uint32_t(s.Typeface[i]);
    // The multiplication by 8 below leaves the low three bits free for these flags; bold italic
    // gives 6.
    const uint32_t bits = (int32_t(s.Weight) > 500 ? 2u : 0u) | (s.Italic ? 4u : 0u);
    switch (Type)
    {
    case kGDIFontDevice:
        return ((uint32_t(RoundedHeight(s.Height)) + h * 31u) * 8u) | bits;
    case kFreeTypeFontDevice:
        return (h * 8u) | bits;
    case kSHFontDevice:
        return h * 8u + 1u;
    default:
        return 0;
    }
}

int32_t FontDeviceKey::RoundedHeight(float height) { return RoundedSize(height); }

// What counts as equal depends on the device type. FreeType keys ignore the height, because one
// family holds all heights and AcquireFontDevice compares it separately; GDI keys compare the
// rounded height. Keys of an unknown type equal nothing, not even themselves.
bool FontDeviceKey::operator==(const FontDeviceKey& o) const
{
    if (Type != o.Type)
        return false;
    const TextStyle& a = StyleOf(StyleKey);
    const TextStyle& b = StyleOf(o.StyleKey);
    switch (Type)
    {
    case kGDIFontDevice:
        return a.Typeface == b.Typeface && a.Orientation == b.Orientation && a.Escapement == b.Escapement &&
               a.Weight == b.Weight && a.Italic == b.Italic && RoundedHeight(a.Height) == RoundedHeight(b.Height) &&
               a.Charset == b.Charset && a.Pitch == b.Pitch && a.Family == b.Family;
    case kFreeTypeFontDevice:
        return a.Typeface == b.Typeface && a.Weight == b.Weight && a.Italic == b.Italic;
    case kSHFontDevice:
        return a.Typeface == b.Typeface && a.ObliqueAngle == b.ObliqueAngle && a.Width == b.Width;
    default:
        return false;
    }
}

FontDeviceCache* FontDeviceCache::Instance()
{
    // The usual path takes no lock: the acquire pairs with the release store below, so a pointer
    // seen here leads to a fully built cache. The second check under the lock keeps two threads
    // from creating two.
    FontDeviceCache* cache = gInstance.load(std::memory_order_acquire);
    if (cache)
        return cache;
    std::lock_guard<std::mutex> guard(gInstanceLock);
    cache = gInstance.load(std::memory_order_relaxed);
    if (!cache)
    {
        cache = new (std::nothrow) FontDeviceCache();
        gInstance.store(cache, std::memory_order_release);
    }
    return cache;
}

// Ends every device the cache owns, so pointers handed out before, such as those in the font
// caches' tables, must not be used afterwards. A later Instance call starts a new, empty cache.
void FontDeviceCache::Release()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    delete gInstance.exchange(nullptr);
}

FontDeviceCache::~FontDeviceCache()
{
    mCompatibility.reset();
    mFamilies.clear();
    mDevices.clear();
}

IFontDevice* FontDeviceCache::Acquire(uint32_t styleKey) { return AcquireFontDevice(styleKey, nullptr); }

IFontDevice* FontDeviceCache::Acquire(const TextStyle& style)
{
    const uint32_t key = TextStyleCache::Instance()->Key(style);
    return key == kInvalidStyleKey ? nullptr : AcquireFontDevice(key, nullptr);
}

// Counts the stored devices of all types; the one kept for antialias options is not included.
int FontDeviceCache::DeviceCount()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    size_t n = mDevices.size();
    for (const auto& family : mFamilies)
        n += family.second.size();
    return int(n);
}

IFontDevice* FontDeviceCache::AcquireFontDevice(uint32_t styleKey, uint32_t* validKey)
{
    // The requested key is the answer unless a device refuses the font below.
    if (validKey)
        *validKey = styleKey;
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles || !styles->IsValidKey(styleKey))
        return nullptr;
    const TextStyle& style = styles->Value(styleKey);
    const FontDeviceSetting& setting = TextGlobalSetting::GetFontDeviceSetting();
    const FontDeviceType type = style.IsSHX ? setting.SHXFontDevice() : setting.TrueTypeFontDevice();
    const FontDeviceKey key{styleKey, type};

    // Covers lookup and creation together, so that two threads asking for the same style do not
    // both create its device.
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Family* family = nullptr;
    if (type == kFreeTypeFontDevice)
    {
        auto found = mFamilies.find(key);
        if (found != mFamilies.end())
        {
            // The family key matches at any height, so the exact height picks the member: 12 and
            // 12.2 get separate devices.
            for (auto& member : found->second)
                if (member.first == key && StyleOf(member.first.StyleKey).Height == style.Height)
                    return member.second.get();
            family = &found->second;
        }
        else
            family = &mFamilies.emplace(key, Family()).first->second;
    }
    else if (type == kGDIFontDevice || type == kSHFontDevice)
    {
        auto found = mDevices.find(key);
        if (found != mDevices.end() && found->second)
            return found->second.get();
    }
    else
        return nullptr;

    Owned device;
    // A family that was just made, or left empty by an earlier failure, has no member to clone, so
    // its first device comes from the factory.
    if (family && !family->empty())
        device.reset(family->front().second->Clone());
    else
        device.reset(CreateFontDevice(CreationName(type)));
    if (!device)
        return nullptr;
    // The style must be set before the status is asked, since the status concerns the font of that
    // style.
    device->TextStyle(style);
    if (device->QueryFontStatus() == IFontDevice::kFailure)
    {
        // A refusing device may have put the face it would take instead into its own style; the
        // key of that style is offered to the caller. The device itself is dropped, so the next
        // request tries afresh.
        if (validKey)
            *validKey = styles->Key(device->TextStyle());
        return nullptr;
    }
    // Taken before the move empties device. The pointer stays good when the family grows, as only
    // the owning handles move.
    IFontDevice* result = device.get();
    if (family)
        family->emplace_back(key, std::move(device));
    else
        mDevices[key] = std::move(device);
    return result;
}

bool FontDeviceCache::CheckTextStyleValid(uint32_t styleKey, uint32_t& validKey)
{
    // A refusal leaves the device's own proposal in validKey, which ServeAlternate takes as its
    // starting point.
    if (AcquireFontDevice(styleKey, &validKey))
        return true;
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles || !styles->IsValidKey(styleKey))
        return false;
    const TextStyle requested = styles->Value(styleKey);
    const bool served = ServeAlternate(requested, validKey);
    const TextString none;
    const TextString& answered = served && styles->IsValidKey(validKey) ? styles->Value(validKey).Typeface : none;
    // A face the host asked for that is not installed and replaced is
    // reported once (a warning: the text is laid out). No face at all fails
    // the caller's text, and is reported each time, so that no later
    // failure of a long-running host goes unexplained.
    if (!served)
    {
        Objects::ObjModel::Error(u"Error in FontDeviceCache::CheckTextStyleValid: no font face can be opened "
                                 u"for the style (are any fonts installed?).",
                                 requested.Typeface.TextData());
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const std::u16string face(requested.Typeface.TextData(), size_t(requested.Typeface.Length()));
    // The insertion runs only when the face has changed, and its second value is true only the
    // first time, which limits the warning to one per requested face.
    if (!(answered == requested.Typeface) && mReplaced.insert(face).second)
        Objects::ObjModel::Warning(u"Warning in FontDeviceCache::CheckTextStyleValid: the font is not installed; "
                                   u"another face replaces it.",
                                   requested.Typeface.TextData(), answered.TextData());
    return served;
}

// Lets the host's alternate accept or replace the proposal in validKey: type and typeface go in
// with the proposed values and come back as the answer, with 2 for SHX and 1 for the rest. The
// answer is tried once, with no further alternate if it is refused. On failure validKey may
// already hold the key of the alternate style.
bool FontDeviceCache::ServeAlternate(const TextStyle& requested, uint32_t& validKey)
{
    AFontAlternate* alternate = TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction();
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!alternate || !styles->IsValidKey(validKey))
        return false;
    TextStyle answered = styles->Value(validKey);
    int type = answered.IsSHX ? 2 : 1;
    if (!alternate->GetAlternateFont(requested.IsSHX ? 2 : 1, requested.Typeface, type, answered.Typeface))
        return false;
    answered.IsSHX = type == 2;
    validKey = styles->Key(answered);
    return validKey != kInvalidStyleKey && AcquireFontDevice(validKey, nullptr) != nullptr;
}

int FontDeviceCache::GetCompatibleAntialiasOption(int option)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!mCompatibilityTried)
    {
        // Set before the attempt, so a failed creation is not repeated and the answer stays 0. The
        // device type is read on this first call only; a later change of the setting has no effect
        // here.
        mCompatibilityTried = true;
        mCompatibility.reset(CreateFontDevice(CreationName(TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice())));
    }
    return mCompatibility ? mCompatibility->GetCompatibleAntialiasOption(option) : 0;
}

} // namespace Vyx::Text
