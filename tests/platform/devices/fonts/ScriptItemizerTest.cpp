#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/fonts/ScriptItemizer.h"

using namespace Vyx::Devices;

namespace
{
std::vector<std::u16string> Items(const std::u16string& text, bool rightToLeftParagraph)
{
    std::vector<ScriptItem> items;
    EXPECT_TRUE(ScriptItemizer::Itemize(text.data(), uint32_t(text.size()), items, rightToLeftParagraph));
    std::vector<std::u16string> out;
    uint32_t next = 0;
    for (const ScriptItem& item : items)
    {
        EXPECT_EQ(item.start, next) << "items cover the text in order";
        next = item.start + item.length;
        out.push_back(text.substr(item.start, item.length));
    }
    EXPECT_EQ(next, text.size());
    return out;
}
} // namespace

// Neutral characters between runs of opposite directions take the
// paragraph's direction; between runs of one direction they keep it.
TEST(ScriptItemizer, NeutralsBetweenOppositeDirectionsTakeTheParagraphs)
{
    const std::u16string salam = u"\u0633\u0644\u0627\u0645", shalom = u"\u05E9\u05DC\u05D5\u05DD";
    struct Case
    {
        std::u16string text;
        bool rightToLeft;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {u"hello " + salam + u" world", false, {u"hello ", salam, u" world"}},
        {salam + u" " + salam + u" x", false, {salam + u" " + salam, u" x"}},
        {u"abc " + salam + u".", false, {u"abc ", salam, u"."}},
        {u"(" + salam + u") abc", false, {u"(", salam, u") abc"}},
        {salam + u" " + shalom + u" abc", false, {salam + u" ", shalom, u" abc"}},
        {salam + u" abc " + salam, true, {salam + u" ", u"abc", u" " + salam}},
        {u"abc, def", false, {u"abc, def"}},
        // Digits in right-to-left text keep their order: an item of their
        // own; marks stay with their base.
        {u"abc " + salam + u" 12", false, {u"abc ", salam + u" ", u"12"}},
        {salam + u" 12 " + salam, true, {salam + u" ", u"12", u" " + salam}},
        // A bracket pair takes one direction (N0).
        {salam + u" (abc).", true, {salam + u" (", u"abc", u")."}},
        {u"abc (" + salam + u").", true, {u"abc", u" (" + salam + u")."}},
        {u"\u0628\u064E x", false, {u"\u0628\u064E", u" x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(c.text, c.rightToLeft), c.items) << testing::PrintToString(c.text);
}
