/*
 * Exercises text runs and the lists that link them. Style changes are stored on a run, merged by
 * kind, and resolved against a base key into a key of the shared style cache. Copies and pieces of
 * a run either get characters of their own or point into another run's buffer, and a capacity of 0
 * tells the second case. Metrics hang on a run and are dropped or marked stale when it changes.
 * The cache and the metrics services are static state, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "tests/text/TextTestSupport.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/model/TextRunList.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
// Metrics that count their copies and report what their run asks.
class FakeMetrics : public ATextRunMetrics
{
public:
    // The type is handed back by Type(), which lets a test see what kind of metrics a run asked
    // for.
    FakeMetrics(ATextRun* run, uint32_t key, int type) : ATextRunMetrics(run, key), mType(type) {}
    ATextRunMetrics* Clone() const override { return new FakeMetrics(*this); }
    int Type() const override { return mType; }
    uint32_t CalculateMetrics(bool, bool, bool) override { return 1; }
    bool GetCaretPosition(uint32_t, bool, float&) override { return false; }
    uint32_t AcquireIndices() override { return 1; }
    bool CalculateExtents(float, float, bool, bool) override { return true; }
    bool HasGlyph(int) override { return true; }
    bool GenerateOutlines(bool, bool, Objects::ListOfCurves<float>&) override { return true; }

private:
    // Private, so outside code can copy the metrics only through Clone.
    FakeMetrics(const FakeMetrics&) = default;
    int mType;
};

AutoPtr<IStyleChangeDescriptor> Typeface(const char16_t* name)
{
    return AutoPtr<IStyleChangeDescriptor>(new TypefaceChangeDescriptor(name));
}

AutoPtr<IStyleChangeDescriptor> Height(float h)
{
    return AutoPtr<IStyleChangeDescriptor>(new HeightChangeDescriptor(h));
}

// The caller owns the returned run. The tests give it to an AutoPtr or to a list that ends with
// ReleaseAll.
ATextRun* OwningRun(const char16_t* text)
{
    auto* run = new ATextRun();
    // The length stops at the first NUL, so a text with a NUL inside has to go through SetText
    // with an explicit length.
    run->SetText(text, uint32_t(OS::wcslen(text)));
    return run;
}

class RunsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dropping the cache first means that keys left by an earlier test cannot be mistaken for
        // keys of this one. The base key then stands for a default style.
        TextStyleCache::Release();
        mBase = TextStyleCache::Instance()->Key(TextStyle());
    }
    void TearDown() override
    {
        // Services set by one test would otherwise stay in force for the next, and the metrics
        // test begins by expecting none.
        ATextRun::SetMetricsServices({});
        TextStyleCache::Release();
    }
    uint32_t mBase = 0;
};
} // namespace

TEST_F(RunsTest, StyleChangesReplaceByKindAndDropTheMetrics)
{
    ATextRun run;
    run.TextRunMetrics(new FakeMetrics(&run, 0, 1));
    EXPECT_EQ(run.AddTextStyleChange(Height(5.0f)), kTextSuccess);
    EXPECT_EQ(run.TextRunMetrics(), nullptr);
    // New metrics are attached again to show that replacing a change drops them just as adding the
    // first one does.
    run.TextRunMetrics(new FakeMetrics(&run, 0, 1));
    EXPECT_EQ(run.AddTextStyleChange(Height(6.0f)), kTextSuccess);
    EXPECT_EQ(run.TextStyleChangeCount(), 1);
    EXPECT_EQ(run.TextRunMetrics(), nullptr);
    auto* h = static_cast<HeightChangeDescriptor*>(run.GetTextStyleChangeByType(TextStyleType::Height));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Value(), 6.0f);
    EXPECT_EQ(run.GetTextStyleChangeByIndex(1), nullptr);
}

TEST_F(RunsTest, TypefaceChangesMergeWithTheStoredOne)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* added;
        const char16_t* result;
    };
    // An empty half of the added name keeps the stored half: ",big2" over "main,big1" gives
    // "main,big2", and "other," gives "other,big1". A stored name without a comma gains its second
    // half from the added one.
    for (const Case& c : {Case{u"main,big1", u",big2", u"main,big2"}, Case{u"main,big1", u"other,", u"other,big1"},
                          Case{u"main", u",big2", u"main,big2"}})
    {
        ATextRun run;
        run.AddTextStyleChange(Typeface(c.stored));
        run.AddTextStyleChange(Typeface(c.added));
        ASSERT_EQ(run.TextStyleChangeCount(), 1);
        EXPECT_EQ(static_cast<TypefaceChangeDescriptor*>(run.GetTextStyleChangeByIndex(0))->Value(), c.result);
    }
}

TEST_F(RunsTest, RemovingStyleChanges)
{
    VyxTextTest::ReportCapture reports;
    ATextRun run;
    // With no changes at all, removing index 0 counts as success. Once the list holds two entries,
    // index 2 is past the end and fails with a report.
    EXPECT_EQ(run.RemoveTextStyleChangeByIndex(0), kTextSuccess);
    run.AddTextStyleChange(Height(5.0f));
    run.AddTextStyleChange(Typeface(u"Arial"));
    EXPECT_EQ(run.RemoveTextStyleChangeByIndex(2), kTextFailure);
    EXPECT_TRUE(reports.Has(
        "Error in ATextRun::RemoveTextStyleChangeByIndex: fail in removing IStyleChangeDescriptor."));
    EXPECT_EQ(run.RemoveTextStyleChangeByType(TextStyleType::Height), kTextSuccess);
    // Removing the height at index 0 moves the typeface down into its place, so indexes held
    // across a removal go out of date.
    EXPECT_EQ(run.GetTextStyleChangeByIndex(0)->Type(), TextStyleType::Typeface);
    // Removing a kind that is no longer there is a success too, unlike an index past the end.
    EXPECT_EQ(run.RemoveTextStyleChangeByType(TextStyleType::Height), kTextSuccess);
}

TEST_F(RunsTest, StyleKeyOfARun)
{
    ATextRun plain;
    EXPECT_EQ(plain.GetTextStyleKey(mBase), mBase);
    ATextRun emptied;
    emptied.AddTextStyleChange(Height(5.0f));
    emptied.RemoveTextStyleChangeByIndex(0);
    // A list that was filled and then emptied behaves like one never used: the base key comes back
    // unchanged.
    EXPECT_EQ(emptied.GetTextStyleKey(mBase), mBase);

    ATextRun run;
    run.AddTextStyleChange(Height(5.0f));
    run.AddTextStyleChange(Typeface(u"Arial,Bold"));
    const uint32_t key = run.GetTextStyleKey(mBase);
    EXPECT_NE(key, mBase);
    const TextStyle& style = TextStyleCache::Instance()->Value(key);
    EXPECT_EQ(style.Height, 5.0f);
    // Over this base the part after the comma is dropped. The SHX base below keeps both halves, so
    // there ",newbig" replaces just the second one.
    EXPECT_EQ(style.Typeface, u"Arial");

    TextStyle shx;
    shx.IsSHX = true;
    shx.Typeface = u"txt,bigfont";
    ATextRun shxRun;
    shxRun.AddTextStyleChange(Typeface(u",newbig"));
    EXPECT_EQ(TextStyleCache::Instance()->Value(shxRun.GetTextStyleKey(TextStyleCache::Instance()->Key(shx))).Typeface,
              u"txt,newbig");

    // A base key the cache never issued is a failure, not a read.
    EXPECT_EQ(run.GetTextStyleKey(kInvalidStyleKey), kInvalidStyleKey);
    // A run without changes normally hands the base key straight back, yet the key must still be
    // checked first.
    EXPECT_EQ(plain.GetTextStyleKey(99), kInvalidStyleKey);
}

TEST_F(RunsTest, EveryKindOfChangeResolvesIntoTheRunsStyle)
{
    const vec4<float> red{1, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    ATextRun run;
    IStyleChangeDescriptor* changes[] = {
        new TypefaceChangeDescriptor(u"Arial"),   new CharsetChangeDescriptor(161),
        new PitchChangeDescriptor(1),             new FamilyChangeDescriptor(0x30),
        new IsSHXChangeDescriptor(false),         new ColorChangeDescriptor(red),
        new HeightChangeDescriptor(4.5f),         new WidthChangeDescriptor(0.8f),
        new WeightChangeDescriptor(700u),         new ItalicChangeDescriptor(true),
        new ObliqueAngleChangeDescriptor(12.0f),  new UnderlineChangeDescriptor(true),
        new StrikethroughChangeDescriptor(true),  new OverlineChangeDescriptor(true),
        new CharacterSpaceChangeDescriptor(1.2f), new BaselineOffsetChangeDescriptor(0.3f),
        new BackgroundColorChangeDescriptor(grey), new OrientationChangeDescriptor(90.0f),
    };
    for (IStyleChangeDescriptor* c : changes)
        ASSERT_EQ(run.AddTextStyleChange(AutoPtr<IStyleChangeDescriptor>(c)), kTextSuccess);
    // Each descriptor is of a different kind. If two shared a kind, the later would replace the
    // earlier and the count would fall below 18.
    EXPECT_EQ(run.TextStyleChangeCount(), 18);
    const TextStyle& s = TextStyleCache::Instance()->Value(run.GetTextStyleKey(mBase));
    EXPECT_EQ(s.Typeface, u"Arial");
    EXPECT_EQ(s.Charset, 161);
    EXPECT_EQ(s.Pitch, 1);
    EXPECT_EQ(s.Family, 0x30);
    EXPECT_FALSE(s.IsSHX);
    EXPECT_EQ(s.Color.x, 1.0f);
    EXPECT_EQ(s.Height, 4.5f);
    EXPECT_EQ(s.Width, 0.8f);
    EXPECT_EQ(s.Weight, 700u);
    EXPECT_TRUE(s.Italic && s.Underline && s.Strikethrough && s.Overline);
    EXPECT_EQ(s.ObliqueAngle, 12.0f);
    EXPECT_EQ(s.CharacterSpace, 1.2f);
    EXPECT_EQ(s.BaselineOffset, 0.3f);
    EXPECT_EQ(s.BackgroundColor.x, 0.5f);
    EXPECT_EQ(s.Orientation, 90.0f);
    // The two fields without a descriptor come from the base.
    EXPECT_FALSE(s.UseExtraColor);
    EXPECT_EQ(s.Escapement, 0.0f);
}

TEST_F(RunsTest, PiecesOfRunsOwnOrShareTheirCharacters)
{
    AutoPtr<ATextRun> owner(OwningRun(u"\tabc"));
    owner->TabCount(1);
    owner->TabInfo(new Tabstop{2, 40.0f});
    // Each item holds from its position up to the next one: 11 covers characters 0 and 1, and 22
    // starts at character 2.
    owner->GetScriptInfo().Add({0, 11});
    owner->GetScriptInfo().Add({2, 22});

    ATextRun tab;
    // The piece holds just the tab, so the tab count and a tab stop come along, while the
    // character goes into a buffer of its own.
    EXPECT_EQ(tab.CopyPartOfRun(*owner, 0, 1), kTextSuccess);
    EXPECT_EQ(tab.StringLength(), 1u);
    EXPECT_EQ(tab.TabCount(), 1u);
    ASSERT_NE(tab.TabInfo(), nullptr);
    EXPECT_EQ(tab.TabInfo()->Position, 40.0f);
    EXPECT_NE(tab.TextStringStart(), owner->TextStringStart());

    ATextRun rest;
    EXPECT_EQ(rest.CopyPartOfRun(*owner, 1, 3), kTextSuccess);
    // This piece starts behind the tab and therefore carries no tab data.
    EXPECT_EQ(rest.TabCount(), 0u);
    EXPECT_EQ(rest.TabInfo(), nullptr);
    EXPECT_EQ(rest.StringCapacity(), 3u);
    // Four units are compared for three characters. The capacity of 3 leaves out the terminator,
    // which is stored all the same.
    EXPECT_EQ(std::memcmp(rest.TextStringStart(), u"abc", 4 * sizeof(char16_t)), 0); // terminated
    // The item in force at the cut starts the piece; the later one follows.
    ASSERT_EQ(rest.GetScriptInfo().Count(), 2);
    EXPECT_EQ(rest.GetScriptInfo()[0].Position, 0);
    EXPECT_EQ(rest.GetScriptInfo()[0].Analysis, 11u);
    // Positions are relative to the piece: the item at 2 in the owner lands at 2 - 1 = 1.
    EXPECT_EQ(rest.GetScriptInfo()[1].Position, 1);
    EXPECT_EQ(rest.GetScriptInfo()[1].Analysis, 22u);

    ATextRun view; // points into characters owned elsewhere
    // Setting the pointer directly leaves the capacity at 0, which marks the run as not owning its
    // characters.
    view.TextStringStart(rest.TextStringStart());
    view.StringLength(3);
    ATextRun shared;
    shared.CopyPartOfData(view, 1, 2);
    // A piece of a run that owns nothing points into the same buffer, one character on. It is
    // valid only while rest keeps that buffer.
    EXPECT_EQ(shared.TextStringStart(), rest.TextStringStart() + 1);
    EXPECT_EQ(shared.StringCapacity(), 0u);
    EXPECT_EQ(shared.StringLength(), 2u);
}

TEST_F(RunsTest, CopyPartOfDataNeverClaimsCharactersItDoesNotHold)
{
    VyxTextTest::ReportCapture reports;
    AutoPtr<ATextRun> owner(OwningRun(u"abcd"));
    ATextRun piece;
    // Ten characters are asked for from index 2, but just 4 - 2 = 2 are left. The piece is cut to
    // 2 and the shortfall reported, while the status is still success.
    EXPECT_EQ(piece.CopyPartOfData(*owner, 2, 10), kTextSuccess);
    EXPECT_TRUE(reports.Has("Error in ATextRun::ATextRun: string copy error."));
    EXPECT_EQ(piece.StringLength(), 2u);
    EXPECT_EQ(piece.TextStringStart()[0], u'c');

    ATextRun view;
    // Index 5 lies beyond the two characters of the source, so nothing is left to take and the
    // length becomes 0.
    view.CopyPartOfData(piece, 5, 1);
    EXPECT_EQ(view.StringLength(), 0u);

    // Out of memory: 2, and the run holds no characters.
    reports.Clear();
    ATextRun failed;
    Vyx_Text_Status status = 0;
    {
        VyxTest::CountingAllocator allocator;
        allocator.Fail(true);
        status = failed.CopyPartOfData(*owner, 0, 3);
    }
    EXPECT_EQ(status, kTextOutOfMemory);
    EXPECT_TRUE(reports.Has("Error in ATextRun::ATextRun: out of memory."));
    EXPECT_EQ(failed.StringLength(), 0u);
    EXPECT_EQ(failed.TextStringStart(), nullptr);
}

TEST_F(RunsTest, OutOfMemoryPathsReportAndReturnTwo)
{
    VyxTextTest::ReportCapture reports;
    ATextRun run;
    run.AddTextStyleChange(Height(2.0f));
    run.AddTextStyleChange(Typeface(u"Arial"));
    Vyx_Text_Status add = 0, copy = 0;
    ATextRun other;
    {
        // The descriptor is made before the allocator starts to fail, so that the failure can only
        // come from the run's own work.
        AutoPtr<IStyleChangeDescriptor> width(new WidthChangeDescriptor(0.5f));
        VyxTest::CountingAllocator allocator;
        allocator.Fail(true);
        add = run.AddTextStyleChange(width); // the list is full at two
        copy = other.CopyStyle(run);
    }
    EXPECT_EQ(add, kTextOutOfMemory);
    EXPECT_EQ(copy, kTextOutOfMemory);
    EXPECT_TRUE(reports.Has("Error in ATextRun::AddTextStyleChange: out of memory."));
    EXPECT_TRUE(reports.Has("Error in ATextRun::CopyStyle: out of memory."));
    EXPECT_EQ(run.TextStyleChangeCount(), 2); // nothing held is lost
}

TEST_F(RunsTest, CopiesAndAssignment)
{
    // A copy takes StringLength characters, a NUL among them.
    const char16_t text[] = {u'a', 0, u'b'};
    ATextRun source;
    source.SetText(text, 3);
    source.AddTextStyleChange(Height(4.0f));
    source.TextRunMetrics(new FakeMetrics(&source, 0, 1));
    ATextRun copy(source);
    EXPECT_EQ(copy.StringLength(), 3u);
    EXPECT_EQ(copy.TextStringStart()[2], u'b');
    EXPECT_NE(copy.TextStringStart(), source.TextStringStart());
    EXPECT_EQ(copy.TextStyleChangeCount(), 1);
    ASSERT_NE(copy.TextRunMetrics(), nullptr);
    // The cloned metrics must refer to the new run; left pointing at the source they would measure
    // the wrong text.
    EXPECT_EQ(copy.TextRunMetrics()->Run(), &copy);

    // Assignment transfers the buffer: one owner, so one free.
    ATextRun target;
    const char16_t* buffer = source.TextStringStart();
    // The source is changed by being assigned from: its buffer and its style changes both move,
    // which leaves it with a null pointer and an empty list.
    target = source;
    EXPECT_EQ(target.TextStringStart(), buffer);
    EXPECT_NE(target.StringCapacity(), 0u);
    EXPECT_EQ(source.StringCapacity(), 0u);
    EXPECT_EQ(source.TextStringStart(), nullptr);
    EXPECT_EQ(target.TextStyleChangeCount(), 1);
    EXPECT_EQ(source.TextStyleChangeCount(), 0);

    // Setters mark the metrics stale; a tab count above 1 is refused.
    auto* metrics = new FakeMetrics(&target, 0, 1);
    // The flags are set beforehand so that clearing some of them can be seen.
    metrics->SetFlags(0x1FF, true);
    target.TextRunMetrics(metrics);
    // Changing the length keeps the metrics object and clears just its stale-on-change flags, so
    // the local pointer stays usable. Adding a style change would have dropped the object.
    target.StringLength(2);
    EXPECT_EQ(metrics->Flags() & ATextRunMetrics::kStaleOnChange, 0u);
    EXPECT_TRUE(metrics->TestFlags(ATextRunMetrics::ExtentsValid));
    target.TabCount(2);
    EXPECT_EQ(target.TabCount(), 0u);
}

TEST_F(RunsTest, RunListOperations)
{
    ATextRun a, b, c, d;
    TextRunList list;
    list.Add(&a);
    EXPECT_EQ(list.GetPrevRun(&a), nullptr);
    // Removing the only run has to clear both ends of the list.
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(list.Begin(), nullptr);
    EXPECT_EQ(list.End(), nullptr);

    list.Add(&a);
    list.Add(&c);
    // The new run goes behind the one named first; a null there puts it at the front.
    list.Insert(&a, &b);  // a b c
    list.Insert(nullptr, &d); // d a b c
    EXPECT_EQ(list.Begin(), &d);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetPrevRun(&b), &a);
    EXPECT_TRUE(list.Remove(&c));
    // Taking out the last run moves the end back to b and cuts b's link, so a walk along the list
    // cannot reach c.
    EXPECT_EQ(list.Last(), &b);
    EXPECT_EQ(b.NextTextRun(), nullptr);
    // A run that is not in the list is refused, and so is replacing one further down.
    EXPECT_FALSE(list.Remove(&c));
    EXPECT_TRUE(list.Replace(&d, &c)); // c a b
    EXPECT_EQ(list.Begin(), &c);
    EXPECT_EQ(c.NextTextRun(), &a);
    // The replaced run gives up its link, so it can be used elsewhere without dragging the old
    // chain along.
    EXPECT_EQ(d.NextTextRun(), nullptr);
    EXPECT_FALSE(list.Replace(&d, &c));
    // Clear and not ReleaseAll, because these runs live on the stack and must not be destroyed by
    // the list.
    list.Clear();
}

TEST_F(RunsTest, ReleaseAllDestroysTheRunsAndForgetsTheEnds)
{
    TextRunList list;
    list.Add(OwningRun(u"one"));
    list.Add(OwningRun(u"two"));
    TextRunList copy;
    // The clone makes runs of its own in the same order, which is why each list needs its own
    // ReleaseAll.
    EXPECT_TRUE(copy.DeepClone(list));
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_NE(copy.Begin(), list.Begin());
    EXPECT_EQ(copy.Last()->TextStringStart()[0], u't');
    list.ReleaseAll();
    EXPECT_EQ(list.Begin(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    copy.ReleaseAll();
}

TEST_F(RunsTest, MetricsComeFromTheFontServicesWithTheirFallback)
{
    ATextRun run;
    EXPECT_EQ(run.CreateTextRunMetrics(mBase), nullptr); // no font subsystem

    // Static so that the lambda below can use it without a capture. It is assigned later and not
    // initialised here, because a static initialiser would run only once, while the cache and its
    // keys are renewed for each test.
    static uint32_t fallbackKey;
    TextStyle fallback;
    fallback.Typeface = u"romans";
    fallback.IsSHX = true;
    fallbackKey = TextStyleCache::Instance()->Key(fallback);
    TextRunMetricsServices services;
    services.CheckTextStyleValid = [](uint32_t, uint32_t& answered)
    {
        // Returning true with a different key means that this style is to be used in place of the
        // one asked for.
        answered = fallbackKey;
        return true;
    };
    services.CreateMetrics = [](int type, ATextRun* r, uint32_t key) -> ATextRunMetrics*
    { return new FakeMetrics(r, key, type); };
    ATextRun::SetMetricsServices(services);

    ATextRunMetrics* metrics = run.CreateTextRunMetrics(mBase);
    ASSERT_NE(metrics, nullptr);
    // The kind of metrics follows the fallback style, which is marked SHX, and not the base style
    // the call was made with.
    EXPECT_EQ(metrics->Type(), kSHXFont);
    EXPECT_EQ(metrics->StyleKey(), fallbackKey);
    EXPECT_EQ(run.TextRunMetrics(), metrics);
    // The run also records the substitution as its own changes, the typeface and the SHX mark, so
    // its style agrees with the metrics it got.
    auto* face = static_cast<TypefaceChangeDescriptor*>(run.GetTextStyleChangeByType(TextStyleType::Typeface));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Value(), u"romans");
    EXPECT_NE(run.GetTextStyleChangeByType(TextStyleType::IsSHX), nullptr);

    // A refusal ends the request with null even though CreateMetrics is still set.
    services.CheckTextStyleValid = [](uint32_t, uint32_t&) { return false; };
    ATextRun::SetMetricsServices(services);
    ATextRun refused;
    EXPECT_EQ(refused.CreateTextRunMetrics(mBase), nullptr);
}
