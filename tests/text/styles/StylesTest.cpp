/*
 * Tests text styles, the cache that gives equal styles one integer key, the descriptors that each
 * change one style field, and the rules for merging typeface names. Floats in a style count as
 * equal within a tolerance close to 1e-10, and the cache has to agree with that while staying
 * fast. New styles get keys counting up from 0, and many checks rely on those exact numbers, so
 * the cache tests share a fixture that starts each of them with an empty cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "tests/text/TextTestSupport.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyle.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// TearDown runs even when an ASSERT ends a test early, so stored styles do not shift the keys of a
// test that follows.
class TextStyleCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { TextStyleCache::Release(); }
    void TearDown() override { TextStyleCache::Release(); }
};
} // namespace

TEST(TextStyle, DefaultsAndEqualityRules)
{
    TextStyle s;
    EXPECT_EQ(s.Typeface, u"Times New Roman");
    EXPECT_EQ(s.Charset, 1);
    EXPECT_EQ(s.Height, 3.0f);
    EXPECT_EQ(s.Weight, 400u);
    EXPECT_EQ(s.Width, 1.0f);
    EXPECT_EQ(s.CharacterSpace, 1.0f);
    EXPECT_EQ(s.Color.w, 1.0f);
    EXPECT_EQ(s.Color.x + s.Color.y + s.Color.z, 0.0f);
    EXPECT_EQ(s.BackgroundColor.x, 1.0f);
    EXPECT_EQ(s.BackgroundColor.w, 0.0f);

    TextStyle t = s;
    EXPECT_TRUE(t == s);
    // The next float above 3 is about 2.4e-7 away, far more than the tolerance, so even one step
    // makes a different style.
    t.Height = std::nextafter(3.0f, 10.0f);
    EXPECT_FALSE(t == s);
    t = s;
    // Negative and positive zero differ in their bits but are equal as values, so comparing styles
    // byte by byte would fail here.
    t.BaselineOffset = -0.0f;
    EXPECT_TRUE(t == s);
    t.UseExtraColor = true;
    EXPECT_FALSE(t == s);

    TextStyle* copy = s.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == s);
    EXPECT_EQ(copy->GetInterface(TextStyle::InterfaceID()), copy);
    // A clone belongs to the caller and is given back through its own Delete.
    copy->Delete();
}

TEST_F(TextStyleCacheTest, EqualStylesShareTheLowestKey)
{
    TextStyleCache* cache = TextStyleCache::Instance();
    TextStyle a, b;
    b.Height = std::nextafter(3.0f, 10.0f);
    EXPECT_EQ(cache->Key(a), 0u);
    EXPECT_EQ(cache->Key(b), 1u);
    // A separate object with the same values finds key 0 instead of taking a new key 2.
    TextStyle again = a;
    EXPECT_EQ(cache->Key(again), 0u);
    EXPECT_EQ(cache->Value(1).Height, b.Height);
}

TEST_F(TextStyleCacheTest, StylesOfThousandsOfSizesAreInternedWithAFewComparisonsEach)
{
    TextStyleCache* cache = TextStyleCache::Instance();
    constexpr int kSizes = 4000;
    // The first pass stores the sizes and the second must find the same keys again. Steps of 1/64
    // are exact in a float here, so no two sizes merge. The 8000 lookups may make fewer than 16000
    // comparisons, under two each on average.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kSizes; ++i)
        {
            TextStyle s;
            s.Height = 1.0f + float(i) / 64.0f;
            ASSERT_EQ(cache->Key(s), uint32_t(i));
        }
    // A walk of the whole table makes about kSizes * kSizes comparisons.
    EXPECT_LT(cache->ComparisonsMade(), uint64_t(4 * kSizes));

    // Sizes so small that the tolerance spans several floats (3e-10 apart,
    // distinct styles), and a style whose width is infinite, which must find
    // its own copy rather than store a new one at every lookup.
    const uint64_t before = cache->ComparisonsMade();
    // These sizes are new to the cache, so their keys go on from 4000.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kSizes; ++i)
        {
            TextStyle s;
            s.Height = float(i + 1) * 3e-10f;
            ASSERT_EQ(cache->Key(s), uint32_t(kSizes + i)) << s.Height;
        }
    // Allows under four comparisons per lookup on average: 32000 for 8000 lookups.
    EXPECT_LT(cache->ComparisonsMade() - before, uint64_t(8 * kSizes));
    TextStyle unbounded;
    // Infinity minus infinity is NaN, so a test on the difference alone would never see this style
    // as equal to its stored copy.
    unbounded.Width = INFINITY;
    const uint32_t key = cache->Key(unbounded);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(cache->Key(unbounded), key);
    // 4000 ordinary sizes, 4000 tiny ones and the single infinite width make 8001.
    EXPECT_EQ(cache->Count(), 2 * kSizes + 1);
}

TEST_F(TextStyleCacheTest, StylesEqualWithinTheToleranceShareTheLowestKey)
{
    TextStyleCache* cache = TextStyleCache::Instance();
    // The pairs lie close to the tolerance on both sides. The float below 0x1p-9 is 2^-33 away,
    // about 1.16e-10, and counts as different. 0.5e-9 plus and minus 0.4e-10 are 0.8e-10 apart and
    // share a key; with 0.6e-10 they are 1.2e-10 apart and do not.
    struct Case
    {
        float first, second;
        bool shared;
    };
    // Heights, then each case's pair under every float field the key judges.
    const Case cases[] = {
        {1e-20f, 3e-20f, true},       // within the tolerance, far apart in bits
        {0.0f, -0.0f, true},          //
        {5e-11f, -4e-11f, true},      // across zero
        {0x1p-9f, std::nextafter(0x1p-9f, 0.0f), false}, // one step apart where steps pass the tolerance
        {2.0f, std::nextafter(2.0f, 3.0f), false},
        {std::nanf(""), std::nanf(""), true},  // a style always equals its copy
        {INFINITY, INFINITY, true},
        {INFINITY, -INFINITY, false},
        {std::nanf(""), 1.0f, false},
        // Tiny values a tolerance apart on the two sides of a multiple of 1e-9.
        {0.5e-9f - 0.4e-10f, 0.5e-9f + 0.4e-10f, true},
        {-1.5e-9f + 0.4e-10f, -1.5e-9f - 0.4e-10f, true},
        {0.5e-9f - 0.6e-10f, 0.5e-9f + 0.6e-10f, false},
    };
    // The cache is not emptied between cases, so a style may get a key issued for an earlier one.
    // Only whether the two keys agree is checked, not their numbers.
    for (const Case& c : cases)
    {
        for (float TextStyle::*field : {&TextStyle::Height, &TextStyle::Width, &TextStyle::BaselineOffset})
        {
            TextStyle a, b;
            // The typeface keeps these styles apart from the colour styles below, which have the
            // default one.
            a.Typeface = u"Case";
            b.Typeface = u"Case";
            a.*field = c.first;
            b.*field = c.second;
            const uint32_t ka = cache->Key(a), kb = cache->Key(b);
            EXPECT_EQ(ka == kb, c.shared) << c.first << " and " << c.second;
            if (c.shared)
            {
                EXPECT_LE(ka, kb);
            }
        }
        TextStyle a, b;
        a.Color.y = c.first;
        b.Color.y = c.second;
        EXPECT_EQ(cache->Key(a) == cache->Key(b), c.shared) << "colour " << c.first << " and " << c.second;
    }
    // A style equal to two stored ones that differ (the tolerance does not
    // chain) gets the lower key, as a walk from key 0 finds it.
    TextStyle low, high, middle;
    // The middle height is 0.75e-10 from each of the others, within the tolerance, while low and
    // high are 1.5e-10 apart. Low is looked up first and so has the lower key.
    low.Height = 0.0f;
    high.Height = 1.5e-10f;
    middle.Height = 0.75e-10f;
    const uint32_t kLow = cache->Key(low), kHigh = cache->Key(high);
    ASSERT_NE(kLow, kHigh);
    EXPECT_EQ(cache->Key(middle), kLow);
}

TEST_F(TextStyleCacheTest, ValueOfAKeyNotIssuedIsReportedNotRead)
{
    VyxTextTest::ReportCapture reports;
    TextStyleCache* cache = TextStyleCache::Instance();
    TextStyle style;
    style.Height = 7.0f;
    // Issues key 0, which makes 1 the first key that is not valid.
    cache->Key(style);
    EXPECT_FALSE(cache->IsValidKey(1));
    EXPECT_FALSE(cache->IsValidKey(kInvalidStyleKey));
    // The stored style has height 7, so a height of 3 shows that the default was answered and not
    // a stored entry.
    EXPECT_EQ(cache->Value(kInvalidStyleKey).Height, 3.0f); // the default style
    EXPECT_TRUE(reports.Has("Error in TextStyleCache::Value: invalid style key."));
    TextStyle out;
    EXPECT_FALSE(cache->Find(5, out));
}

TEST_F(TextStyleCacheTest, KeyOutOfMemoryReportsAndKeepsTheCache)
{
    TextStyleCache* cache = TextStyleCache::Instance();
    TextStyle a, b;
    b.Weight = 700;
    ASSERT_EQ(cache->Key(a), 0u);
    ASSERT_EQ(cache->Key(TextStyle(b)), 1u);
    TextStyle c;
    c.Italic = true;
    VyxTextTest::ReportCapture reports;
    uint32_t key = 0;
    {
        // The allocator that fails exists only inside this block, so the checks and the retry
        // after it can allocate again.
        VyxTest::CountingAllocator allocator;
        // The copy succeeds, growing the table (full at two) does not.
        allocator.FailAfter(2);
        key = cache->Key(c);
    }
    EXPECT_EQ(key, kInvalidStyleKey);
    EXPECT_TRUE(reports.Has("Error in TextStyleCache::Key: out of memory."));
    EXPECT_EQ(cache->Count(), 2);
    // The failed call used up no key: the same style now gets 2, the next in order.
    EXPECT_EQ(cache->Key(c), 2u);
}

TEST_F(TextStyleCacheTest, EightThreadsGetOneKeyPerDistinctStyle)
{
    constexpr int kStyles = 40;
    // Each thread writes only to its own row, sized beforehand, so the results need no lock.
    std::vector<std::vector<uint32_t>> keys(8, std::vector<uint32_t>(kStyles));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &keys]
            {
                for (int k = 0; k < kStyles; ++k)
                {
                    // 7 and 40 have no common factor, so each thread visits every style exactly
                    // once, and t * 13 shifts its start. Thread 1 goes 13, 20, 27, 34, 1 and so
                    // on.
                    const int i = (k * 7 + t * 13) % kStyles; // each thread in its own order
                    TextStyle s;
                    s.Height = float(i + 1);
                    keys[t][i] = TextStyleCache::Instance()->Key(s);
                }
            });
    for (auto& t : threads)
        t.join();
    std::set<uint32_t> distinct;
    for (int i = 0; i < kStyles; ++i)
    {
        for (int t = 1; t < 8; ++t)
            EXPECT_EQ(keys[t][i], keys[0][i]);
        // Which style gets which key depends on timing, so the test asks only that the threads
        // agree, that the 40 keys differ and that each leads back to its height.
        distinct.insert(keys[0][i]);
        EXPECT_EQ(TextStyleCache::Instance()->Value(keys[0][i]).Height, float(i + 1));
    }
    EXPECT_EQ(distinct.size(), size_t(kStyles));
    EXPECT_EQ(TextStyleCache::Instance()->Count(), kStyles);
}

TEST(StyleChangeDescriptors, ApplyEveryKindToItsField)
{
    TextStyle s;
    const vec4<float> red{1, 0, 0, 1};
    ApplyStyleChange(CharsetChangeDescriptor(128), s);
    ApplyStyleChange(PitchChangeDescriptor(2), s);
    ApplyStyleChange(FamilyChangeDescriptor(0x20), s);
    ApplyStyleChange(IsSHXChangeDescriptor(true), s);
    ApplyStyleChange(ColorChangeDescriptor(red), s);
    ApplyStyleChange(HeightChangeDescriptor(5.0f), s);
    ApplyStyleChange(WidthChangeDescriptor(0.5f), s);
    ApplyStyleChange(WeightChangeDescriptor(700u), s);
    ApplyStyleChange(ItalicChangeDescriptor(true), s);
    ApplyStyleChange(ObliqueAngleChangeDescriptor(15.0f), s);
    ApplyStyleChange(UnderlineChangeDescriptor(true), s);
    ApplyStyleChange(StrikethroughChangeDescriptor(true), s);
    ApplyStyleChange(OverlineChangeDescriptor(true), s);
    ApplyStyleChange(CharacterSpaceChangeDescriptor(1.5f), s);
    ApplyStyleChange(BaselineOffsetChangeDescriptor(0.25f), s);
    ApplyStyleChange(BackgroundColorChangeDescriptor(red), s);
    ApplyStyleChange(OrientationChangeDescriptor(90.0f), s);
    // A typeface change is not applied here: the call answers false and the name stays as it was,
    // which the check on Typeface below confirms.
    EXPECT_FALSE(ApplyStyleChange(TypefaceChangeDescriptor(u"Arial"), s));
    EXPECT_EQ(s.Charset, 128);
    EXPECT_EQ(s.Pitch, 2);
    EXPECT_EQ(s.Family, 0x20);
    EXPECT_TRUE(s.IsSHX);
    EXPECT_EQ(s.Color.x, 1.0f);
    EXPECT_EQ(s.Height, 5.0f);
    EXPECT_EQ(s.Width, 0.5f);
    EXPECT_EQ(s.Weight, 700u);
    EXPECT_TRUE(s.Italic && s.Underline && s.Strikethrough && s.Overline);
    EXPECT_EQ(s.ObliqueAngle, 15.0f);
    EXPECT_EQ(s.CharacterSpace, 1.5f);
    EXPECT_EQ(s.BaselineOffset, 0.25f);
    // The default background already has x at 1 but w at 0, so only w shows that the colour was
    // stored.
    EXPECT_EQ(s.BackgroundColor.w, 1.0f);
    EXPECT_EQ(s.Orientation, 90.0f);
    EXPECT_EQ(s.Typeface, u"Times New Roman");

    HeightChangeDescriptor h(2.0f);
    IStyleChangeDescriptor* copy = h.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Type(), TextStyleType::Height);
    EXPECT_EQ(static_cast<HeightChangeDescriptor*>(copy)->Value(), 2.0f);
    // The copy is deleted through the interface pointer, so the interface needs a virtual
    // destructor.
    delete copy;
}

TEST(StyleChangeDescriptors, TypefaceMergingRules)
{
    // A name has a part before the comma and a part after it. An empty part takes the stored one,
    // so ",newbig" on "txt,bigfont" gives "txt,newbig", while a name without a comma replaces
    // everything. The two merges differ only for a lone comma: as a change it drops the second
    // part and gives "txt,", as an override it keeps "txt,bigfont".
    struct Case
    {
        const char16_t* incoming;
        const char16_t* stored;
        const char16_t* change; // a new change meeting a stored one
        const char16_t* shx;    // a shape-font override met with the base
    };
    const Case cases[] = {
        {u"simplex", u"txt,bigfont", u"simplex", u"simplex"},
        {u"simplex,", u"txt,bigfont", u"simplex,bigfont", u"simplex,bigfont"},
        {u",newbig", u"txt,bigfont", u"txt,newbig", u"txt,newbig"},
        {u",", u"txt,bigfont", u"txt,", u"txt,bigfont"},
        {u",newbig", u"txt", u"txt,newbig", u"txt,newbig"},
        {u"simplex,", u"txt", u"simplex,", u"simplex,"},
        {u",big2", u"main,big1", u"main,big2", u"main,big2"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MergeTypefaceChange(c.incoming, c.stored), c.change) << OS::Utf16ToUtf8(c.incoming);
        EXPECT_EQ(MergeSHXTypeface(c.incoming, c.stored), c.shx) << OS::Utf16ToUtf8(c.incoming);
    }
}
