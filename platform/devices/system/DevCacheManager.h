#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/textures/Texture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/Formats.h"
#include "platform/os/OS.h"

namespace Vyx::Objects
{
class UString;
class ARefCounted;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;
class AVertexFormat;
class AVertexBuffer;
class AIndexBuffer;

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
    ARenderEffect* Find(Vyx::Objects::UString* name) const;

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
    ARenderEffect* mError = nullptr;
};

// Shared buffers by interned name. The cache holds a reference on each.
class VYX_DEVICES_API BufferCache
{
public:
    BufferCache() = default;
    ~BufferCache();
    BufferCache(const BufferCache&) = delete;
    BufferCache& operator=(const BufferCache&) = delete;

    // The buffer under the name, or null.
    Vyx::Objects::ARefCounted* Acquire(Vyx::Objects::UString* name) const;
    Vyx::Objects::ARefCounted* GetResource(Vyx::Objects::UString* name) const { return Acquire(name); }
    // Adds a buffer under a name (replacing the buffer held under it).
    bool Add(Vyx::Objects::UString* name, Vyx::Objects::ARefCounted* buffer);
    // Removes the buffer wherever it is held; false when it is not.
    bool Remove(Vyx::Objects::ARefCounted* buffer);
    void Clear();
    int Count() const;

    // New buffers (count 0; not added): vertices of a format from data (count
    // vertices, stream after stream; may be null), 16-bit (elementFormat 0) or 32-bit
    // (1) indices, and a position-only buffer from a list of positions.
    static AVertexBuffer* CreateVertexBuffer(AVertexFormat* format, int count, const void* data,
                                             int usage = 0, int access = 3, int state = 2,
                                             AVirtualDevice* device = nullptr);
    static AIndexBuffer* CreateIndexBuffer(int count, int elementFormat, const void* data, int usage = 0,
                                           int access = 3, int state = 2, AVirtualDevice* device = nullptr);
    static AVertexBuffer* CreatePositionBuffer(int count, const float* xyz, AVirtualDevice* device = nullptr);

private:
    mutable std::mutex mLock;
    std::vector<std::pair<Vyx::Objects::UString*, Vyx::Objects::ARefCounted*>> mBuffers;
};

// Targets of one device: the same description gives back a released target.
class VYX_DEVICES_API TargetCache
{
public:
    explicit TargetCache(AVirtualDevice* device) : mDevice(device) {}
    ~TargetCache();
    TargetCache(const TargetCache&) = delete;
    TargetCache& operator=(const TargetCache&) = delete;

    // A target of the size and format (reused when one is free); null for a size
    // of 0 or below, reported as "(AcquireTarget: Invalid size)".
    ATarget* AcquireTarget(int width, int height, Vyx::Objects::EFormat format, int multisampleType = 1,
                           int quality = 0);
    // Gives a target back for reuse.
    void Release(ATarget* target);
    // Drops the targets nobody uses.
    void FreeUnused();
    int Count() const;

private:
    AVirtualDevice* mDevice;
    mutable std::mutex mLock;
    std::vector<ATarget*> mTargets;
};

// The caches of one device (or of the system, for objects without a device).
class VYX_DEVICES_API DevCacheManager
{
public:
    explicit DevCacheManager(AVirtualDevice* device);
    EffectCache& Effects() { return mEffects; }
    BufferCache& Buffers() { return mBuffers; }
    TargetCache& Targets() { return mTargetCache; }
    QueryCache& Queries() { return mQueries; }
    RenderStateCache& RenderStates() { return mRenderStates; }
    SamplerStateCache& SamplerStates() { return mSamplers; }
    TextureCache& Textures() { return mTextures; }
    // Canonical vertex formats (shared by every cache of the process).
    static AVertexFormat* Format(uint32_t formatBits);

private:
    EffectCache mEffects;
    BufferCache mBuffers;
    TargetCache mTargetCache;
    QueryCache mQueries;
    RenderStateCache mRenderStates;
    SamplerStateCache mSamplers;
    TextureCache mTextures;
};

// Front doors of the caches: a device's caches, or the system's for no device.
// Effects by name ("Stock_Solid"), by file (path without an extension gets ".vyxfx";
// a folder, when given, is searched first) and from text.
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, Vyx::Objects::UString* name);
VYX_DEVICES_API ARenderEffect* AcquireEffect(Vyx::Objects::UString* name);
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, const wchar* path,
                                             const ShaderMacro* macros, int macroCount, const char* technique,
                                             const wchar* folder);
VYX_DEVICES_API ARenderEffect* AcquireEffect(AVirtualDevice* device, const char* text, size_t length,
                                             Vyx::Objects::UString* name, const ShaderMacro* macros,
                                             int macroCount);
// A target of the device's target cache (null without a device).
VYX_DEVICES_API ATarget* AcquireTarget(AVirtualDevice* device, int width, int height,
                                       Vyx::Objects::EFormat format, int samples = 1, int quality = 0,
                                       int = 1, bool = false, int = 0, bool = false, bool = false,
                                       bool paging = false);

} // namespace Vyx::Devices
