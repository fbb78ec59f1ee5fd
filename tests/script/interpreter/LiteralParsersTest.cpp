/*
 * Feeds text literals to the static converters of ScriptInterpreter and checks both the success
 * flag and the value written through the out pointer. The scalar tests run tables or single calls,
 * comparing the value only where conversion is expected to succeed. The list test passes a
 * capacity or a name list, and checks which elements are written and which keep their earlier
 * contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace ScriptTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

struct FloatCase
{
    const wchar* text;
    bool ok;
    float value;
};

TEST(LiteralParsersTest, ConvertFloat)
{
    // A minus sign counts wherever it stands, so "3-" gives -3, and empty text is a successful 0.
    // Exponents and hex are refused, as is a space after a digit. The two long numbers lie within
    // a float's range, so their length is what fails them, not their size.
    const FloatCase cases[] = {
        {u"2.50", true, 2.5f},
        {u"-.5", true, -0.5f},
        {u"", true, 0.0f},
        {u" 12", true, 12.0f},
        {u"1 2", false, 0},
        {u"1e3", false, 0},
        {u"0x10", false, 0},
        {u"3-", true, -3.0f},
        {u"0.125", true, 0.125f},
        {u"12345678901234567890123", false, 0},
        {u"1.0000000000000000000001", false, 0},
    };
    for (const FloatCase& k : cases)
    {
        float v = -99.0f;
        EXPECT_EQ(ScriptInterpreter::ConvertFloat(k.text, &v), k.ok) << OS::Utf16ToUtf8(k.text);
        if (k.ok)
        {
            EXPECT_FLOAT_EQ(v, k.value) << OS::Utf16ToUtf8(k.text);
        }
    }
    float v;
    EXPECT_FALSE(ScriptInterpreter::ConvertFloat(nullptr, &v));
}

struct IntCase
{
    const wchar* text;
    bool ok;
    int value;
};

TEST(LiteralParsersTest, ConvertIntAccumulatesWideAndRefusesOverflow)
{
    // In "1-2" the digits gather to 12 and the sign then negates the whole. The lowest int is
    // written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    const IntCase cases[] = {
        {u"1-2", true, -12},
        {u"  7", true, 7},
        {u"", true, 0},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, int(-2147483647 - 1)},
        {u"2147483648", false, 0},
        {u"4294967297", false, 0}, // would wrap to 1 in 32 bits
        {u"99999999999999999999999", false, 0},
        {u"1.5", false, 0},
        {u"1 2", false, 0},
    };
    for (const IntCase& k : cases)
    {
        int v = -99;
        EXPECT_EQ(ScriptInterpreter::ConvertInt(k.text, &v), k.ok) << OS::Utf16ToUtf8(k.text);
        if (k.ok)
        {
            EXPECT_EQ(v, k.value) << OS::Utf16ToUtf8(k.text);
        }
    }
    // Unsigned conversion reaches 4294967295, one below 2 to the 32nd, and refuses a negative
    // number instead of wrapping it.
    unsigned u = 0;
    EXPECT_TRUE(ScriptInterpreter::ConvertUint(u"4294967295", &u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(ScriptInterpreter::ConvertUint(u"4294967296", &u));
    EXPECT_FALSE(ScriptInterpreter::ConvertUint(u"-1", &u));
}

TEST(LiteralParsersTest, ConvertBoolInAnyCase)
{
    bool b = false;
    EXPECT_TRUE(ScriptInterpreter::ConvertBool(u"TRUE", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ScriptInterpreter::ConvertBool(u"False", &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ScriptInterpreter::ConvertBool(u"yes", &b));
    EXPECT_FALSE(ScriptInterpreter::ConvertBool(u"truee", &b));
    // Unlike the number converters, empty text is a failure here.
    EXPECT_FALSE(ScriptInterpreter::ConvertBool(u"", &b));
    EXPECT_FALSE(ScriptInterpreter::ConvertBool(nullptr, &b));
}

TEST(LiteralParsersTest, ListsStopAtTheFirstBadValueAndKeepTheRest)
{
    float f[3] = {9, 9, 9};
    EXPECT_FALSE(ScriptInterpreter::ConvertFloatCSL(u"1,x,3", 3, f));
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[2], 9.0f);

    float g[3] = {7, 7, 7};
    EXPECT_TRUE(ScriptInterpreter::ConvertFloatCSL(u"1,2", 3, g));
    EXPECT_FLOAT_EQ(g[1], 2.0f);
    EXPECT_FLOAT_EQ(g[2], 7.0f) << "a float3 read from two values keeps its third";

    // The count caps what is written: the surplus 5 is ignored and the call still succeeds.
    int i[2] = {0, 0};
    EXPECT_TRUE(ScriptInterpreter::ConvertIntCSL(u"3,4,5", 2, i));
    EXPECT_EQ(i[1], 4);

    Objects::ListOfPUStrings names;
    EXPECT_TRUE(ScriptInterpreter::ConvertStringCSL(u"A, B", &names));
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], Objects::Intern(u"A"));
    EXPECT_EQ(names[1], Objects::Intern(u" B")) << "tokens are not trimmed";
}
} // namespace ScriptTests
