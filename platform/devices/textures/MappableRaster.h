#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;

// A processor view of a target's pixels (surface 0). The pixels are read back when
// the view is made, on the thread that owns the device, so the view can then be read
// from any thread; writes go back to the target at UnMap (on the owning thread).
class VYX_DEVICES_API IMappableRaster : public Vyx::Objects::ARefCounted
{
public:
    // Null when the target cannot be read back.
    static IMappableRaster* Create(AVirtualDevice& device, ATarget* target);
    ~IMappableRaster() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    // Mode 1 reads, 2 writes. Gives the first row (the top one) and the row pitch in bytes.
    bool Map(int mode, void** data, int* rowPitch);
    // After a write map the pixels go back to the target; false when they cannot.
    bool UnMap();

private:
    IMappableRaster(AVirtualDevice& device, ATarget* target);

    AVirtualDevice* mDevice;
    ATarget* mTarget;
    int mWidth, mHeight, mBytesPerPixel;
    Vyx::Objects::EFormat mFormat;
    std::vector<uint8_t> mPixels;
    int mMapped = 0;
};

} // namespace Vyx::Devices
