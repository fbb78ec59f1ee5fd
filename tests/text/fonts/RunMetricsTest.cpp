/*
 * Checks how a text run is measured: glyph indices, then advances and kerning, then extents, each
 * step building on the one before. The numbers are compared with the font units of DejaVu Sans
 * scaled from 2048 units to the style's height. TextSystem must be initialized for this, which the
 * fixture does; the system's own test starts and stops it by hand. Further tests cover slanted,
 * vertical and empty runs, placed outlines, fallback faces and cutting a measured run in two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/layout/LayoutManager.h"
#include "text/model/ATextRun.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
class RunMetricsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr)); }
    // Release ends the system whatever its initialization count, so no test leaves a started
    // system to the next one.
    void TearDown() override { TextSystem::Release(); }

    static uint32_t Key(float height = 12.0f, float orientation = 0.0f, float oblique = 0.0f,
                        const char16_t* face = u"DejaVu Sans")
    {
        // A new style key per combination; the defaults give an upright horizontal run of height
        // 12.
        TextStyle s;
        s.Typeface = face;
        s.Height = height;
        s.Orientation = orientation;
        s.ObliqueAngle = oblique;
        return TextStyleCache::Instance()->Key(s);
    }

    // Measures a run through indices, metrics and extents.
    static void Measure(TrueTypeTextRunMetrics& m, bool nodeKerning = false)
    {
        // The order is fixed: CalculateMetrics returns 0 when no indices were acquired. ASSERT
        // macros need a void function, so the results stay in m for the caller to read.
        ASSERT_EQ(m.AcquireIndices(), 1u);
        ASSERT_EQ(m.CalculateMetrics(false, nodeKerning, false), 1u);
        ASSERT_TRUE(m.CalculateExtents(0.0f, 0.0f, false, false));
    }
};
} // namespace

TEST(TextSystem, StartsCountsStopsAndStartsAgain)
{
    TextSystem* system = TextSystem::Instance();
    // A plain TEST without the fixture, because this call needs a system that was never started;
    // shutting that down returns false.
    EXPECT_FALSE(system->ShutDown());
    ASSERT_TRUE(system->Initialize(nullptr));
    ASSERT_TRUE(system->Initialize(nullptr));
    EXPECT_EQ(TextSystem::InitializationCount(), 2);
    EXPECT_TRUE(system->IsInitialized());
    TextLODMapSchema* schema = TextSystem::LODMapSchema();
    ASSERT_TRUE(schema);
    const int thresholds[] = {0, 2, 6, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(schema->Threshold(i), thresholds[i]);
    // The thresholds act as inclusive upper bounds: up to 0 gives 0, 1 to 2 gives 2, 3 to 6 gives
    // 4, 7 to 9 gives 8, and anything above gives 12. The pairs sit on both sides of each bound.
    const int levels[][2] = {{-1, 0}, {0, 0}, {1, 2}, {2, 2}, {3, 4}, {6, 4}, {7, 8}, {9, 8}, {10, 12}};
    for (const auto& l : levels)
        EXPECT_EQ((*schema)(l[0]), l[1]) << l[0];
    int ranges = 0;
    ASSERT_TRUE(TextSystem::LineBreakRanges(ranges));
    EXPECT_EQ(ranges, 5);

    // The layout manager made while the system runs lives until the last
    // shut-down.
    ASSERT_NE(LayoutManager::Instance(), nullptr);
    EXPECT_EQ(LayoutManager::NetObjectCount(), 1);

    // Two starts need two shut-downs. The first only lowers the count; the second takes down the
    // layout manager, the map schema and the metrics services.
    EXPECT_TRUE(system->ShutDown());
    EXPECT_TRUE(system->IsInitialized());
    EXPECT_EQ(LayoutManager::NetObjectCount(), 1);
    EXPECT_TRUE(system->ShutDown());
    EXPECT_FALSE(system->IsInitialized());
    EXPECT_EQ(LayoutManager::NetObjectCount(), 0);
    EXPECT_EQ(TextSystem::LODMapSchema(), nullptr);
    EXPECT_EQ(ATextRun::MetricsServices().CreateMetrics, nullptr);

    // Started twice, one Release ends it all.
    ASSERT_TRUE(system->Initialize(nullptr));
    ASSERT_TRUE(system->Initialize(nullptr));
    ASSERT_NE(LayoutManager::Instance(), nullptr);
    TextSystem::Release();
    EXPECT_EQ(LayoutManager::NetObjectCount(), 0);
    EXPECT_EQ(TextSystem::InitializationCount(), 0);
    // The instance is asked for again after Release rather than reached through the pointer from
    // the top of the test.
    EXPECT_FALSE(TextSystem::Instance()->IsInitialized());
    ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr));
    EXPECT_TRUE(TextSystem::Instance()->GetFontEngine());
    TextSystem::Release();
}

TEST_F(RunMetricsTest, PositionsAdvanceKerningAndCarets)
{
    ATextRun run;
    ASSERT_EQ(run.SetText(u"AVA", 3), kTextSuccess);
    // The kerning mode is global and has to be set before the metrics are calculated.
    TextGlobalSetting::Misc().EnableKerning(0);
    TrueTypeTextRunMetrics plain(&run, Key());
    Measure(plain);
    // Three glyphs have four positions: the start of each and the end of the last, which equals
    // the advance.
    ASSERT_EQ(plain.Positions().Count(), 4);
    EXPECT_FLOAT_EQ(plain.Positions().Data()[3], plain.Advance());
    // 'A' and 'V' are both 1401 units wide, so the advance is 12 * 3 * 1401 / 2048, about 24.63.
    // The ascent is 12 * 1901 / 2048, about 11.14.
    EXPECT_NEAR(plain.Advance(), 12.0f * 3 * 1401 / 2048, 1e-3);
    EXPECT_NEAR(plain.Ascent(), 12.0f * 1901 / 2048, 1e-3);
    EXPECT_LT(plain.Descent(), 0.0f);

    // Mode 2 kerns only for nodes that ask, and recomputes when asked.
    TextGlobalSetting::Misc().EnableKerning(2);
    TrueTypeTextRunMetrics kerned(&run, Key());
    Measure(kerned, false);
    EXPECT_FLOAT_EQ(kerned.Advance(), plain.Advance());
    // The same object is calculated a second time, now with the node's request set; the earlier
    // unkerned result must not be reused.
    ASSERT_EQ(kerned.CalculateMetrics(false, true, false), 1u);
    EXPECT_TRUE(kerned.KerningOn());
    EXPECT_LT(kerned.Advance(), plain.Advance() - 0.1f);
    // Kerning belongs to the gap after a glyph, and the last one has no neighbour.
    EXPECT_EQ(kerned.Kerning().Data()[2], 0);
    // The mode is global and outlasts this test, so it is not left at 2.
    TextGlobalSetting::Misc().EnableKerning(1);

    // A run of three characters has caret places 0 to 3; 4 is already refused. The start value of
    // -1 shows that place 0 really writes its 0.
    float caret = -1.0f;
    ASSERT_TRUE(kerned.GetCaretPosition(0, false, caret));
    EXPECT_EQ(caret, 0.0f);
    ASSERT_TRUE(kerned.GetCaretPosition(3, false, caret));
    EXPECT_NEAR(caret, kerned.Advance(), 1e-4);
    ASSERT_TRUE(kerned.GetCaretPosition(1, false, caret));
    EXPECT_NEAR(caret, kerned.Positions().Data()[1], 1e-4);
    EXPECT_FALSE(kerned.GetCaretPosition(4, false, caret));
    EXPECT_FALSE(kerned.GetCaretPosition(1000, false, caret));

    const Objects::_Box2& box = plain.ExtentBox();
    EXPECT_GE(box.mMin.x, 0.0f);
    EXPECT_LE(box.mMax.x, plain.Advance());
    EXPECT_NEAR(box.mMax.y, 12.0f * 1493 / 2048, 0.05); // the cap height of 'A'
    EXPECT_EQ(plain.GlyphOrigins().Count(), 3);

    // Clones keep the results.
    std::unique_ptr<ATextRunMetrics> clone(kerned.Clone());
    ASSERT_TRUE(clone);
    EXPECT_FLOAT_EQ(clone->Advance(), kerned.Advance());
}

TEST_F(RunMetricsTest, SlantMissingGlyphsAndEmptyRuns)
{
    ATextRun run;
    ASSERT_EQ(run.SetText(u"HI", 2), kTextSuccess);
    TrueTypeTextRunMetrics upright(&run, Key());
    Measure(upright);
    struct Case
    {
        float angle;
        bool grows;
    } cases[] = {{30.0f, true}, {-30.0f, false}, {270.0f, false}};
    for (const Case& c : cases)
    {
        TrueTypeTextRunMetrics slanted(&run, Key(12.0f, 0.0f, c.angle));
        Measure(slanted);
        // The tangent is taken only for the growing case; for 270 degrees it would be a huge value
        // of no use here.
        const float t = c.grows ? float(std::tan(c.angle * M_PI / 180.0)) * upright.Ascent() : 0.0f;
        EXPECT_NEAR(slanted.Advance(), upright.Advance() + t, 1e-3) << c.angle;
        if (c.angle == -30.0f)
        {
            EXPECT_LT(slanted.ExtentBox().mMin.x, upright.ExtentBox().mMin.x - 1.0f);
        }
    }

    ATextRun cjk;
    ASSERT_EQ(cjk.SetText(u"a\x4E00", 2), kTextSuccess);
    TrueTypeTextRunMetrics missing(&cjk, Key());
    // DejaVu Sans lacks U+4E00. Without substitution the call still succeeds, and the gap shows in
    // HasGlyph and in the cleared flag. Index 2 is past the end and counts as missing too.
    EXPECT_EQ(missing.AcquireIndices(), 1u);
    EXPECT_TRUE(missing.HasGlyph(0));
    EXPECT_FALSE(missing.HasGlyph(1));
    EXPECT_FALSE(missing.HasGlyph(2));
    EXPECT_FALSE(missing.TestFlags(ATextRunMetrics::AllGlyphsPresent));
    TextGlobalSetting::GetFontSubstitutionSetting().SetSetting(1, true);
    TrueTypeTextRunMetrics substitute(&cjk, Key());
    EXPECT_EQ(substitute.AcquireIndices(), kTextGlyphsMissing);
    // The substitution setting is global, so it is switched off again before the next metrics are
    // made.
    TextGlobalSetting::GetFontSubstitutionSetting().SetSetting(1, false);

    ATextRun empty;
    TrueTypeTextRunMetrics none(&empty, Key());
    Measure(none);
    // An empty run keeps one position, its start, and its box still reaches below the baseline
    // although it has no glyphs.
    EXPECT_EQ(none.Positions().Count(), 1);
    EXPECT_EQ(none.Advance(), 0.0f);
    EXPECT_EQ(none.ExtentBox().mMin.x, 0.0f);
    EXPECT_LT(none.ExtentBox().mMin.y, 0.0f);

    // An orientation neither along nor across the escapement is refused.
    TrueTypeTextRunMetrics tilted(&run, Key(12.0f, 45.0f));
    // The indices do not depend on the orientation, so the refusal comes from CalculateMetrics.
    ASSERT_EQ(tilted.AcquireIndices(), 1u);
    EXPECT_EQ(tilted.CalculateMetrics(false, false, false), 0u);
    // Metrics before indices fail.
    TrueTypeTextRunMetrics early(&run, Key());
    EXPECT_EQ(early.CalculateMetrics(false, false, false), 0u);
}

TEST_F(RunMetricsTest, VerticalGlyphsAndPlacedOutlines)
{
    ATextRun run;
    ASSERT_EQ(run.SetText(u"OO", 2), kTextSuccess);
    TrueTypeTextRunMetrics vertical(&run, Key(12.0f, 90.0f));
    Measure(vertical);
    // Glyphs set across the line are centred on it, so ascent and descent are equal in size. Such
    // a run is not kerned.
    EXPECT_FLOAT_EQ(vertical.Ascent(), -vertical.Descent());
    EXPECT_GT(vertical.Advance(), 0.0f);
    EXPECT_EQ(vertical.Kerning().Data()[0], 0);

    TrueTypeTextRunMetrics m(&run, Key(100.0f));
    Measure(m);
    // The offset is set before the outlines are generated, which places them; the extent box stays
    // where it was, so the checks add the offset themselves.
    m.OutlineOffset(vec2<float>{1000.0f, 500.0f});
    Objects::AutoPtr<Objects::ListOfCurves<float>> out(new Objects::ListOfCurves<float>());
    ASSERT_TRUE(m.GenerateOutlines(false, false, *out));
    // One entry per glyph of the run.
    ASSERT_EQ(out->Count(), 2);
    // Every placed point lies in the run's extent moved by the offset.
    Objects::SBox3 placed = out->BoundingBox();
    const Objects::_Box2& box = m.ExtentBox();
    EXPECT_NEAR(placed.mMin.x, box.mMin.x + 1000.0f, 0.5);
    EXPECT_NEAR(placed.mMax.x, box.mMax.x + 1000.0f, 0.5);
    EXPECT_NEAR(placed.mMin.y, box.mMin.y + 500.0f, 0.5);
    EXPECT_NEAR(placed.mMax.y, box.mMax.y + 500.0f, 0.5);
}

TEST_F(RunMetricsTest, RunsGetMetricsOfTheFaceThatServesThem)
{
    ATextRun run;
    ASSERT_EQ(run.SetText(u"ab", 2), kTextSuccess);
    ATextRunMetrics* m = run.CreateTextRunMetrics(Key());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Type(), 1);
    // The requested face is served by another one, and the metrics carry the style key of that
    // serving face, so later lookups through StyleKey find the font that was measured.
    ATextRunMetrics* fallback = run.CreateTextRunMetrics(Key(12.0f, 0.0f, 0.0f, u"Times New Roman"));
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(TextStyleCache::Instance()->Value(fallback->StyleKey()).Typeface == u"DejaVu Serif");
    EXPECT_EQ(fallback->AcquireIndices(), 1u);
    EXPECT_EQ(fallback->CalculateMetrics(false, false, false), 1u);
    EXPECT_GT(fallback->Advance(), 0.0f);
}

TEST_F(RunMetricsTest, CutRunsKeepTheMeasuresTheyWouldHaveAlone)
{
    // Cuts between a kerned pair ("AV") and elsewhere, with kerning on.
    const std::u16string text = u"WAVE To AVAst";
    const uint32_t key = Key();
    // With 'W' at index 0, cuts 2 and 9 fall between 'A' and 'V', where the kerning across the cut
    // has to disappear. Cut 5 falls after a space.
    for (uint32_t cut : {2u, 5u, 9u})
    {
        SCOPED_TRACE(cut);
        ATextRun whole;
        ASSERT_EQ(whole.SetText(text.c_str(), uint32_t(text.size())), kTextSuccess);
        TrueTypeTextRunMetrics m(&whole, key);
        Measure(m, true);
        // m keeps the characters before the cut, and the tail gets the rest with positions that
        // start over from its own beginning.
        std::unique_ptr<ATextRunMetrics> tail(m.SplitTail(cut));
        ASSERT_TRUE(tail);

        // Both halves are also measured as runs of their own, which gives the values the cut must
        // reproduce.
        ATextRun front, back;
        ASSERT_EQ(front.SetText(text.c_str(), cut), kTextSuccess);
        ASSERT_EQ(back.SetText(text.c_str() + cut, uint32_t(text.size()) - cut), kTextSuccess);
        TrueTypeTextRunMetrics f(&front, key), b(&back, key);
        Measure(f, true);
        Measure(b, true);
        // Attaches the tail to the run that holds its text.
        tail->Run(&back);
        EXPECT_NEAR(m.Advance(), f.Advance(), 1e-4f);
        EXPECT_NEAR(tail->Advance(), b.Advance(), 1e-4f);
        ASSERT_EQ(m.Positions().Count(), f.Positions().Count());
        ASSERT_EQ(tail->Positions().Count(), b.Positions().Count());
        for (int i = 0; i < f.Positions().Count(); ++i)
            EXPECT_NEAR(m.Positions()[i], f.Positions()[i], 1e-4f) << i;
        for (int i = 0; i < b.Positions().Count(); ++i)
            EXPECT_NEAR(tail->Positions()[i], b.Positions()[i], 1e-4f) << i;
        // Extents follow from the kept measures.
        ASSERT_TRUE(m.CalculateExtents(0.0f, 0.0f, false, false));
        EXPECT_TRUE(m.ExtentBox() == f.ExtentBox());
    }
    // Metrics that are not computed cannot be cut.
    ATextRun run;
    ASSERT_EQ(run.SetText(u"abc", 3), kTextSuccess);
    // Nothing was measured here, so SplitTail returns null rather than an empty half.
    TrueTypeTextRunMetrics fresh(&run, key);
    EXPECT_EQ(fresh.SplitTail(1), nullptr);
}
