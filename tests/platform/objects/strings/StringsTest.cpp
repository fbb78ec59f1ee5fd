/*
 * Checks KString: construction, copying, comparison, appended numbers, tokens and suffixes, and
 * what is left of a text when no memory can be had. The last test replaces the default allocator
 * with one that refuses, and the allocator's destructor puts the previous one back even if the
 * test ends early.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(KString, ConstructionCopyAndEquality)
{
    KString empty;
    EXPECT_EQ(empty.Length(), 0);
    // An empty string still has a text to point to, so readers need no null check.
    EXPECT_NE(empty.TextData(), nullptr);
    KString a(u"Text_");
    a += -65536;
    EXPECT_EQ(a, u"Text_-65536");
    EXPECT_EQ(KString(0), u"0");
    KString b(a);
    EXPECT_EQ(a, b);
    b += u".32";
    EXPECT_NE(a, b);
    EXPECT_EQ(std::u16string(b.TextData()), u"Text_-65536.32");
    KString c(Intern(u"interned"));
    EXPECT_EQ(c, u"interned");
    EXPECT_EQ(KString(static_cast<const UString*>(nullptr)).Length(), 0);

    KString copy;
    EXPECT_TRUE(copy.Copy(u"abcdef", 3));
    EXPECT_EQ(copy, u"abc");
    // The source points into the string's own storage, so it must not be lost while being copied:
    // "abc" from its second unit on is "bc".
    copy = copy.TextData() + 1; // assigning a part of itself
    EXPECT_EQ(copy, u"bc");
    EXPECT_EQ(u"x" + copy + u"y", KString(u"xbcy"));
}

TEST(KString, TokensAreNotTrimmed)
{
    KString list(u"ScriptPipeRenderer, CellAgent,,Last");
    struct Case
    {
        int index;
        const char16_t* token;
    } cases[] = {{0, u"ScriptPipeRenderer"}, {1, u" CellAgent"}, {2, u""}, {3, u"Last"}, {4, u""}, {-1, u""}};
    // Two separators in a row enclose an empty token, which counts. An index outside 0 to 3 gives
    // an empty text too, so only the count tells the two apart.
    EXPECT_EQ(list.GetTokenCount(u","), 4);
    for (const Case& c : cases)
        EXPECT_EQ(list.GetToken(c.index, u","), c.token) << c.index;
    EXPECT_EQ(KString().GetTokenCount(u","), 0);
    EXPECT_EQ(KString(u"one").GetTokenCount(u","), 1);
}

TEST(KString, SuffixTestsAndNumbers)
{
    KString name(u"Glossy_PSAMP");
    EXPECT_TRUE(name.EndsWithNoCase(u"_PSamp"));
    EXPECT_FALSE(name.EndsWith(u"_PSamp"));
    // A text shorter than the suffix cannot end with it.
    EXPECT_FALSE(KString(u"mp").EndsWithNoCase(u"_PSamp"));
    KString f;
    f += 0.1f;
    f += u"|";
    f += 0.1;
    // The float is written with 9 significant digits and the double with 17.
    EXPECT_EQ(f, u"0.100000001|0.10000000000000001"); // reads back to the same value
}

namespace
{
// Refuses every allocation while installed as the default allocator.
class RefusingAllocator : public IMemoryAllocator
{
public:
    RefusingAllocator() : mPrevious(ObjModel::mDefaultAllocator) { ObjModel::mDefaultAllocator = this; }
    ~RefusingAllocator() override { ObjModel::mDefaultAllocator = mPrevious; }
    void* Allocate(size_t) override { return nullptr; }
    // Blocks freed while this allocator is installed were allocated by the previous one, so they
    // must go back there.
    void Free(void* block) override { mPrevious->Free(block); }

private:
    IMemoryAllocator* mPrevious;
};
} // namespace

TEST(KString, OperationsThatCannotGetMemoryKeepTheText)
{
    KString text(u"kept");
    const char16_t* longer = u"a text much longer than the sixteen units held so far";
    // Installed only after the text exists, as the text could not get storage later. It is also
    // destroyed first, so the previous allocator is back when the text goes.
    RefusingAllocator refuse;
    EXPECT_FALSE(text.Copy(longer, 40));
    EXPECT_EQ(text, u"kept");
    // Assignment does not report the failure as Copy and Append do; the unchanged text is the only
    // sign.
    text = longer;
    EXPECT_EQ(text, u"kept");
    EXPECT_FALSE(text.Append(longer));
    EXPECT_EQ(text, u"kept");
    // What fits in the storage already held needs no memory.
    EXPECT_TRUE(text.Copy(u"fits", 4));
    EXPECT_EQ(text, u"fits");
}
