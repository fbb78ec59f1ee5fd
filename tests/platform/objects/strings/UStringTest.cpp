/*
 * Checks that interning gives one pointer per text, so that interned strings can be compared by
 * address. This has to hold for narrow and wide input, for thousands of texts added one after
 * another, and for threads that intern the same new text at the same moment. The tests keep the
 * pointers from first use and compare them with those returned later or to other threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Intern, OnePointerPerText)
{
    UString* a = Intern(u"Vyx.ARenderNode");
    std::u16string copy = u"Vyx.ARenderNode";
    // The copy lies at another address, so the equal pointers show that the lookup goes by
    // content.
    UString* b = Intern(copy.c_str());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Intern(u"Vyx.ARenderNodf"));
    EXPECT_EQ(Intern("Vyx.ARenderNode"), a);
    // With a length given, only the first 15 units count, which are exactly the name.
    EXPECT_EQ(Intern(u"Vyx.ARenderNode and more", 15), a);
    EXPECT_EQ(a->Length(), 15);
    EXPECT_EQ(std::u16string(a->Text()), copy);
    EXPECT_EQ(a->Hash(), UString::HashOf(copy.c_str(), copy.size()));
    // A null pointer gives null, but an empty text has an interned string of its own. The default
    // string view below counts as empty text, not as null.
    EXPECT_EQ(Intern(static_cast<const wchar*>(nullptr)), nullptr);
    UString* empty = Intern(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Length(), 0);
    EXPECT_EQ(empty, Intern(std::u16string_view()));
    EXPECT_EQ(a->ToKString(), KString(u"Vyx.ARenderNode"));

    UStringA* n = InternA("effect");
    EXPECT_EQ(n, InternA(std::string("effect").c_str()));
    EXPECT_STREQ(n->Text(), "effect");
}

TEST(Intern, ManyTextsStayDistinctAcrossGrowth)
{
    std::vector<UString*> first;
    for (int i = 0; i < 5000; ++i)
        first.push_back(Intern(OS::Utf8ToUtf16("grow." + std::to_string(i))));
    for (int i = 0; i < 5000; ++i)
    {
        UString* again = Intern(OS::Utf8ToUtf16("grow." + std::to_string(i)));
        ASSERT_EQ(again, first[i]) << i;
        // Compares the content as well, since a pointer could stay the same while its text was
        // damaged.
        ASSERT_EQ(OS::Utf16ToUtf8(again->Text()), "grow." + std::to_string(i));
    }
}

TEST(Intern, RacingFirstUsesAgreeOnOnePointer)
{
    constexpr int kThreads = 16;
    constexpr int kTexts = 2000;
    std::vector<std::vector<UString*>> seen(kThreads, std::vector<UString*>(kTexts));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                // Waits until every thread has started, so that their first uses overlap.
                while (ready.load() < kThreads)
                {
                }
                // Every thread walks the same fresh texts, some in reverse order,
                // so that first uses collide.
                for (int k = 0; k < kTexts; ++k)
                {
                    // Odd threads run backwards: at k = 0 they begin with text 1999 while the even
                    // ones begin with text 0.
                    int i = (t % 2) ? kTexts - 1 - k : k;
                    // Each thread fills only its own row, which already has its full size, so the
                    // writes need no lock.
                    seen[t][i] = Intern(OS::Utf8ToUtf16("race." + std::to_string(i)));
                }
            });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kTexts; ++i)
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << "text " << i << " thread " << t;
}
