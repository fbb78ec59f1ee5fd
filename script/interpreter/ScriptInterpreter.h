#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/Lists.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
// The interpreter of script fragments.
class VYX_GRAPHICS_API ScriptInterpreter
{
public:
    // Literal parsers of script operands: stricter than the standard library's
    // (no exponents, no hexadecimal, spaces only before the first digit). Each
    // answers false for text it cannot read (null text included) and writes no
    // message.
    static bool ConvertBool(const wchar* text, bool* value);
    static bool ConvertInt(const wchar* text, int* value);
    static bool ConvertUint(const wchar* text, unsigned* value);
    static bool ConvertFloat(const wchar* text, float* value);
    // Up to n comma-separated values; positions past the values found keep
    // what they held. A bad value fails at once (those before it are stored).
    static bool ConvertFloatCSL(const wchar* text, int n, float* values);
    static bool ConvertIntCSL(const wchar* text, int n, int* values);
    // Each comma-separated token, untrimmed and interned, appended to the list.
    static bool ConvertStringCSL(const wchar* text, Objects::ListOfPUStrings* list);
};
} // namespace Graphics
} // namespace Vyx
