#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class IRenderCamera;

// A list of cameras, each held by one reference (entries may be null).
class VYX_DEVICES_API CameraList
{
public:
    explicit CameraList(int capacity = 0);
    CameraList(const CameraList& other);
    CameraList& operator=(const CameraList& other);
    ~CameraList();
    bool Add(IRenderCamera* camera);
    int Count() const { return static_cast<int>(mCameras.size()); }
    IRenderCamera* operator[](int index) const;
    void Clear();

private:
    std::vector<IRenderCamera*> mCameras;
};

} // namespace Vyx::Devices
