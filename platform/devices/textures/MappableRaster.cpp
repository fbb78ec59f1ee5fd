#include "platform/devices/textures/MappableRaster.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

IMappableRaster::IMappableRaster(AVirtualDevice& device, ATarget* target)
    : mDevice(&device), mTarget(target), mWidth(target->Width()), mHeight(target->Height()),
      mBytesPerPixel(ATarget::BytesPerPixel(target->Format())), mFormat(target->Format())
{
    mTarget->AddRef();
}

IMappableRaster::~IMappableRaster()
{
    mTarget->ReleaseRef();
}

IMappableRaster* IMappableRaster::Create(AVirtualDevice& device, ATarget* target)
{
    if (!target || ATarget::BytesPerPixel(target->Format()) == 0)
        return nullptr;
    IMappableRaster* view = new IMappableRaster(device, target);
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

bool IMappableRaster::Map(int mode, void** data, int* rowPitch)
{
    if (!data || (mode != 1 && mode != 2))
        return false;
    *data = mPixels.data();
    if (rowPitch)
        *rowPitch = mWidth * mBytesPerPixel;
    mMapped = mode;
    return true;
}

bool IMappableRaster::UnMap()
{
    const bool wrote = mMapped == 2;
    mMapped = 0;
    return !wrote || mDevice->WritePixels(mTarget, mPixels.data(),
                                          static_cast<size_t>(mWidth) * static_cast<size_t>(mBytesPerPixel));
}

} // namespace Vyx::Devices
