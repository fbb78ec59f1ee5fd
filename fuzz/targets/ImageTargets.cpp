// Texture files of the library's own format and image files (PNG and the
// other formats the image decoder knows), read as the texture cache reads them,
// and OpenEXR images read by the OpenEXR handler.

#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/textures/EXRHandler.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Fuzz
{
bool ReadTextureFile(const uint8_t* data, size_t size, std::string& reason)
{
    const std::string path = InputFile("texture.vyxtex", data, size);
    // The reader answers null alone; the texture cache says what it was.
    Objects::AutoPtr<Devices::ASimpleTexture> texture(Devices::ASimpleTexture::ReadFromFile(path.c_str()));
    if (!texture)
        reason = "not a texture file";
    return texture.Get() != nullptr;
}

bool ReadPngImage(const uint8_t* data, size_t size, std::string&)
{
    const std::string path = InputFile("image.png", data, size);
    Devices::TextureCache cache;
    Objects::UString* name = Objects::Intern(OS::Utf8ToUtf16(path).c_str());
    if (!cache.Acquire(name))
        return false;
    // The same image cut into a cube map (refused with a warning unless its
    // shape is a strip or a cross of six faces).
    Devices::ASimpleTexture* cube = cache.AcquireEnvironmentMap(name, 6);
    if (cube && !cube->IsCube())
        Fault("an environment map of type 6 is not a cube");
    return true;
}

bool ReadExrImage(const uint8_t* data, size_t size, std::string& reason)
{
    const std::string path = InputFile("image.exr", data, size);
    Devices::EXRHandler exr(true);
    if (!exr.ReadFromFile(path.c_str()))
    {
        reason = exr.Reason();
        // A refused image leaves nothing behind.
        if (exr.Pixels() || exr.Width() || exr.Height())
            Fault("a refused OpenEXR image left pixels");
        return false;
    }
    // An accepted image has its pixels, the last one readable (the
    // sanitizers see an over-read).
    const float* p = exr.Pixels();
    if (!p || exr.Width() <= 0 || exr.Height() <= 0)
        Fault("an accepted OpenEXR image has no pixels");
    volatile float last = p[size_t(exr.Width()) * size_t(exr.Height()) * 4 - 1];
    (void)last;
    return true;
}
} // namespace Vyx::Fuzz
