/*
 * Checks the shared text settings: their defaults, the return to them after Release, flag
 * handling, shared ownership of the font alternate and first use by several threads. The settings
 * are global to the process, so the tests that use them begin with Release, after which the next
 * access sees a fresh instance.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "text/settings/TextGlobalSetting.h"

using namespace Vyx::Text;

TEST(TextGlobalSetting, DefaultsAndReleaseBringsThemBack)
{
    TextGlobalSetting::Release();
    EXPECT_EQ(TextGlobalSetting::GetRenderingSetting().TextureSize(), 512u);
    EXPECT_EQ(TextGlobalSetting::GetRenderingSetting().BestQualityCacheCapacity(), 10u);
    EXPECT_EQ(TextGlobalSetting::GetRenderingSetting().MaximumGreekingResolution(), 4u);
    EXPECT_FALSE(TextGlobalSetting::DefaultLayoutManagerSetting().AllowLineBreakInWord());
    EXPECT_TRUE(TextGlobalSetting::DefaultLayoutManagerSetting().AllowLineBreakBetweenScripts());
    EXPECT_EQ(TextGlobalSetting::DefaultLayoutManagerSetting().DefaultTabSpace(), 100.0f);
    EXPECT_EQ(TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice(), 0);
    EXPECT_EQ(TextGlobalSetting::GetFontDeviceSetting().SHXFontDevice(), 2);
    EXPECT_NE(TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction(), nullptr);
    EXPECT_EQ(TextGlobalSetting::Misc().EnableKerning(), 1);
    EXPECT_EQ(TextGlobalSetting::GetFontSubstitutionSetting().Flags(), 0);
    EXPECT_EQ(TextGlobalSetting::DefaultParagraphStyle().LineSpacingStyle, 2);
    EXPECT_TRUE(TextGlobalSetting::DefaultBlockStyle().IsHorizontal);
    EXPECT_EQ(TextGlobalSetting::DefaultTextStyle().Typeface, u"Times New Roman");

    // Changes a value through a setter, one through a returned reference and one list, so that
    // Release has to restore all three sorts.
    TextGlobalSetting::GetRenderingSetting().TextureSize(1024);
    TextGlobalSetting::GlobalAlignment() = 4;
    TextGlobalSetting::SHFontDirectories().Add(TextString(u"/fonts"));
    TextGlobalSetting::Release();
    EXPECT_EQ(TextGlobalSetting::GetRenderingSetting().TextureSize(), 512u);
    EXPECT_EQ(TextGlobalSetting::GlobalAlignment(), 0);
    EXPECT_EQ(TextGlobalSetting::SHFontDirectories().Count(), 0);
}

TEST(TextGlobalSetting, FlagsSetAndClearExactlyTheirBits)
{
    FontSubstitutionSetting s;
    s.SetSetting(1 | 4, true);
    s.SetSetting(32, true);
    s.SetSetting(4, false);
    // Setting 5 and then 32 gives 37; clearing 4 leaves 33.
    EXPECT_EQ(s.Flags(), 1 | 32);
    // One common bit is enough: 5 & 33 is 1, so this is true although bit 4 is off, while 12 & 33
    // is 0.
    EXPECT_TRUE(s.TestSetting(1 | 4));
    EXPECT_FALSE(s.TestSetting(4 | 8));
}

TEST(TextGlobalSetting, ACopySharesTheFontAlternate)
{
    TextGlobalSetting::Release();
    AFontAlternate* alternate = TextGlobalSetting::GetFontDeviceSetting().FontAlternateFunction();
    // Only differences from this count are checked, so the test does not depend on how many
    // references exist already.
    const int refs = alternate->RefCount();
    {
        // The copy lives in its own block, so that its destructor has given the reference back
        // before the last count.
        TextGlobalSetting copy(TextGlobalSetting::Current());
        EXPECT_EQ(copy.FontDevice().FontAlternateFunction(), alternate);
        EXPECT_EQ(alternate->RefCount(), refs + 1);
    }
    EXPECT_EQ(alternate->RefCount(), refs);
    TextGlobalSetting::Release();
}

TEST(TextGlobalSetting, ThreadsRacingOnFirstUseShareOneInstance)
{
    // Without this an instance might already exist, and the threads would not compete to create
    // it.
    TextGlobalSetting::Release();
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed; the elements are compared after every join.
    std::vector<TextGlobalSetting*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &seen] { seen[size_t(t)] = &TextGlobalSetting::Current(); });
    for (auto& t : threads)
        t.join();
    for (auto* s : seen)
        EXPECT_EQ(s, seen[0]);
    TextGlobalSetting::Release();
}
