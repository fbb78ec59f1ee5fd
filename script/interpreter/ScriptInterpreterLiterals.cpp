// The literal parsers of the script interpreter.

#include <cfloat>
#include <cstdint>

#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Magnitude of the most negative int, one more than the largest positive one. ReadInteger uses it
// for both signs, so ConvertInt has to refuse 2147483648 itself when no minus was read.
constexpr uint64_t kIntMagnitudeLimit = 2147483648ULL; // |INT_MIN|
constexpr uint64_t kUintLimit = 4294967295ULL;
// Beyond this the next digit could overflow a 64-bit accumulator.
constexpr uint64_t kAccumulatorLimit = (UINT64_MAX - 9) / 10;

// Reads digits, spaces before the first non-zero value and minus signs into
// a 64-bit magnitude; false on any other character or when the magnitude
// passes `limit`.
bool ReadInteger(const wchar* text, bool allowMinus, uint64_t limit, uint64_t& magnitude, bool& negative)
{
    // Both outputs are set before the loop, so an empty text succeeds with magnitude 0.
    magnitude = 0;
    negative = false;
    for (const wchar* p = text; *p; ++p)
    {
        const wchar c = *p;
        // Tests the value, not the position: " 12" reads as 12, while "1 2" and "12 " fail because
        // the magnitude is no longer 0 at the space.
        if (c == u' ' && magnitude == 0)
            continue;
        if (c == u'-' && allowMinus)
        {
            // The sign is only a flag, so repeated minus signs do not cancel out: "--5" gives 5
            // with negative set.
            negative = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + uint64_t(c - u'0');
        // Checking after each digit keeps the accumulator small. At most 4294967295 enters the
        // next step, and ten times that plus 9 fits easily in 64 bits.
        if (magnitude > limit)
            return false;
    }
    return true;
}

// Splits a text on "," into tokens (empty tokens included).
template <class Each> bool ForEachToken(const wchar* text, int n, Each each)
{
    const Objects::KString all(text);
    const int tokens = all.GetTokenCount(u",");
    // n is a cap, not a required count. With fewer tokens the loop ends early and still succeeds,
    // leaving the caller's remaining slots as they were.
    const int count = n < tokens ? n : tokens;
    for (int i = 0; i < count; ++i)
        if (!each(i, all.GetToken(i, u",")))
            return false;
    return true;
}
} // namespace

bool ScriptInterpreter::ConvertBool(const wchar* text, bool* value)
{
    if (!text || !value)
        return false;
    // Room for the five letters of "false" and a terminator; the zero fill supplies the
    // terminator.
    wchar lower[6] = {};
    int n = 0;
    for (; text[n]; ++n)
    {
        // Refuses a sixth character before it can be written over the terminator.
        if (n >= 5)
            return false;
        wchar c = text[n];
        lower[n] = c >= u'A' && c <= u'Z' ? wchar(c - u'A' + u'a') : c;
    }
    if (OS::wcscmp(lower, u"false") == 0 && n == 5)
    {
        *value = false;
        return true;
    }
    if (OS::wcscmp(lower, u"true") == 0 && n == 4)
    {
        *value = true;
        return true;
    }
    return false;
}

bool ScriptInterpreter::ConvertInt(const wchar* text, int* value)
{
    if (!text || !value)
        return false;
    uint64_t magnitude;
    bool negative;
    if (!ReadInteger(text, true, kIntMagnitudeLimit, magnitude, negative))
        return false;
    // A positive value must stop at 2147483647. With a minus, 2147483648 is allowed, and the
    // negation below runs in 64 bits so that it can reach the smallest int.
    if (!negative && magnitude > kIntMagnitudeLimit - 1)
        return false;
    *value = negative ? int(-int64_t(magnitude)) : int(magnitude);
    return true;
}

bool ScriptInterpreter::ConvertUint(const wchar* text, unsigned* value)
{
    if (!text || !value)
        return false;
    uint64_t magnitude;
    bool negative;
    // With minus signs disallowed, '-' falls through to the digit test and fails, so even "-0" is
    // refused.
    if (!ReadInteger(text, false, kUintLimit, magnitude, negative))
        return false;
    *value = unsigned(magnitude);
    return true;
}

bool ScriptInterpreter::ConvertFloat(const wchar* text, float* value)
{
    if (!text || !value)
        return false;
    // The digits form one integer and divisor counts the decimals. "12.5" gives mantissa 125 and
    // divisor 10, hence 12.5. Exponents and suffixes are refused like other letters.
    uint64_t mantissa = 0;
    uint64_t divisor = 0;
    bool negative = false;
    for (const wchar* p = text; *p; ++p)
    {
        const wchar c = *p;
        if (c == u' ' && mantissa == 0 && divisor == 0)
            continue;
        if (c == u'-')
        {
            negative = true;
            continue;
        }
        if (c == u'.')
        {
            // Going from 0 to 1 starts the count of decimals: before the point, divisor stays 0
            // however often it is multiplied by 10.
            divisor = 1;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        // Tested before the multiplication, since a 64-bit overflow would wrap unnoticed.
        if (mantissa > kAccumulatorLimit || divisor > kAccumulatorLimit)
            return false;
        mantissa = mantissa * 10 + uint64_t(c - u'0');
        divisor *= 10;
    }
    float result = float(mantissa);
    if (divisor != 0)
        result /= float(divisor);
    *value = negative ? -result : result;
    return true;
}

bool ScriptInterpreter::ConvertFloatCSL(const wchar* text, int n, float* values)
{
    if (!text || !values)
        return false;
    // Values go straight into the caller's array, so when a token fails, the ones before it are
    // already stored.
    return ForEachToken(text, n,
                        [&](int i, const Objects::KString& token)
                        { return ConvertFloat(token.TextData(), &values[i]); });
}

bool ScriptInterpreter::ConvertIntCSL(const wchar* text, int n, int* values)
{
    if (!text || !values)
        return false;
    return ForEachToken(text, n,
                        [&](int i, const Objects::KString& token)
                        { return ConvertInt(token.TextData(), &values[i]); });
}

bool ScriptInterpreter::ConvertStringCSL(const wchar* text, Objects::ListOfPUStrings* list)
{
    // Unlike the numeric lists, a missing text or list counts as success with nothing to add.
    if (!text || !list)
        return true;
    ForEachToken(text, 0x7FFFFFFF,
                 [&](int, const Objects::KString& token)
                 {
                     // Appends interned strings; entries already in the list stay.
                     list->Add(Objects::Intern(token));
                     return true;
                 });
    return true;
}
} // namespace Graphics
} // namespace Vyx
