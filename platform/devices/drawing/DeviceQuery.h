#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ADrawContext;
class AVirtualDevice;

// A sample-count occlusion query: begun on a context, items drawn, ended, and its
// result (the number of samples that passed) read later.
class VYX_DEVICES_API ADeviceQuery : public Vyx::Objects::ARefCounted
{
public:
    explicit ADeviceQuery(AVirtualDevice* device) : mDevice(device) {}
    ~ADeviceQuery() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    // False when the device cannot run queries (nothing is measured then).
    bool Begin(ADrawContext& context);
    void End(ADrawContext& context);
    // Bytes of the result: 8.
    int ResultSize() const { return 8; }
    // Copies the result (size 4 or 8 bytes); false while it is not ready. With flush
    // the device is asked to finish the work the query waits for.
    bool GetData(void* result, int size, bool flush = true);

    AVirtualDevice* VirtualDevice() const { return mDevice; }
    GpuHandle& Gpu() { return mGpu; }
    bool mInCache = false;
    bool mActive = false;

private:
    AVirtualDevice* mDevice;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices
