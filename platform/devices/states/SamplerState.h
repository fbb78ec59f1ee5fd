#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

enum ETextureFilter : int
{
    eFilterLinear = 0, // the default
    eFilterPoint = 21,
    eFilterTextLinear = 20, // linear in a level, nearest level
};

// The level-of-detail bias of text sampling: glyphs sharpen a little.
constexpr float kTextLinearLODBias = -0.45f;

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
    ASamplerState(ETextureFilter filter = eFilterLinear, ETextureAddress address = eAddressClamp);
    ~ASamplerState() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    ETextureFilter Filter() const { return mFilter; }
    ETextureAddress AddressU() const { return mAddress[0]; }
    ETextureAddress AddressV() const { return mAddress[1]; }
    ETextureAddress AddressW() const { return mAddress[2]; }
    void Address(ETextureAddress u, ETextureAddress v, ETextureAddress w);
    // Whether sampling converts sRGB texels to linear values, and whether the
    // sampled texture is multisampled.
    bool SRGB() const { return mSRGB; }
    void SRGB(bool on) { mSRGB = on; }
    bool Multisampled() const { return mMultisampled; }
    void Multisampled(bool on) { mMultisampled = on; }
    // Added to the level of detail a sampler picks from a mip chain.
    float MipLODBias() const { return mMipLODBias; }
    void MipLODBias(float bias) { mMipLODBias = bias; }
    // A new state with the same settings and name (count 0), or null.
    ASamplerState* Clone() const;
    bool SameSettings(const ASamplerState& other) const;
    GpuHandle& Gpu() { return mGpu; }

private:
    Vyx::Objects::UString* mName = nullptr;
    ETextureFilter mFilter;
    ETextureAddress mAddress[3];
    bool mSRGB = false;
    bool mMultisampled = false;
    float mMipLODBias = 0.0f;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices
