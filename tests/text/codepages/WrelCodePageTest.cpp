/*
 * Checks the static conversions, character classes and line breaker of WrelCodePage against fixed
 * expected values. Two pieces of state outlive a single test: the list of locales, which grows
 * when a lookup resolves a new one, and the slots handed to user-defined characters. Tests that
 * claim slots reset them first, so their results do not depend on what ran before. The locale list
 * is not reset, so its growth is measured against a count read in the test itself.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/os/LocaleQueries.h"
#include "text/codepages/WrelCodePage.h"

using namespace Vyx;
using namespace Vyx::Text;
using CP = WrelCodePage;

TEST(WrelCodePage, ConversionTables)
{
    struct IntCase
    {
        long got, want;
    };
    // Indices outside a table are part of the contract: CodePageEntry answers 1252 for both 14
    // (its own count) and -1, and LCIDEntry answers 1025 at LCIDCount(). LCIDToLanguage keeps the
    // low 16 bits, so 0x10409 becomes 0x0409.
    const IntCase cases[] = {
        {CP::CharSetToCodePageId(2), 30},   {CP::CharSetToCodePageId(0), 30},  {CP::CharSetToCodePageId(7), 0},
        {CP::CharSetToCodePage(300), 1252}, {CP::CharSetToCodePage(130), 1361}, {CP::CharSetToLCID(130), 1042},
        {CP::CharSetToLCID(129), 1042},     {CP::CharSetToLCID(264), 1096},   {CP::CharSetToLCID(5), 1033},
        {CP::CharSetToCodePageIndex(134), 5}, {CP::CodePageToCharSet(1252), 0}, {CP::CodePageToCharSet(1361), 130},
        {CP::CodePageToLCID(932), 1041},    {CP::CodePageIdToCodePage(45), 1252}, {CP::CodePageIdToCodePage(1000), 1252},
        {CP::CodePageIdToCodePage(4), 0},   {CP::CodePageIdToCodePage(26), 1361}, {CP::CodePageIdToCharSet(38), 128},
        {CP::CodePageIndexToCodePage(2), 950}, {CP::CodePageIndexToCodePage(0), 1252},
        {CP::CodePageIndexToCodePageId(3), 40}, {CP::CodePageEntry(14), 1252}, {CP::CodePageEntry(4), 950},
        {CP::CodePageEntry(-1), 1252},      {CP::CodePageCount(), 14},        {CP::LCIDToCharSet(1041), 128},
        {CP::LCIDToCodePage(1049), 1251},   {CP::LCIDToLanguage(0x10409), 0x0409}, {CP::LanguageToLCID(1042), 1042},
        {CP::LCIDEntry(CP::LCIDCount()), 1025}, {CP::LCIDEntry(159), 1153},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    EXPECT_TRUE(CP::CharSetIsDoubleByte(130));
    EXPECT_FALSE(CP::CharSetIsDoubleByte(161));
    EXPECT_TRUE(CP::CodePageIndexIsDoubleByte(5));
    EXPECT_FALSE(CP::CodePageIndexIsDoubleByte(0));
    EXPECT_TRUE(CP::LanguageIsRtoL(1025));
    EXPECT_TRUE(CP::LanguageIsRtoL(1037));
    EXPECT_FALSE(CP::LanguageIsRtoL(1033));
    EXPECT_EQ(CP::CodePageIdMark(22), u'1');
    EXPECT_EQ(CP::CodePageIdMark(0), u'0');
    // Id 30, to which charset 0 maps above, has no digit as its mark.
    EXPECT_EQ(CP::CodePageIdMark(30), u'?');
}

TEST(WrelCodePage, AMissingLocaleIsResolvedOnceThenFound)
{
    // Read first because earlier lookups may have grown the list. The step of one below also needs
    // 1064 not to have been asked for before in this process; a second lookup adds nothing.
    const int before = CP::LCIDCount();
    EXPECT_GE(before, 160);
    EXPECT_EQ(CP::LCIDToCharSet(1064), 204); // Tajik: not in the table at start
    EXPECT_EQ(CP::LCIDCount(), before + 1);
    // A resolved locale is appended, so it sits at the index that was the old count.
    EXPECT_EQ(CP::LCIDEntry(before), 1064);
    EXPECT_EQ(CP::LCIDToCharSet(1064), 204);
    EXPECT_EQ(CP::LCIDCount(), before + 1);
    // A locale with Unicode text only has ANSI code page 0: charset 1.
    EXPECT_EQ(CP::LCIDToCharSet(1101), 1);
    // A locale nobody knows: charset 0, and nothing stored.
    const int count = CP::LCIDCount();
    EXPECT_EQ(CP::LCIDToCharSet(0x7777), 0);
    EXPECT_EQ(CP::LCIDCount(), count);
}

TEST(WrelCodePage, LanguagesOfCharacters)
{
    // The second argument is the language already in force. It is kept where it suits the
    // character: 0x4E00 stays 1041, but under 1033 it becomes 2052. The Greek 0x0391 gives 1032
    // even under 1041.
    EXPECT_EQ(CP::LanguageFromUnicode(0x0391, 1041), 1032);
    EXPECT_EQ(CP::LanguageFromUnicode(u'A', 1049), 1049);
    EXPECT_EQ(CP::LanguageFromUnicode(0xAC00, 1033), 1042);
    EXPECT_EQ(CP::LanguageFromUnicode(0x4E00, 1041), 1041);
    EXPECT_EQ(CP::LanguageFromUnicode(0x4E00, 1033), 2052);
    EXPECT_EQ(CP::LanguageFromUnicode(u'1', 1049), 1049); // no class
    EXPECT_EQ(CP::LanguageFromUnicode(0x05D0, 1033), 1037);
}

TEST(WrelCodePage, FallbackFontsAndLeadBytes)
{
    EXPECT_EQ(std::u16string(CP::MapFontFromCharset(129, 2)), u",whgtxt");
    EXPECT_EQ(std::u16string(CP::MapFontFromCharset(0, 1)), u"Arial");
    EXPECT_EQ(std::u16string(CP::MapFontFromCharset(0, 2)), u"txt");
    EXPECT_EQ(std::u16string(CP::MapFontFromCharset(222, 2)), u"");
    // A kind without fonts gives null, unlike charset 222 above, which gives an empty string. The
    // pointer is compared directly because a std::u16string must not be built from null.
    EXPECT_EQ(CP::MapFontFromCharset(0, 3), nullptr);

    // Where char is signed, these bytes arrive negative (0x81 as -127), so the range test has to
    // work on the unsigned value.
    EXPECT_TRUE(CP::IsLeadByte(932, char(0x81)));
    EXPECT_FALSE(CP::IsLeadByte(932, char(0xA0)));
    EXPECT_TRUE(CP::IsLeadByte(1361, char(0xD8)));
    EXPECT_FALSE(CP::IsLeadByte(1361, char(0xD5)));
    EXPECT_FALSE(CP::IsLeadByte(936, 'A'));
    EXPECT_FALSE(CP::IsLeadByte(1252, char(0x81)));
    EXPECT_FALSE(CP::IsLeadByte(char(0x81))); // the system code page is 1252
    EXPECT_EQ(OS::GetACP(), 1252u);
}

TEST(WrelCodePage, UserDefinedCharactersMatchCodeAndCodePage)
{
    // Slots are handed out upwards from 0xE800, so the exact values below hold only from an empty
    // table.
    CP::ResetUserDefinedCharacters();
    wchar u = 0;
    ASSERT_TRUE(CP::UnicodeForUserDefinedDBCS(u, 0x8140, 932));
    EXPECT_EQ(u, 0xE800);
    ASSERT_TRUE(CP::UnicodeForUserDefinedDBCS(u, 0x8141, 932));
    EXPECT_EQ(u, 0xE801);
    ASSERT_TRUE(CP::UnicodeForUserDefinedDBCS(u, 0x8140, 932));
    EXPECT_EQ(u, 0xE800);
    // The same code of another code page is another character.
    ASSERT_TRUE(CP::UnicodeForUserDefinedDBCS(u, 0x8140, 950));
    EXPECT_EQ(u, 0xE802);
    uint32_t cp = 0;
    wchar dbcs = 0;
    EXPECT_TRUE(CP::CodepageForUserDefinedUnicode(cp, 0xE802));
    EXPECT_EQ(cp, 950u);
    EXPECT_TRUE(CP::DBCSForUserDefinedUnicode(dbcs, 0xE801));
    EXPECT_EQ(dbcs, 0x8141);
    // The slots span 0xE800 to 0xE8FF; this is one past the end, and 0xE7FF below is one before
    // the start.
    EXPECT_FALSE(CP::DBCSForUserDefinedUnicode(dbcs, 0xE900));
    EXPECT_FALSE(CP::CodepageForUserDefinedUnicode(cp, 0xE7FF));

    // Three slots are taken, so 253 new codes (0x9003 to 0x90FF) fill the 256. The next new code
    // must be refused rather than push out an older one.
    for (int i = 3; i < 256; ++i)
        ASSERT_TRUE(CP::UnicodeForUserDefinedDBCS(u, wchar(0x9000 + i), 936));
    EXPECT_FALSE(CP::UnicodeForUserDefinedDBCS(u, 0xA0A0, 936)); // full
    CP::ResetUserDefinedCharacters();
}

TEST(WrelCodePage, ThreadsClaimingUserDefinedCharactersGetDistinctOnes)
{
    CP::ResetUserDefinedCharacters();
    // Rows are sized before the threads start and each thread writes only its own, so the test
    // needs no lock. The 128 codes, 0x8100 to 0x817F, are all different and fit in the 256 slots.
    std::vector<std::vector<wchar>> got(8, std::vector<wchar>(16));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &got]
            {
                for (int k = 0; k < 16; ++k)
                    CP::UnicodeForUserDefinedDBCS(got[size_t(t)][size_t(k)], wchar(0x8100 + t * 16 + k), 932);
            });
    for (auto& t : threads)
        t.join();
    std::vector<bool> used(256, false);
    for (const auto& row : got)
        for (wchar u : row)
        {
            // Must stop the test on failure, since the value indexes the vector below. An entry
            // left at 0 is caught here too.
            ASSERT_GE(u, 0xE800);
            ASSERT_LT(u, 0xE900);
            EXPECT_FALSE(used[u - 0xE800]);
            used[u - 0xE800] = true;
        }
    CP::ResetUserDefinedCharacters();
}

TEST(WrelCodePage, LineBreakClassesKeepTheTellingRows)
{
    // Plain int, because code points up to 0x10FFFF do not fit a 16-bit character.
    struct Row
    {
        int ch, cls;
    };
    const Row rows[] = {{0x0009, 15}, {0x000A, 22}, {0x000B, 27}, {0x000C, 27}, {0x2028, 27}, {0x2029, 27},
                        {0x000D, 21}, {0x0020, 26}, {0x0085, 23}, {0x00A7, 29}, {0x0E01, 28}, {0x3001, 1},
                        {0x3005, 4},  {0x3042, 12}, {0x4E00, 12}, {0xD800, 12}, {0xE000, 25}, {0xF8FF, 25},
                        {0xFEFF, 20}, {0xFF00, 20}, {0xFFFC, 24}, {0xFFFD, 29}, {0xFFFF, 29}, {0xF0000, 25},
                        {0x10FFFD, 25}, {0x10FFFF, 12}, {'A', 11}, {'1', 10}, {'(', 0}};
    for (const Row& r : rows)
        EXPECT_EQ(CP::LineBreakClass(r.ch), r.cls) << std::hex << r.ch;
}

TEST(WrelCodePage, AnalyzeLineBreaks)
{
    // These numbers must match what LineBreakClass returns ('A' is 11, '1' is 10, '(' is 0), since
    // they are the breaker's input.
    enum
    {
        OP = 0, CL = 1, NU = 10, AL = 11, ID = 12, CM = 19, LF = 22, SP = 26, BK = 27, SA = 28, AI = 29
    };
    struct Case
    {
        // Entry i of breaks describes the place after character i: 3 forbids a break, 1 allows one
        // across a space, 0 allows one directly. AL SP AL therefore gives 3, 1, 0. The last
        // processed entry is 0 in every case.
        std::vector<int> classes;
        std::vector<int> breaks;
        int processed;
    };
    const Case cases[] = {
        {{AL, SP, AL}, {3, 1, 0}, 3},
        {{AL, SP, OP}, {3, 0, 0}, 3},
        {{OP, AL}, {3, 0}, 2},
        {{BK, AL}, {0}, 1},
        {{AL, AL, BK, AL}, {3, 3, 0}, 3},          // no break before the hard break, stop after it
        {{ID, ID}, {0, 0}, 2},
        {{AL, CL}, {3, 0}, 2},
        {{AL, SP, CM, AL}, {0, 3, 0, 0}, 4},       // a mark after a space stands for an ideograph
        {{AI, NU}, {3, 0}, 2},                     // ambiguous as alphabetic
        {{SP, AL}, {3, 0}, 2},                     // a leading space as a word joiner
        {{AL, SA, SA, SA, SP, AL}, {3, 3, 3, 3, 1, 0}, 6},
        {{SA, SA}, {3, 0}, 2},
        {{AL, LF, AL}, {3, 0}, 2},
    };
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n)
    {
        const Case& c = cases[n];
        // No case expects -1, so an entry the breaker failed to write shows up. Entries beyond the
        // processed count are cut off before comparing.
        std::vector<int> breaks(c.classes.size(), -1);
        EXPECT_EQ(CP::AnalyzeLineBreaks(c.classes.data(), breaks.data(), int(c.classes.size())), c.processed)
            << "case " << n;
        breaks.resize(size_t(c.processed));
        EXPECT_EQ(breaks, c.breaks) << "case " << n;
    }
    int b = 0;
    EXPECT_EQ(CP::AnalyzeLineBreaks(nullptr, &b, 0), 0);
}
