/*
 * Exercises the line style cache against symbol files written afresh for each test. A request by
 * name leads to a shared resource and to a style with its own copy of it, keyed by scale, wrap
 * mode and space. The tests follow that path through reuse, forced reload, refused names and
 * ageing, where reference counts decide what may be dropped. The last ones cover styles made from
 * text or a parsed definition, and the stroke and line buffer wrappers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AMemoryScheduler.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/symbols/SAX2Parser.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStyleCache.h"
#include "symbolization/resources/LineStroke.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/symbolization/SymbolizationTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
class LineStyleCacheTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // A folder of each test's own: CTest runs the tests of this file at once.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The last part is always "symbols", so the parent folder also belongs to this test alone
        // and can hold the file that lies outside.
        mFolder = std::filesystem::path(VYX_TEST_OUTPUT_DIR) / ("symbols_" + test) / "symbols";
        std::filesystem::create_directories(mFolder / "lines");
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // cache reads it. Opening also truncates, which undoes what an earlier run left in the
        // file.
        std::ofstream(mFolder / "lines" / "dash.xml") << kDashXML;
        // Outside the symbol folder: must never be read through a symbol name.
        std::ofstream(mFolder.parent_path() / "outside.xml") << kDashXML;
        mCache.SymbolFolder(mFolder.string());
    }
    std::filesystem::path mFolder;
    // A new cache for each test, so the style and resource counts start from zero.
    LineStyleCache mCache;
};

TEST_F(LineStyleCacheTest, OneStylePerNameScaleWrapAndSpace)
{
    LineStyle* a = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false), a);
    LineStyle* screen = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, true);
    EXPECT_NE(screen, a);
    EXPECT_NE(mCache.Acquire(L"lines/dash.xml", 2.0, 1.0, eSymbolWrapUnchanged, false, false), a);
    // Space and scale each made a style of their own, while the file behind all three was loaded
    // once.
    EXPECT_EQ(mCache.StyleCount(), 3);
    EXPECT_EQ(mCache.ResourceCount(), 1);
    // Styles hold their own copies of the resource.
    EXPECT_NE(a->SymbolRes(), screen->SymbolRes());
    // Evaluated for the engine's renderer: 48 dpi, device millimetres.
    const double mm = 48.0 / 25.4;
    // A repeat of 6 millimetres becomes 6 * 48 / 25.4, about 11.34 units.
    EXPECT_NEAR(a->SymbolRes()->Symbols()[0]->styles[0]->GetRenderStyle()->repeat, 6.0 * mm, 1e-9);
}

TEST_F(LineStyleCacheTest, RegenerateReloadsAndReplaces)
{
    LineStyle* a = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false);
    ASSERT_NE(a, nullptr);
    // The cache is about to replace this style. The extra reference keeps it alive so that its old
    // contents can still be read below.
    a->AddRef();
    const unsigned id = a->Id();
    std::ofstream(mFolder / "lines" / "dash.xml") << R"(<SymbolDefinition name="Dash">
      <LineStyle repeat="9"><Polyline points="0 0 1 0"/></LineStyle></SymbolDefinition>)";
    // The fifth argument forces the reload; without it the same key would give back the style
    // already cached.
    LineStyle* b = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, true, false);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->Id(), id);
    EXPECT_EQ(b->SymbolRes()->Symbols()[0]->styles[0]->Definition().repeat, 9.0);
    // The old style keeps the repeat of 6 because it works on its own copy, so holders of a
    // replaced style see no change.
    EXPECT_EQ(a->SymbolRes()->Symbols()[0]->styles[0]->Definition().repeat, 6.0);
    a->ReleaseRef();
}

TEST_F(LineStyleCacheTest, NamesStayInsideTheSymbolFolder)
{
    DeviceTests::ReportCapture reports;
    // Covers steps to the parent folder, absolute paths, backslashes, a drive letter and the empty
    // name. The file outside really exists, so a null for "../outside.xml" comes from the refusal
    // and not from a failed load.
    for (const wchar_t* name : {L"../outside.xml", L"lines/../../outside.xml", L"/etc/passwd", L"..\\outside.xml",
                                L"C:\\x.xml", L""})
    {
        EXPECT_EQ(mCache.Acquire(name, 1.0, 1.0, eSymbolWrapUnchanged, false, false), nullptr);
    }
    EXPECT_EQ(mCache.Acquire(static_cast<const wchar_t*>(nullptr), 1.0, 1.0, eSymbolWrapUnchanged, false, false),
              nullptr);
    // A refused name must leave no trace in the cache, neither a style nor a resource.
    EXPECT_EQ(mCache.StyleCount(), 0);
    EXPECT_EQ(mCache.ResourceCount(), 0);
    EXPECT_NE(reports.Joined().find("refused"), std::string::npos);
    // A missing symbol loads nothing and caches nothing.
    EXPECT_EQ(mCache.Acquire(L"lines/missing.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false), nullptr);
    EXPECT_EQ(mCache.StyleCount(), 0);
}

TEST_F(LineStyleCacheTest, WrapModesAndTheirErrors)
{
    LineStyle* unchanged = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false);
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->SymbolRes()->Symbols()[0]->styles[0]->GetRenderStyle()->wrapMode, 0);
    LineStyle* three = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrap3, false, false);
    EXPECT_EQ(three->SymbolRes()->Symbols()[0]->styles[0]->GetRenderStyle()->wrapMode, 1);
    DeviceTests::ReportCapture reports;
    // The value 7 is no supported mode. The request still succeeds: it falls back to the unchanged
    // mode, 0, and reports the problem.
    LineStyle* seven = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, static_cast<ESymbolWrapMode>(7), false, false);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->SymbolRes()->Symbols()[0]->styles[0]->GetRenderStyle()->wrapMode, 0);
    EXPECT_NE(reports.Joined().find("Wrap mode not supported!"), std::string::npos);
}

TEST_F(LineStyleCacheTest, AgeingDropsOnlyWhatNobodyHolds)
{
    LineStyle* held = mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false);
    LineStyle* loose = mCache.Acquire(L"lines/dash.xml", 3.0, 1.0, eSymbolWrapUnchanged, false, false);
    ASSERT_TRUE(held && loose);
    // This reference is the only difference that matters between the two styles, as both are
    // equally old when the crawl comes.
    held->AddRef();
    // Pretends that 100 frames have passed, far over the age limit of 10 given to the crawl,
    // without moving the real frame stamp.
    const int later = Devices::Sys::FrameStamp() + 100;
    EXPECT_EQ(mCache.FreeCrawl(later, 10), 2); // the loose style and the resource
    EXPECT_EQ(mCache.StyleCount(), 1);
    // The held style is still found under its key although the resource it came from is gone.
    EXPECT_EQ(mCache.Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false), held);
    held->ReleaseRef();
}

// The process's cache is one of the memory scheduler's owners: a crawl
// drops the styles and resources nobody used for longer than the age limit
// (stretched by the scheduler's age scale) and keeps those in use.
TEST_F(LineStyleCacheTest, TheProcessCacheAgesThroughTheMemoryScheduler)
{
    // The process-wide cache is the prototype object registered with the class factory, not an
    // instance made by this test.
    auto* process = static_cast<LineStyleCache*>(
        Objects::ObjModel::Factory()->Find(Objects::Intern(u"LineStyleCache"))->prototype);
    ASSERT_NE(process, nullptr);
    // Other tests in the process share this cache, so its folder is put back near the end.
    const std::string previous = process->SymbolFolder();
    process->SymbolFolder(mFolder.string());
    LineStyle* used = process->Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false);
    LineStyle* unused = process->Acquire(L"lines/dash.xml", 2.0, 1.0, eSymbolWrapUnchanged, false, false);
    ASSERT_TRUE(used && unused);
    // Counted after both requests and compared relatively, since the shared cache may already hold
    // other styles.
    const int styles = process->StyleCount();
    Objects::AMemoryScheduler& scheduler = *Objects::ObjModel::mMemoryScheduler;
    scheduler.AgeScale(0.5f);
    // The scale of 0.5 halves the age limit. Counting from 0 up to and including half the limit
    // advances one frame more than that; with a limit of 100 it would be 51 frames against 50.
    for (int frame = 0; frame <= LineStyleCache::kAgeLimit / 2; ++frame)
    {
        Devices::Sys::NextFrameStamp();
        // The result is not needed: reading the resource marks the style as used in this frame,
        // which is what keeps it through the crawl.
        used->SymbolRes();
        if (frame == LineStyleCache::kAgeLimit / 4)
        {
            scheduler.Crawl(100.0f); // not old enough yet
            EXPECT_EQ(process->StyleCount(), styles);
        }
    }
    scheduler.Crawl(0.0f); // a crawl of no share looks at nothing
    EXPECT_EQ(process->StyleCount(), styles);
    scheduler.Crawl(100.0f);
    // The scheduler is shared as well, so the normal scale returns before the checks.
    scheduler.AgeScale(1.0f);
    // Only the style nobody touched is gone. The resource went too, yet the used style is still
    // served from the cache.
    EXPECT_EQ(process->StyleCount(), styles - 1);
    EXPECT_EQ(process->ResourceCount(), 0);
    EXPECT_EQ(process->Acquire(L"lines/dash.xml", 1.0, 1.0, eSymbolWrapUnchanged, false, false), used);
    process->SymbolFolder(previous);

    // A cache that is gone is no longer crawled.
    const int owners = scheduler.Count();
    {
        LineStyleCache own;
        ASSERT_TRUE(scheduler.Add(&own, &own));
        EXPECT_EQ(scheduler.Count(), owners + 1);
    }
    // Leaving the scope destroyed the cache, which took itself off the scheduler's list, so no
    // crawl can reach a dead object.
    EXPECT_EQ(scheduler.Count(), owners);
}

TEST_F(LineStyleCacheTest, TextAndDefinitionRoads)
{
    // A style made from text is not kept by the cache, as the count of 0 shows. The caller owns
    // it, and the deleter gives back its reference.
    std::unique_ptr<LineStyle, void (*)(LineStyle*)> own(
        mCache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, false),
        [](LineStyle* s) { s->ReleaseRef(); });
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(mCache.StyleCount(), 0);
    EXPECT_EQ(mCache.Acquire<char>(nullptr, 4, 1.0, 1.0, eSymbolWrapUnchanged, false), nullptr);
    // Text of length zero gives null, just like a null pointer with a length.
    EXPECT_EQ(mCache.Acquire<char>(kDashXML, 0, 1.0, 1.0, eSymbolWrapUnchanged, false), nullptr);

    JexaParser::SAX2Parser parser;
    parser.ParseString(kDashXML, sizeof kDashXML - 1);
    ASSERT_TRUE(parser.GetSucceeded());
    // Detaching takes the definition out of the parser, so the parser can be used again for the
    // second round.
    LineStyle* byDefinition = mCache.Acquire(parser.DetachSymbolDefinition(), 1.0, 1.0, eSymbolWrapUnchanged, false);
    ASSERT_NE(byDefinition, nullptr);
    parser.ParseString(kDashXML, sizeof kDashXML - 1);
    // Two definitions parsed separately from the same text lead to one cached style.
    EXPECT_EQ(mCache.Acquire(parser.DetachSymbolDefinition(), 1.0, 1.0, eSymbolWrapUnchanged, false), byDefinition);
}

TEST_F(LineStyleCacheTest, StrokesAndWrappers)
{
    LineStroke stroke;
    EXPECT_EQ(stroke.LineCap(), Symbols::SE_LineCap_Round);
    EXPECT_EQ(stroke.Stroke()->miterLimit, 5.0);
    stroke.LineWeight(2.54);
    // 2.54 millimetres are a tenth of an inch, so at 48 dpi the stroke is 4.8 units wide.
    EXPECT_NEAR(stroke.Stroke()->weight, 2.54 * 48.0 / 25.4, 1e-9);
    // A negative weight is ignored and the last valid one stays.
    stroke.LineWeight(-1.0);
    EXPECT_EQ(stroke.LineWeight(), 2.54);
    // Setting the colour it already has does not count as a change; only a different value clears
    // the flag.
    stroke.LineColor(stroke.LineColor());
    EXPECT_TRUE(stroke.ColorUnchanged());
    stroke.LineColor(0xff00ff00u);
    EXPECT_FALSE(stroke.ColorUnchanged());

    auto* buffer = new Symbols::LineBuffer(2, 3, true);
    buffer->MoveTo(0, 0, 0);
    buffer->LineTo(1, 0, 0);
    auto* original = new LineBufferWrapper(buffer, new LineStroke(), nullptr, nullptr, nullptr);
    original->AddRef();
    // The copy gets a line buffer of its own but shares the stroke with the original.
    auto* copy = new LineBufferWrapper(*original);
    copy->AddRef();
    EXPECT_NE(copy->GetLineBuffer(), original->GetLineBuffer());
    EXPECT_EQ(copy->GetLineBuffer()->PointCount(), 2);
    EXPECT_EQ(copy->GetLineStroke(), original->GetLineStroke());
    // The original goes first, so the read below shows that the copy's points do not depend on it.
    original->ReleaseRef();
    EXPECT_EQ(copy->GetLineBuffer()->PointAt(1).x, 1.0);
    copy->ReleaseRef();
}
} // namespace
} // namespace Vyx::Graphics
