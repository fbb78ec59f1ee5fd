/*
 * Walks the subtables of a `kern` table by their stated lengths and collects the pairs of those
 * holding plain horizontal kerning, in table order and with duplicates kept.
 */
#include "platform/devices/fonts/KernTable.h"

namespace Vyx::Devices
{
namespace
{
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
} // namespace

bool ReadKernTable(const uint8_t* table, size_t length, std::vector<KernGlyphPair>& out)
{
    out.clear();
    if (!table || length < 4 || U16(table) != 0)
        return false;
    const size_t tables = U16(table + 2);
    size_t at = 4;
    for (size_t t = 0; t < tables && at + 6 <= length; ++t)
    {
        const size_t subLength = U16(table + at + 2);
        const uint16_t coverage = U16(table + at + 4);
        // Horizontal kerning values of format 0 (not minimum, not cross-stream).
        if ((coverage >> 8) == 0 && (coverage & 0x7) == 0x1 && at + 14 <= length)
        {
            // The pairs start 14 bytes in: six of subtable header, then four 16-bit fields, of
            // which only the first, the pair count, is read.
            const size_t pairs = U16(table + at + 6);
            size_t q = at + 14;
            for (size_t k = 0; k < pairs && q + 6 <= length; ++k, q += 6)
                out.push_back({U16(table + q), U16(table + q + 2), int16_t(U16(table + q + 4))});
        }
        // A subtable shorter than its header ends the table.
        if (subLength < 6)
            break;
        // A length reaching past the table makes the loop test fail, which ends the walk with the
        // pairs found so far.
        at += subLength;
    }
    return true;
}

} // namespace Vyx::Devices
