/*
 * Checks lists of interned name pointers and of strings held by value, up to a copy that outlives
 * the clearing of its source.
 */
#include <gtest/gtest.h>

#include "platform/objects/containers/Lists.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Lists, NamesByPointerAndOwnedStrings)
{
    ListOfPUStrings names;
    std::u16string text = u"ScriptPipeRenderer";
    EXPECT_TRUE(names.Add(Intern(text.c_str())));
    // A second literal with the same characters interns to an entry that compares equal.
    EXPECT_TRUE(names.Contains(Intern(u"ScriptPipeRenderer")));
    EXPECT_FALSE(names.Contains(Intern(u"CellAgent")));

    ListOfStrings strings;
    for (int i = 0; i < 20; ++i)
    {
        KString s(u"name.");
        s += i;
        EXPECT_TRUE(strings.Add(s));
    }
    EXPECT_EQ(strings.Count(), 20);
    EXPECT_EQ(strings[13], u"name.13");
    ListOfStrings copy(strings);
    strings.Clear();
    EXPECT_EQ(copy[19], u"name.19"); // the copy owns its own strings
}
