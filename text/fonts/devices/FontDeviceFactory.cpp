#include "text/fonts/devices/FontDeviceFactory.h"

#include <new>

#include "text/fonts/devices/TrueTypeFontDevice.h"

namespace Vyx::Text
{

IFontDevice* CreateFontDevice(Objects::UString* name)
{
    static Objects::UString* const gdi = Objects::Intern(u"GDIFontDevice");
    static Objects::UString* const freeType = Objects::Intern(u"FreeTypeFontDevice");
    if (name && (name == gdi || name == freeType))
        return new (std::nothrow) TrueTypeFontDevice();
    return nullptr;
}

} // namespace Vyx::Text
