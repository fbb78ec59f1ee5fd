/*
 * Checks the text and file helpers of OS: bounded formatting and concatenation, conversion between
 * UTF-8 and UTF-16, wide comparisons, and output to files opened by a wide path. The expected
 * values fix one contract for short buffers: the text is cut, still zero-terminated, and never
 * split inside a character. Formatting calls then return the number of units stored, while the
 * concatenation calls and wcsrtombs_s return 80. Many expected wide strings are built through
 * Utf8ToUtf16, so a change to that conversion can also fail the formatting tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/OS.h"

using namespace Vyx;

namespace
{
std::u16string W(const char* s)
{
    return OS::Utf8ToUtf16(s);
}
} // namespace

TEST(OSFormat, WideConversionsOfEachKind)
{
    wchar buf[256];
    // In a wide format %s takes a wide string. The result counts units without the terminator:
    // "-42" is 3, the colon 1 and "name" 4, giving 8.
    EXPECT_EQ(OS::swprintf_s(buf, 256, u"%d:%s", -42, u"name"), 8);
    EXPECT_EQ(std::u16string(buf), W("-42:name"));

    // 4000000000 does not fit a signed 32-bit int, so %u has to read its argument as unsigned.
    // %5.2f rounds to "3.14" and pads it to five places with one leading space.
    OS::swprintf_s(buf, 256, u"%03d|%u|%x|%X|%5.2f|%g", 7, 4000000000u, 255, 255, 3.14159, 0.5);
    EXPECT_EQ(std::u16string(buf), W("007|4000000000|ff|FF| 3.14|0.5"));

    // Both %s and %ls read wide arguments here, while %hs and %S read narrow ones; mixing them up
    // would read the string with the wrong unit size. %-4s pads "ab" on the right to four units.
    OS::swprintf_s(buf, 256, u"%ls/%hs/%S/%c/%-4s|", u"wide", "narrow", "narrow2", u'Z', u"ab");
    EXPECT_EQ(std::u16string(buf), W("wide/narrow/narrow2/Z/ab  |"));

    OS::swprintf_s(buf, 256, u"%lld %zu %ld %%", -9000000000LL, size_t(12), 77L);
    EXPECT_EQ(std::u16string(buf), W("-9000000000 12 77 %"));

    // Pointers print as 16 upper-case hex digits, zero-padded and without a 0x prefix, whatever
    // the C library of the platform does for %p.
    OS::swprintf_s(buf, 256, u"%p", reinterpret_cast<void*>(0x12AB));
    EXPECT_EQ(std::u16string(buf), W("00000000000012AB"));

    // Each star consumes an int before the value it applies to: width 4 then 5 gives "   5",
    // precision 2 then "xyz" gives "xy".
    OS::swprintf_s(buf, 256, u"%*d|%.*s", 4, 5, 2, u"xyz");
    EXPECT_EQ(std::u16string(buf), W("   5|xy"));
}

TEST(OSFormat, NarrowFormatTakesWideStringsThroughLs)
{
    char buf[64];
    // A narrow format turns a %ls argument into UTF-8, and the result counts bytes: "key=" 4,
    // "wert" 4, the a-umlaut 2 and " #3" 3, so 13.
    int n = OS::sprintf_s(buf, sizeof(buf), "%s=%ls #%d", "key", u"wert\u00e4", 3);
    EXPECT_STREQ(buf, "key=wert\xc3\xa4 #3");
    EXPECT_EQ(n, int(std::strlen(buf)));
}

TEST(OSFormat, BoundedFormattingTruncatesAndTerminates)
{
    wchar buf[8];
    // The filler makes a write beyond the stated capacity of 5 visible at buf[5].
    for (auto& c : buf)
        c = u'#';
    // Capacity 5 holds four units and the zero. The result is those 4 units, not the 11 of the
    // uncut text that standard snprintf would report.
    int n = OS::swprintf_s(buf, 5, u"%s%d", u"abcdef", 12345);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(buf[5], u'#'); // nothing written past the capacity

    char narrow[6];
    std::memset(narrow, '#', sizeof(narrow));
    n = OS::sprintf_s(narrow, 4, "%d", 123456);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(narrow, "123");
    EXPECT_EQ(narrow[4], '#');

    // A cut never leaves half a surrogate pair or half a UTF-8 sequence.
    OS::swprintf_s(buf, 3, u"a%s", u"\U0001F600");
    // Capacity 3 leaves room for two units. After "a" one is free, but the emoji needs two, so it
    // is left out whole.
    EXPECT_EQ(std::u16string(buf), u"a");
    OS::sprintf_s(narrow, 3, "a%s", "\xc3\xa4");
    EXPECT_STREQ(narrow, "a");

    // Without a buffer or any capacity not even the terminator can be stored, which is reported as
    // -1 instead of a length of 0.
    EXPECT_EQ(OS::swprintf_s(nullptr, 10, u"x"), -1);
    EXPECT_EQ(OS::swprintf_s(buf, 0, u"x"), -1);
}

TEST(OSFormat, ConcatenationIsBounded)
{
    char buf[8] = "abc";
    EXPECT_EQ(OS::strcat_s(buf, sizeof(buf), "de"), 0);
    EXPECT_STREQ(buf, "abcde");
    // Five of the seven usable places are taken, so "fg" is still appended and the rest is cut.
    // The 80 signals the cut; it does not mean the buffer was left unchanged.
    EXPECT_EQ(OS::strcat_s(buf, sizeof(buf), "fghij"), 80);
    EXPECT_STREQ(buf, "abcdefg");

    wchar wbuf[6] = u"ab";
    EXPECT_EQ(OS::wcscat_s(wbuf, 6, u"cdefg"), 80);
    EXPECT_EQ(std::u16string(wbuf), u"abcde");
    EXPECT_EQ(OS::wcscpy_s(wbuf, 6, u"xy"), 0);
    EXPECT_EQ(std::u16string(wbuf), u"xy");
}

TEST(OSText, Utf8AndUtf16RoundTripIncludingSurrogatePairs)
{
    const char* utf8 = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // A é € 😀 z
    std::u16string wide = OS::Utf8ToUtf16(utf8);
    ASSERT_EQ(wide.size(), 6u);
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, go into 0xD83D and its lower ten,
    // 0x200, into 0xDE00, so five characters take six units.
    EXPECT_EQ(wide[3], 0xD83D);
    EXPECT_EQ(wide[4], 0xDE00);
    EXPECT_EQ(OS::Utf16ToUtf8(wide), utf8);

    // Malformed input becomes U+FFFD instead of being dropped or overrun.
    EXPECT_EQ(OS::Utf8ToUtf16("a\xff"
                              "b"),
              u"a\uFFFDb");
    // An unfinished three-byte sequence gives one U+FFFD for each of its two bytes, not one for
    // the whole sequence.
    EXPECT_EQ(OS::Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD");
    EXPECT_EQ(OS::Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD"); // overlong
    // A high surrogate with no low one after it is replaced alone; the following x must survive.
    const char16_t lone[] = {0xD800, u'x', 0};
    EXPECT_EQ(OS::Utf16ToUtf8(lone), "\xef\xbf\xbdx");
}

TEST(OSText, MbstowcsCountsAndBounds)
{
    // With a null destination the call only measures, ignoring the capacity of 0: one unit for h
    // and two for the surrogate pair.
    EXPECT_EQ(OS::mbstowcs(nullptr, "h\xf0\x9f\x98\x80", 0), 3u);
    wchar buf[4];
    EXPECT_EQ(OS::mbstowcs(buf, "abcdef", 4), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    char narrow[4];
    EXPECT_EQ(OS::wcstombs(narrow, u"a\u00e9\u00e9", 4), 3u); // the second é does not fit whole
    EXPECT_STREQ(narrow, "a\xc3\xa9");
}

TEST(OSText, WideComparisons)
{
    EXPECT_EQ(OS::wcslen(u"abc"), 3u);
    EXPECT_EQ(OS::wcslen(nullptr), 0u);
    EXPECT_LT(OS::wcscmp(u"abc", u"abd"), 0);
    // Compared as signed 16-bit values, 0xFFFF would be -1 and sort before the letter a.
    EXPECT_GT(OS::wcscmp(u"\uFFFF", u"a"), 0); // code units compare unsigned
    EXPECT_EQ(OS::wcsicmp(u"Hello", u"hELLO"), 0);
    EXPECT_EQ(OS::wcsncmp(u"abcX", u"abcY", 3), 0);
}

TEST(OSFormat, ArrayFormsTakeTheirCapacity)
{
    char narrow[6];
    // The array overloads deduce the capacity from the array type, so six chars hold five
    // characters and the zero. A pointer would not carry that size.
    EXPECT_EQ(OS::sprintf_s(narrow, "%s", "truncated"), 5);
    EXPECT_STREQ(narrow, "trunc");
    wchar wide[4];
    EXPECT_EQ(OS::swprintf_s(wide, u"P::%d", 12), 3);
    EXPECT_EQ(std::u16string(wide), u"P::");
    char cat[5] = "ab";
    OS::strcat_s(cat, "cdef");
    EXPECT_STREQ(cat, "abcd");
}

TEST(OSText, WcsrtombsIsBounded)
{
    const wchar* src = u"d\u00e9j\u00e0";
    char out[16];
    size_t n = 0;
    EXPECT_EQ(OS::wcsrtombs_s(&n, out, sizeof(out), &src, size_t(-1)), 0);
    EXPECT_STREQ(out, "d\xc3\xa9j\xc3\xa0");
    EXPECT_EQ(n, 7u); // six bytes and the zero
    // The source pointer reports progress: it becomes null once the whole string is converted and
    // stays non-null after the cut below.
    EXPECT_EQ(src, nullptr);
    const wchar* again = u"abcdef";
    char small[4];
    EXPECT_EQ(OS::wcsrtombs_s(&n, small, sizeof(small), &again, size_t(-1)), 80);
    EXPECT_STREQ(small, "abc");
    EXPECT_NE(again, nullptr);
    // Measuring with a null destination, limited to two source units: two bytes and the zero make
    // 3.
    EXPECT_EQ(OS::wcsrtombs_s(&n, nullptr, 0, &again, 2), 0);
    EXPECT_EQ(n, 3u);
}

TEST(OSFiles, WidePathsAndFormattedOutput)
{
    std::u16string path = OS::Utf8ToUtf16(std::string(VYX_TEST_OUTPUT_DIR) + "/os_\xc3\xa4_out.txt");
    FILE* f = OS::ufopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(OS::fprintf(f, "%s=%ls %d\n", "key", u"wert", 5), 11);
    // The count is in bytes written, not wide units: two for the a-umlaut in UTF-8 and one for the
    // newline.
    EXPECT_EQ(OS::fwprintf(f, u"%s\n", u"\u00e4"), 3);
    // Closing flushes the buffered output, so the file must be closed before it is opened again
    // for reading.
    std::fclose(f);
    f = OS::ufopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[64] = {};
    size_t n = std::fread(line, 1, sizeof(line) - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(line, n), "key=wert 5\n\xc3\xa4\n");
    EXPECT_EQ(OS::ufopen(u"/nonexistent/dir/file", "r"), nullptr);
    EXPECT_EQ(OS::fprintf(nullptr, "x"), -1);
}
