/*
 * Both directions go through one table of formats and names. Text is upper-cased and compared with
 * the names, or, when it is all digits, parsed and compared with the enum values; a format is
 * looked up the other way to get its name. A format without a row in the table is therefore
 * unknown by name and by number alike.
 */
#include "platform/devices/FormatConvertor.h"

#include <string>

namespace Vyx::Devices
{
namespace
{
struct FormatName
{
    Vyx::Objects::EFormat format;
    const char* name;
};

const FormatName kFormats[] = {
    {Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT, "D24_UNORM_S8_UINT"},
    {Vyx::Objects::EFORMAT_D32_FLOAT_S8X24_UINT, "D32_FLOAT_S8X24_UINT"},
    {Vyx::Objects::EFORMAT_D32_FLOAT, "D32_FLOAT"},
    {Vyx::Objects::EFORMAT_D16_UNORM, "D16_UNORM"},
    {Vyx::Objects::EFORMAT_D24_UNORM_X8_UINT, "D24_UNORM_X8_UINT"},
    {Vyx::Objects::EFORMAT_A8_UNORM, "A8_UNORM"},
    {Vyx::Objects::EFORMAT_R8_UNORM, "R8_UNORM"},
    {Vyx::Objects::EFORMAT_R8G8_UNORM, "R8G8_UNORM"},
    {Vyx::Objects::EFORMAT_R16_FLOAT, "R16_FLOAT"},
    {Vyx::Objects::EFORMAT_R16G16_FLOAT, "R16G16_FLOAT"},
    {Vyx::Objects::EFORMAT_R32_FLOAT, "R32_FLOAT"},
    {Vyx::Objects::EFORMAT_R32_UINT, "R32_UINT"},
    {Vyx::Objects::EFORMAT_R32G32_FLOAT, "R32G32_FLOAT"},
    {Vyx::Objects::EFORMAT_R16G16B16A16_FLOAT, "R16G16B16A16_FLOAT"},
    {Vyx::Objects::EFORMAT_R32G32B32_FLOAT, "R32G32B32_FLOAT"},
    {Vyx::Objects::EFORMAT_R32G32B32A32_FLOAT, "R32G32B32A32_FLOAT"},
    {Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, "R8G8B8A8_UNORM"},
    {Vyx::Objects::EFORMAT_R8G8B8A8_UNORM_SRGB, "R8G8B8A8_UNORM_SRGB"},
    {Vyx::Objects::EFORMAT_R10G10B10A2_UNORM, "R10G10B10A2_UNORM"},
    {Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, "B8G8R8A8_UNORM"},
    {Vyx::Objects::EFORMAT_B8G8R8A8_UNORM_SRGB, "B8G8R8A8_UNORM_SRGB"},
    {Vyx::Objects::EFORMAT_B8G8R8X8_UNORM, "B8G8R8X8_UNORM"},
};
} // namespace

Vyx::Objects::EFormat AFormatConvertor::StringToFormat(const wchar* text)
{
    if (!text || !*text)
        return Vyx::Objects::EFORMAT_UNKNOWN;
    std::string upper;
    bool digits = true;
    for (const wchar* p = text; *p; ++p)
    {
        const wchar c = *p;
        // No name in the table has such a character, and refusing it here means the narrowing to
        // char below loses nothing.
        if (c > 127)
            return Vyx::Objects::EFORMAT_UNKNOWN;
        digits = digits && c >= u'0' && c <= u'9';
        upper += char(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    if (digits)
    {
        // At most five digits reach std::stoi, so it cannot overflow: "00046" gives 46, while
        // "000046" has six characters and gives -1.
        const int value = upper.size() < 6 ? std::stoi(upper) : -1;
        for (const FormatName& f : kFormats)
            if (f.format == value)
                return f.format;
        return Vyx::Objects::EFORMAT_UNKNOWN;
    }
    // The prefix goes after upper-casing, so "eformat_r8_unorm" ends as "R8_UNORM". Digits behind
    // the prefix are compared as a name, not as a number.
    if (upper.rfind("EFORMAT_", 0) == 0)
        upper.erase(0, 8);
    for (const FormatName& f : kFormats)
        if (upper == f.name)
            return f.format;
    return Vyx::Objects::EFORMAT_UNKNOWN;
}

const char* AFormatConvertor::FormatToString(Vyx::Objects::EFormat format)
{
    for (const FormatName& f : kFormats)
        if (f.format == format)
            return f.name;
    // EFORMAT_UNKNOWN has no row either, so callers must be ready for null.
    return nullptr;
}

} // namespace Vyx::Devices
