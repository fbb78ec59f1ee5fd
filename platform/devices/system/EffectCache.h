#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectFile.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// Effects of one device by interned name. Effects come from ".vyxfx" files found
// through the file handler (under "effects/VirtualDeviceGL4/" of the data folder),
// or from effect text. "Stock_Solid" is in every cache. Returned effects belong to
// the cache (take a reference to keep one beyond it).
class VYX_DEVICES_API EffectCache
{
public:
    explicit EffectCache(AVirtualDevice* device);
    ~EffectCache();
    EffectCache(const EffectCache&) = delete;
    EffectCache& operator=(const EffectCache&) = delete;

    // By name ("Stock_Solid") or by file path ("x.vyxfx"). A missing file or a bad
    // effect text is reported through Sys::Error once, and null is returned.
    ARenderEffect* Acquire(Vyx::Objects::UString* name, AVirtualDevice* device = nullptr);
    ARenderEffect* Acquire(const wchar* path, const char* technique, const ShaderMacro* macros,
                           int macroCount, AVirtualDevice* device = nullptr);
    // Compiles effect text (in the effect-file format); name may be null.
    ARenderEffect* Acquire(const char* text, size_t length, Vyx::Objects::UString* name,
                           const ShaderMacro* macros, int macroCount, AVirtualDevice* device = nullptr);
    // An effect drawing everything magenta, for callers that want something drawn.
    ARenderEffect* ErrorEffect();
    // Adds an effect under its name (replacing one of that name); false for null.
    bool Add(ARenderEffect* effect);
    // Drops the effect held under a name (items drawing with it keep their instances' hold).
    bool Remove(Vyx::Objects::UString* name);
    ARenderEffect* Find(Vyx::Objects::UString* name) const;
    // True when this cache reported a failure of that text.
    bool HasReported(const std::string& message) const;

private:
    ARenderEffect* Load(Vyx::Objects::UString* key, const std::u16string& path, const std::string& technique,
                        const std::vector<EffectMacroText>& macros);
    ARenderEffect* Build(Vyx::Objects::UString* key, const std::string& text, const std::string& where,
                         const std::string& technique, const std::vector<EffectMacroText>& macros);
    void Report(Vyx::Objects::UString* key, const std::string& message, const std::string& where);

    AVirtualDevice* mDevice;
    mutable std::recursive_mutex mLock;
    std::vector<std::pair<Vyx::Objects::UString*, ARenderEffect*>> mEffects;
    std::vector<Vyx::Objects::UString*> mFailed;
    std::vector<std::string> mReported;
    ARenderEffect* mError = nullptr;
};

// Front doors of the caches: a device's caches, or the system's for no device.
// Effects by name ("Stock_Solid"), by file (path without an effect extension gets ".vyxfx";
// a folder, when given, is searched first) and from text.
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, Vyx::Objects::UString* name);
VYX_DEVICES_API ARenderEffect* AcquireEffect(Vyx::Objects::UString* name);
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, const wchar* path,
                                             const ShaderMacro* macros, int macroCount, const char* technique,
                                             const wchar* folder);
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, const char* text, size_t length,
                                             Vyx::Objects::UString* name, const ShaderMacro* macros,
                                             int macroCount);

} // namespace Vyx::Devices
