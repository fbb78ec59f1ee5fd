/*
 * Checks that string builders grow past their first capacity, can append a part of themselves, and
 * turn wide text into UTF-8 in the narrow variant.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/objects/strings/StringBuilder.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(StringBuilder, AppendsGrowFromCapacity256)
{
    StringBuilder sb;
    EXPECT_EQ(sb.Capacity(), 256);
    sb += u"DrawOrderWorldNodeAttachment";
    sb += 42;
    EXPECT_EQ(std::u16string(sb.Text()), u"DrawOrderWorldNodeAttachment42");
    for (int i = 0; i < 100; ++i)
        sb.Append(u"0123456789");
    // The name has 28 units and "42" adds 2; a hundred appends of 10 follow.
    EXPECT_EQ(sb.Length(), 30 + 1000);
    // The source lies in the builder's own buffer, which an append may have to replace.
    sb.Append(sb.Text(), 4); // appending a part of itself
    EXPECT_EQ(std::u16string(sb.Text() + sb.Length() - 4), u"Draw");
    sb.Clear();
    EXPECT_TRUE(sb.IsEmpty());
    EXPECT_EQ(sb.Text()[0], 0);

    StringBuilderA xml;
    xml += "<fragment name=\"";
    xml.Append(u"n\u00e4me");
    xml += "\"/>\r\n";
    EXPECT_STREQ(xml.Text(), "<fragment name=\"n\xc3\xa4me\"/>\r\n");
    // Filled through Data() and terminated by SetLength, as a stream read does.
    StringBuilderA raw(8);
    ASSERT_TRUE(raw.Reserve(5));
    std::memcpy(raw.Data(), "abcde", 5);
    raw.SetLength(5);
    EXPECT_STREQ(raw.Text(), "abcde");
}
