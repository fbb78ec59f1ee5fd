#include <gtest/gtest.h>

#include <unicode/ubidi.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/devices/fonts/BidiResolver.h"

using namespace Vyx::Devices;

// Levels of whole paragraphs against ICU's implementation of the same
// algorithm, in both paragraph directions.
namespace
{
// ICU's levels, and its visual order of the characters (left to right, as
// logical indices). When a paragraph holds text of one direction only ICU
// leaves every level at the paragraph's: its order is then the one to agree
// with.
struct Icu
{
    std::vector<uint8_t> levels;
    std::vector<int32_t> order;
    bool mixed = false;
};
Icu IcuResolve(const std::u16string& text, bool rightToLeft)
{
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &error);
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                  rightToLeft ? 1 : 0, nullptr, &error);
    Icu out;
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &error);
    out.order.resize(text.size());
    ubidi_getVisualMap(bidi, out.order.data(), &error);
    out.mixed = ubidi_getDirection(bidi) == UBIDI_MIXED;
    if (U_SUCCESS(error))
        out.levels.assign(levels, levels + text.size());
    ubidi_close(bidi);
    return out;
}

// Explicit controls and boundary neutrals are removed by the algorithm:
// their levels are free.
bool Removed(char16_t c)
{
    const BidiClass k = BidiResolver::ClassOf(c);
    return k == BidiClass::BN || k == BidiClass::LRE || k == BidiClass::RLE || k == BidiClass::LRO ||
           k == BidiClass::RLO || k == BidiClass::PDF;
}

void ExpectLevelsAsIcu(const std::u16string& text, bool rightToLeft)
{
    std::vector<uint8_t> levels;
    ASSERT_TRUE(BidiResolver::Resolve(text.data(), uint32_t(text.size()), rightToLeft, levels));
    const Icu icu = IcuResolve(text, rightToLeft);
    const std::vector<uint8_t>& reference = icu.levels;
    ASSERT_EQ(levels.size(), reference.size());
    std::string where;
    char hex[8];
    for (size_t i = 0; i < text.size(); ++i)
        if (icu.mixed && !Removed(text[i]) && levels[i] != reference[i])
        {
            std::snprintf(hex, sizeof hex, "%04X", unsigned(text[i]));
            where += std::string(" U+") + hex + "@" + std::to_string(i) + ":" + std::to_string(levels[i]) + "/" +
                     std::to_string(reference[i]);
        }
    std::string all;
    for (char16_t c : text)
    {
        std::snprintf(hex, sizeof hex, " %04X", unsigned(c));
        all += hex;
    }
    EXPECT_TRUE(where.empty()) << (rightToLeft ? "rtl" : "ltr") << " text" << all << "; ours/ICU's:" << where;
    std::vector<uint32_t> visual;
    ASSERT_TRUE(BidiResolver::VisualOrder(levels.data(), uint32_t(levels.size()), visual));
    std::vector<uint32_t> ours, theirs;
    for (uint32_t i : visual)
        if (!Removed(text[i]))
            ours.push_back(i);
    for (int32_t i : icu.order)
        if (!Removed(text[size_t(i)]))
            theirs.push_back(uint32_t(i));
    EXPECT_EQ(ours, theirs) << (rightToLeft ? "rtl" : "ltr") << " text" << all;
}
} // namespace

TEST(BidiResolver, LevelsAreIcusForMixedText)
{
    const std::u16string salam = u"\u0633\u0644\u0627\u0645", shalom = u"\u05E9\u05DC\u05D5\u05DD";
    const std::u16string cases[] = {
        u"hello world",
        salam + u" " + salam,
        u"abc " + salam + u" 123 def",
        salam + u" abc 123.",
        // Brackets (N0): a pair takes one direction, the marks after it too.
        salam + u" (abc) " + salam,
        u"abc (" + salam + u") def",
        salam + u" (" + salam + u" abc)." ,
        u"(" + salam + u").",
        u"a[b(" + salam + u"]c)",
        salam + u"\u2329abc\u3009\u0301 " + salam,
        // Numbers (W1 to W7).
        salam + u" 1,234.5 $20 %3 -4+5",
        u"\u0661\u0662,\u0663 abc " + salam + u" 12:30",
        u"x \u064E " + salam + u"\u064E 1\u0301",
        // Explicit embeddings, overrides and isolates.
        u"a\u202B" + salam + u" b\u202Cc",
        u"\u202Eabc\u202C " + salam + u" \u202Ddef\u202C",
        u"abc \u2067" + salam + u" def\u2069 ghi",
        salam + u" \u2068abc " + salam + u"\u2069 \u2066" + shalom + u"\u2069",
        u"\u2067abc",
        u"\u2069\u202C" + salam,
        // Tabs and trailing white space (L1).
        salam + u" \tabc \t" + salam + u"  ",
        u"\U0001F600 " + salam + u" \U00010900x",
    };
    for (const std::u16string& text : cases)
        for (bool rtl : {false, true})
            ExpectLevelsAsIcu(text, rtl);
}

// Random paragraphs over a few characters of every class, explicit
// controls among them.
TEST(BidiResolver, LevelsAreIcusForRandomText)
{
    const char16_t pool[] = {u'a', u'Z', 0x05D0, 0x0627, 0x0645, u'1', u'9', 0x0661, 0x06F1, u'+', u'-',
                             u'$', u'%', u',', u'.', u':', 0x064E, 0x0301, 0x200B, 0x0009, u' ', 0x2028,
                             u'!', u'(', u')', u'[', u']', 0x2329, 0x3009, 0x202A, 0x202B, 0x202C, 0x202D,
                             0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    std::mt19937 random(79);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int n = 0; n < 3000; ++n)
    {
        std::u16string text;
        for (int i = length(random); i > 0; --i)
            text += pool[pick(random)];
        for (bool rtl : {false, true})
        {
            ExpectLevelsAsIcu(text, rtl);
            if (HasFailure())
                return;
        }
    }
}

// Text without right-to-left characters or explicit controls needs no
// resolution in a left-to-right paragraph; any one of them does.
TEST(BidiResolver, NeedsResolutionOnlyForRightToLeftTextOrControls)
{
    const std::u16string plain[] = {u"abc 123 (x).", u"\u65E5\u672C \u00E9\u0301 \U0001F600", u"\u200E\u0915\u0940"};
    for (const std::u16string& t : plain)
        EXPECT_FALSE(BidiResolver::NeedsResolution(t.data(), uint32_t(t.size()))) << testing::PrintToString(t);
    const std::u16string needing[] = {u"a \u05D0", u"\u0661", u"x\u200F", u"\u202Bx", u"\u2067", u"\U00010900",
                                      u"\U0001E900", u"\uFB1D"};
    for (const std::u16string& t : needing)
        EXPECT_TRUE(BidiResolver::NeedsResolution(t.data(), uint32_t(t.size()))) << testing::PrintToString(t);
}

TEST(BidiResolver, VisualOrderReversesFromTheHighestLevelDown)
{
    struct Case
    {
        std::vector<uint8_t> levels;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{0, 1, 2, 2, 1, 0}, {0, 4, 2, 3, 1, 5}},
        {{2, 1, 2}, {2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> order;
        ASSERT_TRUE(BidiResolver::VisualOrder(c.levels.data(), uint32_t(c.levels.size()), order));
        EXPECT_EQ(order, c.order);
    }
}
