#include <gtest/gtest.h>

#include <vector>

#include "platform/devices/fonts/KernTable.h"

using namespace Vyx::Devices;

namespace
{
void Put(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v & 0xFF));
}

// A version-0 table of subtables, each with its coverage and pairs.
std::vector<uint8_t> Table(const std::vector<std::pair<uint16_t, std::vector<KernGlyphPair>>>& subtables)
{
    std::vector<uint8_t> b;
    Put(b, 0);
    Put(b, uint16_t(subtables.size()));
    for (const auto& [coverage, pairs] : subtables)
    {
        Put(b, 0);
        Put(b, uint16_t(14 + 6 * pairs.size()));
        Put(b, coverage);
        Put(b, uint16_t(pairs.size()));
        Put(b, 0);
        Put(b, 0);
        Put(b, 0);
        for (const KernGlyphPair& p : pairs)
        {
            Put(b, p.left);
            Put(b, p.right);
            Put(b, uint16_t(p.value));
        }
    }
    return b;
}
} // namespace

TEST(KernTable, ReadsHorizontalPairsOfEverySubtable)
{
    const auto table = Table({{0x0001, {{1, 2, -50}, {3, 4, 20}}}, {0x0004, {{5, 6, 7}}}, {0x0001, {{7, 8, -1}}}});
    std::vector<KernGlyphPair> pairs;
    ASSERT_TRUE(ReadKernTable(table.data(), table.size(), pairs));
    ASSERT_EQ(pairs.size(), 3u); // the cross-stream subtable is skipped
    EXPECT_EQ(pairs[0].left, 1);
    EXPECT_EQ(pairs[0].value, -50);
    EXPECT_EQ(pairs[2].right, 8);
}

TEST(KernTable, MalformedTablesAreReadSafely)
{
    const auto whole = Table({{0x0001, {{1, 2, -50}, {3, 4, 20}}}});
    std::vector<KernGlyphPair> pairs;
    // Every cut of the table reads without going past its end.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(cut));
        const bool read = ReadKernTable(part.data(), part.size(), pairs);
        EXPECT_EQ(read, cut >= 4) << cut;
        EXPECT_LE(pairs.size(), cut < 14 + 6 ? 0u : (cut - 14) / 6) << cut;
    }
    // A pair count far beyond the data, a subtable length of zero, another
    // version and no table at all.
    auto lying = whole;
    lying[10] = 0xFF;
    lying[11] = 0xFF;
    ASSERT_TRUE(ReadKernTable(lying.data(), lying.size(), pairs));
    EXPECT_EQ(pairs.size(), 2u);
    auto endless = Table({{0x0001, {{1, 2, 3}}}, {0x0001, {{4, 5, 6}}}});
    endless[6] = endless[7] = 0;
    ASSERT_TRUE(ReadKernTable(endless.data(), endless.size(), pairs));
    EXPECT_EQ(pairs.size(), 1u);
    auto version1 = whole;
    version1[1] = 1;
    EXPECT_FALSE(ReadKernTable(version1.data(), version1.size(), pairs));
    EXPECT_FALSE(ReadKernTable(nullptr, 100, pairs));
}
