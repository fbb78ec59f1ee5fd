/*
 * Creates the platform implementation for a creation name, comparing interned strings by pointer,
 * so a name that was not interned gets null.
 */
#include "text/language/MultiLanguageHandlerFactory.h"

#include <new>

#include "platform/objects/strings/UString.h"
#include "text/language/MultiLanguageHandlerWin.h"

namespace Vyx::Text
{

IMultiLanguageHandlerImpl* CreateMultilanguageHandler(Objects::UString* name)
{
    static Objects::UString* const win = Objects::Intern(u"MultiLanguageHandlerWin");
    if (name && name == win)
        return new (std::nothrow) MultiLanguageHandlerWin();
    return nullptr;
}

} // namespace Vyx::Text
