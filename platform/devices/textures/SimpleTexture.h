#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{

// A two-dimensional texture of one level whose texels stay on the processor; a
// device uploads them when it first samples the texture, and again after an update.
class VYX_DEVICES_API ASimpleTexture : public ARenderTexture
{
public:
    // Formats with 1 to 16 bytes per texel (see ATarget::BytesPerPixel); `texels` is
    // copied, rows top first, tightly packed (may be null: zeros).
    ASimpleTexture(int width, int height, Vyx::Objects::EFormat format, const void* texels = nullptr);
    ~ASimpleTexture() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return mValid; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int SurfaceWidth() const override { return mWidth; }
    int SurfaceHeight() const override { return mHeight; }
    Vyx::Objects::EFormat Format() const { return mFormat; }
    const uint8_t* Texels() const { return mTexels.data(); }
    // Replaces the texels (same size and format).
    bool Update(const void* texels);
    uint64_t Revision() const { return mRevision; }
    std::mutex& Lock() const { return mLock; }
    GpuHandle& Gpu() { return mGpu; }

    // The image file the texture was made from (null: made in memory).
    Vyx::Objects::UString* ImageFile() const { return mImageFile; }
    void ImageFile(Vyx::Objects::UString* path) { mImageFile = path; }
    // Writes the texture into a file of this library's texture format
    // (its size, format and texels); false when the file cannot be written.
    bool WriteToFile(const wchar* path) const;
    // Whether a file is of that format, and a new texture read from one
    // (null for another or a damaged file).
    static bool IsTextureFile(const char* path);
    static ASimpleTexture* ReadFromFile(const char* path);

private:
    int mWidth, mHeight;
    Vyx::Objects::EFormat mFormat;
    std::vector<uint8_t> mTexels;
    uint64_t mRevision = 1;
    bool mValid = true;
    Vyx::Objects::UString* mImageFile = nullptr;
    mutable std::mutex mLock;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices
