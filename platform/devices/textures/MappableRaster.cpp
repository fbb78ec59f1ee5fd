/*
 * Gives the processor a pointer to the pixels of a target or of one texture level, through Create,
 * Map and UnMap. A target view works on its own copy, mPixels, filled in Create and written back
 * in UnMap; a texture view has no copy and locks the level in the texture itself. mMapped holds 0
 * or the mode of the current map, and Map, UnMap and the destructor decide by it. The view holds a
 * reference on its target or texture but none on the device, which must outlive a target view that
 * is to be written back.
 */
#include "platform/devices/textures/MappableRaster.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

IMappableRaster::IMappableRaster(AVirtualDevice* device, ATarget* target, ASimpleTexture* texture, int level)
    : mDevice(device), mTarget(target), mTexture(texture), mLevel(level)
{
    if (mTarget)
    {
        mTarget->AddRef();
        mWidth = target->Width();
        mHeight = target->Height();
        mFormat = target->Format();
        mBytesPerPixel = ATarget::BytesPerPixel(mFormat);
    }
    if (mTexture)
    {
        mTexture->AddRef();
        mWidth = texture->LevelWidth(level);
        mHeight = texture->LevelHeight(level);
        mLayers = texture->LevelLayers(level);
        mFormat = texture->Format();
        mBytesPerPixel = texture->BytesPerPixel();
    }
}

IMappableRaster::~IMappableRaster()
{
    // A texture level left locked is unlocked; a target's pixels go back only at UnMap.
    if (mMapped && mTexture)
        mTexture->UnlockLevel(mLevel);
    if (mTarget)
        mTarget->ReleaseRef();
    if (mTexture)
        mTexture->ReleaseRef();
}

IMappableRaster* IMappableRaster::Create(AVirtualDevice& device, ATarget* target)
{
    if (!target || ATarget::BytesPerPixel(target->Format()) == 0)
        return nullptr;
    IMappableRaster* view = new (std::nothrow) IMappableRaster(&device, target, nullptr, 0);
    if (!view)
        return nullptr;
    const size_t pitch = static_cast<size_t>(view->mWidth) * static_cast<size_t>(view->mBytesPerPixel);
    try
    {
        view->mPixels.assign(pitch * static_cast<size_t>(view->mHeight), 0);
    }
    catch (...)
    {
        // Out of memory: no view is made and the caller hears null.
        delete view;
        return nullptr;
    }
    if (!device.ReadPixels(target, 0, 0, view->mWidth, view->mHeight, view->mPixels.data(), pitch))
    {
        delete view;
        return nullptr;
    }
    return view;
}

IMappableRaster* IMappableRaster::Create(AVirtualDevice* device, ASimpleTexture* texture, int level)
{
    if (!texture || !texture->IsValid() || level < 0 || level >= texture->MipLevels())
        return nullptr;
    // What the device drew is read back first, every level of it, so that a
    // later upload of the texels loses nothing the device holds.
    for (int l = 0; l < texture->MipLevels(); ++l)
        if (texture->DeviceWrittenLevels() & (1u << l))
        {
            if (!device || !device->ReadTexture(texture, l))
                return nullptr;
            // The mark goes only after a read that succeeded, so on a failure this level and the
            // later marked ones stay marked and the next Create tries them again.
            texture->ClearDeviceWritten(l);
        }
    return new (std::nothrow) IMappableRaster(device, nullptr, texture, level);
}

Vyx::Objects::UString* IMappableRaster::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IMappableRaster");
    return id;
}

void* IMappableRaster::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* IMappableRaster::ClassName()
{
    return InterfaceID();
}

size_t IMappableRaster::Size() const
{
    return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * static_cast<size_t>(mLayers) *
           static_cast<size_t>(mBytesPerPixel);
}

bool IMappableRaster::Map(int mode, void** data, int* rowPitch, size_t* slicePitch)
{
    if (!data || (mode != 1 && mode != 2) || mMapped)
        return false;
    if (mTexture)
    {
        // The texture stays locked from here to UnMap, and its mutex belongs to the locking
        // thread, so both calls must come from the same thread.
        if (!mTexture->LockLevel(mLevel, mode, data, rowPitch, slicePitch))
            return false;
        mMapped = mode;
        return true;
    }
    *data = mPixels.data();
    // Rows are packed without padding: 640 pixels of 4 bytes give a pitch of 2560.
    if (rowPitch)
        *rowPitch = mWidth * mBytesPerPixel;
    if (slicePitch)
        *slicePitch = mPixels.size();
    mMapped = mode;
    return true;
}

bool IMappableRaster::UnMap()
{
    if (!mMapped)
        return false;
    const bool wrote = mMapped == 2;
    // Cleared before the write back, so a view whose write fails can be mapped again and still has
    // its pixels in mPixels.
    mMapped = 0;
    if (mTexture)
    {
        mTexture->UnlockLevel(mLevel);
        return true;
    }
    // A read map has nothing to send, so the device is not used and the answer is true.
    return !wrote || mDevice->WritePixels(mTarget, mPixels.data(),
                                          static_cast<size_t>(mWidth) * static_cast<size_t>(mBytesPerPixel));
}

} // namespace Vyx::Devices
