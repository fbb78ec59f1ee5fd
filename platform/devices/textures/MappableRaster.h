#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ASimpleTexture;
class ATarget;

// A processor view of a raster's pixels: of a target (its one surface, or the
// layer of a texture target), or of one level of a texture (all its layers).
// A target's pixels are read back when the view is made, on the thread that
// owns the device, so the view can then be read from any thread; writes go back
// to the target at UnMap (on the owning thread). A texture's view maps the
// texture's own texels, after reading back what the device drew into it; a
// write map makes the device upload the texture again.
class VYX_DEVICES_API IMappableRaster : public Vyx::Objects::ARefCounted
{
public:
    // Null when the target cannot be read back.
    static IMappableRaster* Create(AVirtualDevice& device, ATarget* target);
    // A view of one level of a texture; null for a level out of range, or when
    // what the device drew into the texture cannot be read back. The device
    // may be null for a texture no device has drawn into.
    static IMappableRaster* Create(AVirtualDevice* device, ASimpleTexture* texture, int level);
    ~IMappableRaster() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Layers of the view: 6 for a cube level, the slices of a volume level, else 1.
    int Depth() const { return mLayers; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    // Mode 1 reads, 2 writes. Gives the first row (the top one) and the row pitch in bytes,
    // and the bytes from one layer to the next. A view is mapped once at a time.
    bool Map(int mode, void** data, int* rowPitch, size_t* slicePitch = nullptr);
    // After a write map the pixels go back to the target; false when they cannot.
    bool UnMap();
    // The bytes a map gives access to.
    size_t Size() const;

private:
    IMappableRaster(AVirtualDevice* device, ATarget* target, ASimpleTexture* texture, int level);

    AVirtualDevice* mDevice;
    ATarget* mTarget;
    ASimpleTexture* mTexture;
    int mLevel;
    int mWidth = 0, mHeight = 0, mLayers = 1, mBytesPerPixel = 0;
    Vyx::Objects::EFormat mFormat = Vyx::Objects::EFORMAT_UNKNOWN;
    std::vector<uint8_t> mPixels;
    int mMapped = 0;
};

} // namespace Vyx::Devices
