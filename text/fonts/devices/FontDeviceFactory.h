#pragma once

#include "foundation/Export.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/devices/IFontDevice.h"

namespace Vyx::Text
{

// Creates a font device by its interned creation name: "GDIFontDevice" and
// "FreeTypeFontDevice" give the TrueType device; any other name gives null.
// The caller owns the device and gives it back through Delete.
VYX_GRAPHICS_API IFontDevice* CreateFontDevice(Objects::UString* name);

} // namespace Vyx::Text
