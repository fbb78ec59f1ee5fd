#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/Export.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/settings/SettingRecords.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{

// The creation names of the font device types, by FontDeviceType.
enum : FontDeviceType
{
    kGDIFontDevice = 0,
    kFreeTypeFontDevice = 1,
    kSHFontDevice = 2,
};

// A style key and a device type. Hash and equality read the stored style:
// GDI keys compare the face, rotation, weight, slant, rounded height,
// charset, pitch and family; FreeType keys the face, weight and slant (one
// family of heights); shape-font keys the face, oblique angle and width.
struct VYX_GRAPHICS_API FontDeviceKey
{
    uint32_t StyleKey = 0;
    FontDeviceType Type = 0;
    uint32_t Hash() const;
    bool operator==(const FontDeviceKey& o) const;
    static int32_t RoundedHeight(float height);
};

struct FontDeviceKeyHash
{
    size_t operator()(const FontDeviceKey& key) const { return key.Hash(); }
};

// Turns style keys into font devices: one device per GDI or shape-font key,
// one family of devices (one per height) per FreeType key. It owns every
// device. A style no device can serve answers null, and CheckTextStyleValid
// then tries the face the device reported and the settings' font alternate.
// Unlike a bare cache it is safe for threads: one lock guards its maps and
// the compatibility device.
class VYX_GRAPHICS_API FontDeviceCache
{
public:
    static FontDeviceCache* Instance();
    // Destroys the cache and its devices (no other thread may use it then).
    static void Release();

    // The device of a style (owned by the cache), or null.
    IFontDevice* Acquire(uint32_t styleKey);
    IFontDevice* Acquire(const TextStyle& style);
    // True when the style can be served; otherwise validKey is left at the
    // key of the style the failing device reported, or of the alternate.
    // A face that is not installed and served by another is reported once
    // (a warning); a style no face serves at all is an error every time it
    // is asked for, so that each text that cannot be laid out says why.
    bool CheckTextStyleValid(uint32_t styleKey, uint32_t& validKey);
    int GetCompatibleAntialiasOption(int option);

    // How many devices it holds (for tests and statistics).
    int DeviceCount();

    ~FontDeviceCache();

private:
    struct Deleter
    {
        void operator()(IFontDevice* d) const
        {
            if (d)
                d->Delete();
        }
    };
    using Owned = std::unique_ptr<IFontDevice, Deleter>;
    using Family = std::vector<std::pair<FontDeviceKey, Owned>>;

    FontDeviceCache() = default;
    FontDeviceCache(const FontDeviceCache&) = delete;
    FontDeviceCache& operator=(const FontDeviceCache&) = delete;
    IFontDevice* AcquireFontDevice(uint32_t styleKey, uint32_t* validKey);
    // The face the failing device named (validKey), through the settings'
    // font alternate; validKey becomes its key.
    bool ServeAlternate(const TextStyle& requested, uint32_t& validKey);

    std::recursive_mutex mLock;
    std::unordered_map<FontDeviceKey, Owned, FontDeviceKeyHash> mDevices;
    std::unordered_map<FontDeviceKey, Family, FontDeviceKeyHash> mFamilies;
    Owned mCompatibility;
    bool mCompatibilityTried = false;
    // The faces already reported, as asked for.
    std::unordered_set<std::u16string> mReplaced;
};

} // namespace Vyx::Text
