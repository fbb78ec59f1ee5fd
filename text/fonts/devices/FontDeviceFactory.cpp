/*
 * Maps a name to a new font device by comparing interned pointers, so equal text that was not
 * interned matches nothing.
 */
#include "text/fonts/devices/FontDeviceFactory.h"

#include <new>

#include "text/fonts/devices/SHFontDevice.h"
#include "text/fonts/devices/TrueTypeFontDevice.h"

namespace Vyx::Text
{

IFontDevice* CreateFontDevice(Objects::UString* name)
{
    static Objects::UString* const gdi = Objects::Intern(u"GDIFontDevice");
    static Objects::UString* const freeType = Objects::Intern(u"FreeTypeFontDevice");
    static Objects::UString* const shape = Objects::Intern(u"SHFontDevice");
    if (name && (name == gdi || name == freeType))
        return new (std::nothrow) TrueTypeFontDevice();
    if (name && name == shape)
        return new (std::nothrow) SHFontDevice();
    // Null also results above when the allocation fails, so callers cannot tell the two cases
    // apart.
    return nullptr;
}

} // namespace Vyx::Text
