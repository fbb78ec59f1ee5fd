#include "platform/devices/cameras/CameraList.h"

#include "platform/devices/cameras/RenderCamera.h"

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
    Clear();
    for (IRenderCamera* c : other.mCameras)
        Add(c);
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
