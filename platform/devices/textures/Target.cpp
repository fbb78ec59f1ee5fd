/*
 * Implements render targets of two sorts: those with a size and format of their own, made for a
 * device, and those that draw into one level and layer of a texture. A set mTexture marks the
 * second sort, and RasterKind, Release and the destructor branch on it. The static format helpers
 * are shared with the textures, which size their texels by them.
 */
#include "platform/devices/textures/Target.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

// Bad sizes and counts are clamped, not refused: a width of -5 becomes 0, which makes IsValid
// false, and a sample count of 0 becomes 1.
ATarget::ATarget(AVirtualDevice* device, int width, int height, Vyx::Objects::EFormat format, int sampleCount)
    : mDevice(device), mWidth(width < 0 ? 0 : width), mHeight(height < 0 ? 0 : height), mFormat(format),
      mSamples(sampleCount < 1 ? 1 : sampleCount)
{
}

// A null texture yields a 0 by 0 target of unknown format, for which IsValid is false. The device
// is null even with a texture, so VirtualDevice answers null for this sort.
ATarget::ATarget(ASimpleTexture* texture, int level, int layer)
    : mDevice(nullptr), mWidth(texture ? texture->LevelWidth(level) : 0),
      mHeight(texture ? texture->LevelHeight(level) : 0),
      mFormat(texture ? texture->Format() : Vyx::Objects::EFORMAT_UNKNOWN), mSamples(1), mTexture(texture),
      mLevel(level), mLayer(layer)
{
    if (mTexture)
        mTexture->AddRef();
}

ATarget::~ATarget()
{
    mGpu.Release();
    if (mTexture)
        mTexture->ReleaseRef();
}

int ATarget::RasterKind() const
{
    return mTexture ? mTexture->RasterKind() : eRasterKind2D;
}

Vyx::Objects::UString* ATarget::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ATarget");
    return id;
}

void* ATarget::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ATarget::ClassName()
{
    return InterfaceID();
}

bool ATarget::Present()
{
    if (mKind != eTargetPresentable)
        return false;
    ++mPresents;
    return true;
}

void ATarget::Release()
{
    if (mDevice && !mTexture)
        mDevice->Caches().Targets().Release(this);
}

bool ATarget::IsDepthFormat(Vyx::Objects::EFormat f)
{
    return f == Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT || f == Vyx::Objects::EFORMAT_D32_FLOAT_S8X24_UINT ||
           f == Vyx::Objects::EFORMAT_D32_FLOAT || f == Vyx::Objects::EFORMAT_D16_UNORM ||
           f == Vyx::Objects::EFORMAT_D24_UNORM_X8_UINT;
}

int ATarget::BytesPerPixel(Vyx::Objects::EFormat f)
{
    // The 0 for an unlisted format doubles as a refusal: the ASimpleTexture constructor turns it
    // into an invalid texture.
    switch (f)
    {
    case Vyx::Objects::EFORMAT_R8G8B8A8_UNORM:
    case Vyx::Objects::EFORMAT_B8G8R8A8_UNORM:
    case Vyx::Objects::EFORMAT_R32_FLOAT:
    case Vyx::Objects::EFORMAT_R32_UINT:
        return 4;
    case Vyx::Objects::EFORMAT_R8_UNORM:
    case Vyx::Objects::EFORMAT_A8_UNORM:
        return 1;
    case Vyx::Objects::EFORMAT_R32G32_FLOAT:
    case Vyx::Objects::EFORMAT_R16G16B16A16_FLOAT:
        return 8;
    case Vyx::Objects::EFORMAT_R32G32B32A32_FLOAT:
        return 16;
    default:
        // Depth formats read back as one float per pixel.
        return IsDepthFormat(f) ? 4 : 0;
    }
}

} // namespace Vyx::Devices
