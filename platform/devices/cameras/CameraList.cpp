#include "platform/devices/cameras/CameraList.h"

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/system/Sys.h"

namespace Vyx::Devices
{

CameraList::CameraList(int capacity)
{
    try
    {
        mCameras.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
    }
    catch (...)
    {
        // Out of memory: the capacity is only a hint; cameras are stored as they come.
    }
}

CameraList::CameraList(const CameraList& other)
{
    *this = other;
}

CameraList& CameraList::operator=(const CameraList& other)
{
    if (&other == this)
        return *this;
    // The copy is made aside, so that a copy that fails leaves the list as it
    // was rather than holding part of the other's cameras.
    std::vector<IRenderCamera*> cameras;
    try
    {
        cameras = other.mCameras;
    }
    catch (...)
    {
        Sys::Error("Out of memory: the list of cameras is not copied.", "CameraList");
        return *this;
    }
    for (IRenderCamera* c : cameras)
        if (c)
            c->AddRef();
    cameras.swap(mCameras);
    for (IRenderCamera* c : cameras)
        if (c)
            c->ReleaseRef();
    return *this;
}

CameraList::~CameraList()
{
    Clear();
}

bool CameraList::Add(IRenderCamera* camera)
{
    try
    {
        mCameras.push_back(camera);
    }
    catch (...)
    {
        // Out of memory: the camera is not added (nor held) and the caller hears false.
        return false;
    }
    if (camera)
        camera->AddRef();
    return true;
}

IRenderCamera* CameraList::operator[](int index) const
{
    return index >= 0 && index < Count() ? mCameras[static_cast<size_t>(index)] : nullptr;
}

void CameraList::Clear()
{
    std::vector<IRenderCamera*> all;
    all.swap(mCameras);
    for (IRenderCamera* c : all)
        if (c)
            c->ReleaseRef();
}

} // namespace Vyx::Devices
