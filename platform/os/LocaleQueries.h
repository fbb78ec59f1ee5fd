#pragma once

#include <cstdint>

#include "platform/os/ObjectsExport.h"
#include "platform/os/OS.h"

// The locale and code-page queries of the Windows API, answered from tables
// of our own: the character set and ANSI code page of the locales the text
// code asks about, and the lead bytes of the double-byte code pages.

namespace Vyx::OS
{

// The flag that makes TranslateCharsetInfo read a locale id.
constexpr uint32_t TCI_SRCLOCALE = 0x1000;
// The locale field of the default ANSI code page.
constexpr uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

// The character set of a locale (only TCI_SRCLOCALE is understood); false for
// a locale the table does not know.
VYX_OBJECTS_API bool TranslateCharsetInfo(uint32_t lcid, int32_t& charset, uint32_t flags);

// Writes the locale's default ANSI code page as decimal text ("0" for a
// locale without one); only LOCALE_IDEFAULTANSICODEPAGE is understood. The
// result is the characters written with the terminating zero, 0 on failure
// (unknown locale or field, no buffer).
VYX_OBJECTS_API int GetLocaleInfoW(uint32_t lcid, uint32_t type, wchar* buffer, int capacity);

// Whether a byte starts a double-byte character of code page 932, 936, 949,
// 950 or 1361; false for every other code page.
VYX_OBJECTS_API bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte);
// The same for the system's ANSI code page.
VYX_OBJECTS_API bool IsDBCSLeadByte(uint8_t byte);
// The system's ANSI code page: 1252 here.
VYX_OBJECTS_API uint32_t GetACP();

} // namespace Vyx::OS
