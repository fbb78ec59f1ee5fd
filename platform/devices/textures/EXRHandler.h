#pragma once

#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

// An OpenEXR image read into four 32-bit floats per pixel (red, green, blue,
// alpha; rows top first). A file that cannot be read leaves the handler
// empty and says why (`Reason`); nothing is thrown.
class VYX_DEVICES_API EXRHandler
{
public:
    // `keepPixels`: whether the pixels are kept after a read (the handler of
    // a sky texture keeps them to sample).
    explicit EXRHandler(bool keepPixels = true);
    ~EXRHandler();
    EXRHandler(const EXRHandler&) = delete;
    EXRHandler& operator=(const EXRHandler&) = delete;

    // Reads an image (a UTF-8 path or a wide one); false for a missing,
    // damaged or oversized file (more than 16384 pixels a side, 2^26 pixels
    // or 1024 pixels per byte of file), the handler then empty.
    bool ReadFromFile(const char* path);
    bool ReadFromFile(const wchar* path);
    // Writes four floats per pixel as a half-float RGBA image (for tests and
    // tools); false when the file cannot be written.
    static bool WriteToFile(const char* path, int width, int height, const float* rgba);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Width x height x 4 floats, or null when empty.
    const float* Pixels() const { return mPixels.empty() ? nullptr : mPixels.data(); }
    const std::string& Reason() const { return mReason; }

private:
    bool mKeep;
    int mWidth = 0, mHeight = 0;
    std::vector<float> mPixels;
    std::string mReason;
};

} // namespace Vyx::Devices
