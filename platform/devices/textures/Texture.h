#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ObjectModel.h"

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

class LODTexture;

// What a texture instance samples.
class VYX_DEVICES_API ARenderTexture : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    // The level of detail this texture stands for (0 unless set).
    int LODNumber() const { return mLOD; }
    void LODNumber(int lod) { mLOD = lod; }
    // The texture as a set of levels of detail, or null for a plain texture.
    virtual LODTexture* AsLODTexture() { return nullptr; }

private:
    Vyx::Objects::UString* mName = nullptr;
    int mLOD = 0;
};

// A two-dimensional texture of one level whose texels stay on the processor; a
// device uploads them when it first samples the texture, and again after an update.
class VYX_DEVICES_API ASimpleTexture : public ARenderTexture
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

// A texture in several levels of detail (larger levels: more texels), each a simple
// texture held by one reference and stamped with the frame it was last used in. A
// file-backed texture loads its missing levels from its file.
class VYX_DEVICES_API LODTexture : public ARenderTexture
{
public:
    explicit LODTexture(const wchar* fileName = nullptr);
    ~LODTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    LODTexture* AsLODTexture() override { return this; }

    const wchar* GetFileName() const { return mFile.c_str(); }
    // Adds (or replaces) the level of a texture (its LODNumber).
    bool AddLOD(ASimpleTexture* texture);
    int LODCount() const;
    ASimpleTexture* TextureByIndex(int index) const;
    // The level held nearest to lod (the lower one on a tie); lod itself when held,
    // and lod for an empty texture.
    int ClosestLODValue(int lod) const;
    ASimpleTexture* TextureForLOD(int lod) const;
    void StampLOD(int lod, int stamp);
    int LODStamp(int lod) const;
    std::mutex& Lock() const { return mLock; }

private:
    struct Level
    {
        int lod;
        ASimpleTexture* texture;
        int stamp;
    };
    std::u16string mFile;
    std::vector<Level> mLevels;
    mutable std::mutex mLock;
};

// What an effect samples: a texture or a target's pixels, with a sampler state.
// Both are held by one reference.
class VYX_DEVICES_API TextureInstance : public Vyx::Objects::ARefCounted
{
public:
    explicit TextureInstance(ARenderTexture* texture = nullptr, ASamplerState* sampler = nullptr);
    explicit TextureInstance(ATarget* target, ASamplerState* sampler = nullptr);
    ~TextureInstance() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ARenderTexture* TheTexture() const { return mTexture; }
    void TheTexture(ARenderTexture* texture);
    // Samples a target's pixels instead (the texture is let go of).
    void TheTexture(ATarget* target)
    {
        TheTexture(static_cast<ARenderTexture*>(nullptr));
        Target(target);
    }
    // Samples nothing.
    void TheTexture(std::nullptr_t)
    {
        TheTexture(static_cast<ARenderTexture*>(nullptr));
        Target(nullptr);
    }
    ATarget* Target() const { return mTarget; }
    void Target(ATarget* target);
    ASamplerState* SamplerState() const { return mSampler; }
    void SamplerState(ASamplerState* sampler);

private:
    ARenderTexture* mTexture = nullptr;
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
