#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/GpuHandle.h"
#include "platform/objects/Formats.h"
#include "platform/objects/ObjectModel.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;

enum ETextureFilter : int
{
    eFilterLinear = 0, // the default
    eFilterPoint = 21,
    eFilterTextLinear = 20,
};

enum ETextureAddress : int
{
    eAddressWrap = 1,
    eAddressMirror = 2,
    eAddressClamp = 3,
};

// How a texture is sampled.
class VYX_DEVICES_API ASamplerState : public Vyx::Objects::ARefCounted
{
public:
    ASamplerState(int filter = eFilterLinear, int address = eAddressClamp);
    ~ASamplerState() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    int Filter() const { return mFilter; }
    int AddressU() const { return mAddress[0]; }
    int AddressV() const { return mAddress[1]; }
    int AddressW() const { return mAddress[2]; }
    void Address(int u, int v, int w);
    bool SameSettings(const ASamplerState& other) const;
    GpuHandle& Gpu() { return mGpu; }

private:
    Vyx::Objects::UString* mName = nullptr;
    int mFilter;
    int mAddress[3];
    GpuHandle mGpu;
};

// A two-dimensional texture of one level whose texels stay on the processor; a
// device uploads them when it first samples the texture, and again after an update.
class VYX_DEVICES_API ASimpleTexture : public Vyx::Objects::ARefCounted
{
public:
    // Formats with 1 to 16 bytes per texel (see ATarget::BytesPerPixel); `texels` is
    // copied, rows top first, tightly packed (may be null: zeros).
    ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels = nullptr);
    ~ASimpleTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return mValid; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    const uint8_t* Texels() const { return mTexels.data(); }
    // Replaces the texels (same size and format).
    bool Update(const void* texels);
    uint64_t Revision() const { return mRevision; }
    std::mutex& Lock() const { return mLock; }
    GpuHandle& Gpu() { return mGpu; }

private:
    int mWidth, mHeight;
    Vyx::Objects::EFormat mFormat;
    std::vector<uint8_t> mTexels;
    uint64_t mRevision = 1;
    bool mValid = true;
    mutable std::mutex mLock;
    GpuHandle mGpu;
};

// What an effect samples: a texture or a target's pixels, with a sampler state.
// Both are held by one reference.
class VYX_DEVICES_API TextureInstance : public Vyx::Objects::ARefCounted
{
public:
    explicit TextureInstance(ASimpleTexture* texture = nullptr, ASamplerState* sampler = nullptr);
    explicit TextureInstance(ATarget* target, ASamplerState* sampler = nullptr);
    ~TextureInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ASimpleTexture* TheTexture() const { return mTexture; }
    void TheTexture(ASimpleTexture* texture);
    ATarget* Target() const { return mTarget; }
    void Target(ATarget* target);
    ASamplerState* SamplerState() const { return mSampler; }
    void SamplerState(ASamplerState* sampler);

private:
    ASimpleTexture* mTexture = nullptr;
    ATarget* mTarget = nullptr;
    ASamplerState* mSampler = nullptr;
};

// Sampler states shared by settings and by name ("PointClamp", "LinearClamp",
// "LinearWrap" are known).
class VYX_DEVICES_API SamplerStateCache
{
public:
    SamplerStateCache() = default;
    ~SamplerStateCache();
    SamplerStateCache(const SamplerStateCache&) = delete;
    SamplerStateCache& operator=(const SamplerStateCache&) = delete;

    ASamplerState* Acquire(int filter, int address);
    // The shared state equal to a state.
    ASamplerState* Acquire(const ASamplerState* state);
    ASamplerState* Acquire(Vyx::Objects::UString* name);

private:
    ASamplerState* Find(int filter, int u, int v, int w);
    std::mutex mLock;
    std::vector<ASamplerState*> mStates;
};

} // namespace Vyx::Devices
