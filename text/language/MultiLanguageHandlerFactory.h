#pragma once

#include "foundation/Export.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Text
{
class IMultiLanguageHandlerImpl;

// The multi-language implementation of an interned creation name
// ("MultiLanguageHandlerWin"), or null for a name it does not know or when
// out of memory. The caller deletes it through Delete.
VYX_GRAPHICS_API IMultiLanguageHandlerImpl* CreateMultilanguageHandler(Objects::UString* name);

} // namespace Vyx::Text
