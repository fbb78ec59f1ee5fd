#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/os/ObjectsExport.h"

namespace Vyx
{
// The library's wide character: one UTF-16 code unit, as on Windows.
using wchar = char16_t;
} // namespace Vyx

namespace Vyx::OS
{
// Wide (UTF-16) string helpers. Null pointers are treated as empty strings.
VYX_OBJECTS_API size_t wcslen(const wchar* s);
VYX_OBJECTS_API size_t wcsnlen(const wchar* s, size_t maxCount);
VYX_OBJECTS_API int wcscmp(const wchar* a, const wchar* b);
VYX_OBJECTS_API int wcsncmp(const wchar* a, const wchar* b, size_t count);
// Case-insensitive for ASCII letters only; other code units compare as they are.
VYX_OBJECTS_API int wcsicmp(const wchar* a, const wchar* b);
VYX_OBJECTS_API int wcsnicmp(const wchar* a, const wchar* b, size_t count);

// Bounded copies and concatenations. The destination always ends with a zero
// (when capacity > 0); text that does not fit is cut. They return 0 when the
// whole source fitted and 80 (STRUNCATE) when it was cut, 22 (EINVAL) for a
// null destination or a zero capacity.
VYX_OBJECTS_API int wcscpy_s(wchar* dst, size_t capacity, const wchar* src);
VYX_OBJECTS_API int wcsncpy_s(wchar* dst, size_t capacity, const wchar* src, size_t count);
VYX_OBJECTS_API int wcscat_s(wchar* dst, size_t capacity, const wchar* src);
VYX_OBJECTS_API int strcpy_s(char* dst, size_t capacity, const char* src);
VYX_OBJECTS_API int strcat_s(char* dst, size_t capacity, const char* src);

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD; nothing is dropped silently.
VYX_OBJECTS_API std::u16string Utf8ToUtf16(std::string_view utf8);
VYX_OBJECTS_API std::string Utf16ToUtf8(std::u16string_view utf16);
VYX_OBJECTS_API std::string Utf16ToUtf8(const wchar* utf16);

// Multibyte (UTF-8, the locale of this platform) to wide. With dst null the
// result is the number of code units the whole conversion needs (without the
// zero). Otherwise at most capacity - 1 units are written, then a zero; the
// result is the number of units written (without the zero).
VYX_OBJECTS_API size_t mbstowcs(wchar* dst, const char* src, size_t capacity);
// Wide to multibyte (UTF-8) with the same rules; a character whose bytes do
// not all fit is left out whole.
VYX_OBJECTS_API size_t wcstombs(char* dst, const wchar* src, size_t capacity);

// Bounded formatting, printf style. The output is cut to capacity - 1
// characters and always ends with a zero (when capacity > 0). The result is
// the number of characters written, without the zero; -1 for a null buffer,
// a zero capacity or a null format.
//
// Narrow formats: %s takes a narrow (UTF-8) string, %ls and %S a wide one.
// Wide formats: %s and %ls take a wide string, %hs and %S a narrow one; %c a
// wide character, %hc a narrow one. Both accept the flags - + space # 0,
// width and precision (also *), the length modifiers hh h l ll j z t L I32
// I64, and the conversions d i u o x X e E f F g G a A c s p n(ignored) %.
// (No printf format checking: %ls takes a 16-bit string here.)
VYX_OBJECTS_API int sprintf_s(char* buffer, size_t capacity, const char* format, ...);
VYX_OBJECTS_API int vsprintf_s(char* buffer, size_t capacity, const char* format, va_list args);
VYX_OBJECTS_API int swprintf_s(wchar* buffer, size_t capacity, const wchar* format, ...);
VYX_OBJECTS_API int vswprintf_s(wchar* buffer, size_t capacity, const wchar* format, va_list args);

// The same with the capacity taken from an array.
template <size_t N, class... Args> int sprintf_s(char (&buffer)[N], const char* format, Args... args)
{
    return sprintf_s(buffer, N, format, args...);
}
template <size_t N, class... Args> int swprintf_s(wchar (&buffer)[N], const wchar* format, Args... args)
{
    return swprintf_s(buffer, N, format, args...);
}
template <size_t N> int strcat_s(char (&buffer)[N], const char* src)
{
    return strcat_s(buffer, N, src);
}
template <size_t N> int wcscat_s(wchar (&buffer)[N], const wchar* src)
{
    return wcscat_s(buffer, N, src);
}

// Wide to multibyte (UTF-8) with an explicit bound, in the manner of the C
// runtime's wcsrtombs_s: converts at most `count` code units of *src (all of
// them for count = (size_t)-1) into dst (capacity bytes, always terminated
// when capacity > 0), sets *converted to the bytes written including the
// zero, and sets *src to null when the whole text was converted. Returns 0,
// 80 when the output was cut, 22 for bad arguments.
VYX_OBJECTS_API int wcsrtombs_s(size_t* converted, char* dst, size_t capacity, const wchar** src,
                                size_t count);

// Files by wide (UTF-16) path; the path is converted to UTF-8. Null when the
// file cannot be opened.
VYX_OBJECTS_API FILE* ufopen(const wchar* path, const char* mode);
// printf-style output to a file with the rules of sprintf_s (%ls takes a
// 16-bit string). Returns the bytes written, -1 for a null file or format.
VYX_OBJECTS_API int fprintf(FILE* file, const char* format, ...);
VYX_OBJECTS_API int fwprintf(FILE* file, const wchar* format, ...);

// Formatting into a growing string, for text of unknown length.
VYX_OBJECTS_API std::u16string FormatW(const wchar* format, ...);
VYX_OBJECTS_API std::string Format(const char* format, ...);

// Hands memory the heap holds free back to the system (after work that
// freed much of what it made, such as a save or a load of a large world).
VYX_OBJECTS_API void ReturnFreeMemory();
} // namespace Vyx::OS
