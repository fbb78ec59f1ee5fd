#include "platform/devices/textures/SimpleTexture.h"

#include <cstring>

#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ASimpleTexture::ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels)
    : mWidth(width), mHeight(height), mFormat(format)
{
    const int bpp = ATarget::BytesPerPixel(format);
    if (width <= 0 || height <= 0 || bpp == 0 || ATarget::IsDepthFormat(format))
    {
        mValid = false;
        return;
    }
    try
    {
        mTexels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bpp),
                       0);
    }
    catch (...)
    {
        // Out of memory: the texture is marked invalid; its makers check IsValid and drop it.
        mValid = false;
        return;
    }
    if (texels)
        std::memcpy(mTexels.data(), texels, mTexels.size());
}

ASimpleTexture::~ASimpleTexture()
{
    mGpu.Release();
}

Vyx::Objects::UString* ASimpleTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASimpleTexture");
    return id;
}

void* ASimpleTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderTexture::GetInterface(id);
}

Vyx::Objects::UString* ASimpleTexture::ClassName()
{
    return InterfaceID();
}

bool ASimpleTexture::Update(const void* texels)
{
    if (!mValid || !texels)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    std::memcpy(mTexels.data(), texels, mTexels.size());
    ++mRevision;
    return true;
}

} // namespace Vyx::Devices
