/*
 * Tests script division, complex shaping and font substitution on a running TextSystem with the
 * DejaVu fonts. A run is divided into script items, gets metrics for a style key and then acquires
 * its glyph indices; where glyphs are missing, FontSubstitution splits it into pieces in an output
 * list. Styles travel as keys of the process-wide TextStyleCache, and the substitution flags are
 * global too, so a test sets them before it substitutes. The tests release the pieces in the
 * output lists themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/devices/fonts/TrueTypeFace.h"
#include "tests/platform/objects/TestSupport.h"
#include "tests/text/TextTestSupport.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/language/IMultiLanguageHandlerImpl.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/model/TextRunList.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
// Bits for mFlags, to be joined with |. Without kEnabled FontSubstitution refuses to run; the
// other bits select how a face is looked for, so kEnabled | kCache is 5 and searches without the
// platform default.
constexpr int kEnabled = 1, kPlatformDefault = 2, kCache = 4, kDrawingRules = 8;

class MultiLanguageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr));
        // The handler is borrowed from TextSystem and must not be used once TearDown has released
        // it.
        handler = TextSystem::Instance()->GetMultiLanguageHandler();
        ASSERT_TRUE(handler);
    }
    void TearDown() override { TextSystem::Release(); }

    // Stores the style in the cache and returns its key, the form in which runs and metrics take a
    // style.
    static uint32_t Key(const char16_t* face, float height = 12.0f)
    {
        TextStyle s;
        s.Typeface = face;
        s.Height = height;
        return TextStyleCache::Instance()->Key(s);
    }
    static void Substitution(int flags) { TextGlobalSetting::GetFontSubstitutionSetting().mFlags = flags; }

    static std::u16string Text(const ATextRun& run)
    {
        // The length bounds the copy, because a piece may end in the middle of a longer text with
        // no terminator there.
        return std::u16string(run.TextStringStart(), run.StringLength());
    }
    static std::u16string Face(const ATextRun& run, uint32_t base)
    {
        TextStyle s;
        // The run's own style changes are applied on top of base, so a run without any reports the
        // face of base.
        EXPECT_TRUE(TextStyleCache::Instance()->Find(run.GetTextStyleKey(base), s));
        return std::u16string(s.Typeface.TextData(), size_t(s.Typeface.Length()));
    }
    static std::vector<ATextRun*> Runs(const TextRunList& list)
    {
        std::vector<ATextRun*> out;
        // Runs are chained through NextTextRun. The collected pointers are borrowed and end with
        // ReleaseAll on the list.
        for (ATextRun* r = list.Begin(); r; r = r->NextTextRun())
            out.push_back(r);
        return out;
    }
    // The run's characters shaped in its face: the run is given its item
    // data and metrics with acquired indices.
    static TrueTypeTextRunMetrics* Shape(MultiLanguageHandler& h, ATextRun& run, uint32_t key)
    {
        TextRunList rest;
        // Division has to precede AcquireIndices, since it leaves the script data in the run that
        // shaping relies on. The texts passed here form a single item, so nothing may be split
        // off; otherwise the run would have lost characters.
        EXPECT_EQ(h.DivideStringByScripts(&run, true, rest), kTextSuccess);
        EXPECT_TRUE(rest.IsEmpty());
        auto* metrics = static_cast<TrueTypeTextRunMetrics*>(run.CreateTextRunMetrics(key));
        EXPECT_TRUE(metrics);
        if (metrics)
        {
            EXPECT_EQ(metrics->AcquireIndices(), kTextSuccess);
        }
        return metrics;
    }

    MultiLanguageHandler* handler = nullptr;
};

// A run of "a☃b" in DejaVu Serif, which has no snowman.
struct SnowmanRun
{
    ATextRun run;
    uint32_t key;
    explicit SnowmanRun(uint32_t k) : key(k)
    {
        run.SetText(u"a\u2603b", 3);
        run.CreateTextRunMetrics(key);
        // The status is not read because a missing glyph is the purpose of this run; the
        // substitution test acquires again and checks for kTextGlyphsMissing.
        run.TextRunMetrics()->AcquireIndices();
    }
};
} // namespace

TEST_F(MultiLanguageHandlerTest, ArabicShapesIntoJoiningFormsAndTheLamAlefLigature)
{
    const uint32_t key = Key(u"DejaVu Sans");
    ATextRun run;
    run.SetText(u"\u0633\u0644\u0627\u0645", 4); // salam
    EXPECT_TRUE(handler->RequireComplexScriptHandling(run.TextStringStart(), 4));
    TrueTypeTextRunMetrics* metrics = Shape(*handler, run, key);
    ASSERT_TRUE(metrics);
    ASSERT_TRUE(run.ComplexScriptInformation());
    EXPECT_TRUE(metrics->TestFlags(ATextRunMetrics::AllGlyphsPresent));
    // Four characters give three glyphs, as lam and alef merge into one.
    ASSERT_EQ(metrics->GlyphIndices().Count(), 3);
    const ComplexScriptClusters* clusters = metrics->ComplexScript();
    ASSERT_TRUE(clusters);
    // The map has one entry per character in reading order, and the entry is the index of its
    // glyph in visual order.
    ASSERT_EQ(clusters->ClusterMap.size(), 4u);
    // Visual order, right to left: meem, lam-alef, seen.
    EXPECT_EQ(clusters->ClusterMap[0], 2);
    EXPECT_EQ(clusters->ClusterMap[1], 1);
    EXPECT_EQ(clusters->ClusterMap[2], 1);
    EXPECT_EQ(clusters->ClusterMap[3], 0);
    // SameCluster compares a character with the next one: 1 and 2 share the ligature, while 0 and
    // 1 have glyphs of their own.
    EXPECT_TRUE(clusters->SameCluster(1));
    EXPECT_FALSE(clusters->SameCluster(0));

    // Seen takes its initial form, meem (after alef, which joins nothing
    // after it) stays isolated, and the ligature is neither lam's nor alef's.
    uint16_t plain[4];
    // The font engine's lookup gives unshaped glyphs in reading order. Shaped glyphs run the other
    // way, so seen is plain[0] but shaped[2], and meem is plain[3] but shaped[0].
    ASSERT_EQ(TextSystem::Instance()->GetFontEngine()->GetGlyphIndicesW(key, TextString(run.TextStringStart(), 4),
                                                                        plain),
              1u);
    const uint16_t* shaped = metrics->GlyphIndices().Data();
    EXPECT_NE(shaped[2], plain[0]);
    EXPECT_EQ(shaped[0], plain[3]);
    EXPECT_NE(shaped[1], plain[1]);
    EXPECT_NE(shaped[1], plain[2]);

    // The shaped run measures: three glyphs, four positions; carets go
    // through the cluster map.
    ASSERT_EQ(metrics->CalculateMetrics(false, false, false), kTextSuccess);
    // Positions are glyph edges, so there is one more of them than there are glyphs.
    EXPECT_EQ(metrics->Positions().Count(), 4);
    EXPECT_GT(metrics->Advance(), 0.0f);
    float caret2 = 0, caret3 = 0;
    EXPECT_TRUE(metrics->GetCaretPosition(2, false, caret2));
    EXPECT_TRUE(metrics->GetCaretPosition(3, false, caret3));
    EXPECT_EQ(caret2, caret3); // lam and alef end in one ligature
    // Caret 6 lies beyond the four characters and is refused, not moved to the end.
    EXPECT_FALSE(metrics->GetCaretPosition(6, false, caret3));
}

TEST_F(MultiLanguageHandlerTest, LatinKeepsThePlainPath)
{
    const uint32_t key = Key(u"DejaVu Sans");
    ATextRun run;
    run.SetText(u"Hello", 5);
    EXPECT_FALSE(handler->RequireComplexScriptHandling(run.TextStringStart(), 5));
    TrueTypeTextRunMetrics* metrics = Shape(*handler, run, key);
    ASSERT_TRUE(metrics);
    // Without complex script information there is no cluster map either, and the five letters keep
    // one glyph each.
    EXPECT_FALSE(run.ComplexScriptInformation());
    EXPECT_FALSE(metrics->ComplexScript());
    EXPECT_EQ(metrics->GlyphIndices().Count(), 5);
}

TEST_F(MultiLanguageHandlerTest, DividesByScriptsOnlyWhenAsked)
{
    const char16_t text[] = u"abc \u0633\u0644\u0627\u0645 def";
    const uint32_t n = uint32_t(std::char_traits<char16_t>::length(text));
    {
        ATextRun run;
        run.SetText(text, n);
        TextRunList out;
        // With false the run is analysed but not cut: it keeps its 12 characters and lists three
        // items, Latin, Arabic and Latin.
        ASSERT_EQ(handler->DivideStringByScripts(&run, false, out), kTextSuccess);
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(run.StringLength(), n);
        EXPECT_EQ(run.GetScriptInfo().Count(), 3);
    }
    // With a tab in front: the run keeps the tab and its first item.
    ATextRun run;
    std::u16string tabbed = u"\t" + std::u16string(text);
    run.SetText(tabbed.data(), uint32_t(tabbed.size()));
    // The leading tab is counted on the run that keeps it; the first piece split off below reports
    // none.
    run.TabCount(1);
    TextRunList out;
    ASSERT_EQ(handler->DivideStringByScripts(&run, true, out), kTextSuccess);
    const std::vector<ATextRun*> pieces = Runs(out);
    // Of the three items the first stays in the run itself, so two arrive in the list.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Text(run), u"\tabc ");
    // The run's script data shrinks along with its text, from three items to the one it still
    // covers.
    EXPECT_EQ(run.GetScriptInfo().Count(), 1);
    EXPECT_FALSE(run.ComplexScriptInformation());
    // The space between the Arabic word and "def" takes the paragraph's
    // direction (left to right): it goes with "def".
    EXPECT_EQ(Text(*pieces[0]), u"\u0633\u0644\u0627\u0645");
    EXPECT_TRUE(pieces[0]->ComplexScriptInformation());
    EXPECT_EQ(pieces[0]->TabCount(), 0u);
    EXPECT_EQ(Text(*pieces[1]), u" def");
    EXPECT_FALSE(pieces[1]->ComplexScriptInformation());
    // Empties the list, which the failing calls below use again.
    out.ReleaseAll();

    VyxTextTest::ReportCapture reports;
    ATextRun empty;
    // A run without text and a null run are both refused with a report.
    EXPECT_EQ(handler->DivideStringByScripts(&empty, true, out), kTextFailure);
    EXPECT_EQ(handler->DivideStringByScripts(nullptr, true, out), kTextFailure);
    EXPECT_TRUE(reports.Has("Error in MultiLanguageHandler::DivideStringByScripts"));
    bool applied = true;
    Objects::_ArrayList<uint16_t> indices;
    // The empty run was never divided successfully, so there is no script data to shape it with.
    EXPECT_EQ(handler->AcquireComplexIndices(&empty, 1, applied, indices), kTextFailure);
    EXPECT_TRUE(reports.Has("Error in MultiLanguageHandler::AcquireComplexIndices"));
}

TEST_F(MultiLanguageHandlerTest, ShapingBeyondTheFirstBufferGrowsIt)
{
    // 300 characters: more glyphs and characters than the buffer's first 200.
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text += u"\u0628\u064E\u062A"; // beh, fatha (a mark glyph of its own), teh
    const uint32_t key = Key(u"DejaVu Sans");
    ATextRun run;
    // The text stays in scope for the whole test, and its 300 characters are 100 rounds of three.
    run.SetText(text.data(), uint32_t(text.size()));
    TrueTypeTextRunMetrics* metrics = Shape(*handler, run, key);
    ASSERT_TRUE(metrics);
    const ComplexScriptClusters* clusters = metrics->ComplexScript();
    ASSERT_TRUE(clusters);
    EXPECT_EQ(clusters->ClusterMap.size(), 300u);
    // A count above 200 shows that the result did not fit the first buffer. The map still has 300
    // entries, one for each character.
    EXPECT_GT(metrics->GlyphIndices().Count(), 200);
    EXPECT_EQ(uint32_t(metrics->GlyphIndices().Count()), clusters->GlyphCount);
    // An entry is used as a glyph index, so it has to stay below GlyphCount.
    for (uint16_t g : clusters->ClusterMap)
        EXPECT_LT(g, clusters->GlyphCount);
}

TEST_F(MultiLanguageHandlerTest, SubstitutionGivesOnlyTheMissingPieceAnotherFace)
{
    const uint32_t key = Key(u"DejaVu Serif");
    struct Case
    {
        int flags;
        bool substituted;
    };
    const Case cases[] = {
        {kEnabled | kPlatformDefault, true},
        {kEnabled | kPlatformDefault | kCache, true},
        {kEnabled | kDrawingRules | kPlatformDefault, true},
        {kEnabled, false}, // no rule asked for: every piece keeps its face
    };
    for (const Case& c : cases)
    {
        // Names the flags in a failure message, as the cases share the same assertions.
        SCOPED_TRACE(c.flags);
        Substitution(c.flags);
        SnowmanRun source(key);
        EXPECT_EQ(source.run.TextRunMetrics()->AcquireIndices(), kTextGlyphsMissing);
        TextRunList out;
        // The call succeeds and cuts the run in three even in the last case, where no other face
        // is found. Success therefore does not mean that all glyphs are present; the flag on the
        // middle piece tells that.
        ASSERT_EQ(handler->FontSubstitution(key, &source.run, out), kTextSuccess);
        const std::vector<ATextRun*> pieces = Runs(out);
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_EQ(Text(*pieces[0]), u"a");
        EXPECT_EQ(Text(*pieces[1]), u"\u2603");
        EXPECT_EQ(Text(*pieces[2]), u"b");
        EXPECT_EQ(Face(*pieces[0], key), u"DejaVu Serif");
        EXPECT_EQ(Face(*pieces[2], key), u"DejaVu Serif");
        // Pieces that keep their face carry no style change, so their style key remains the one
        // passed in.
        EXPECT_FALSE(pieces[0]->HasTextStyleChanges());
        EXPECT_FALSE(pieces[2]->HasTextStyleChanges());
        // The pieces arrive with metrics, so the flag can be read without acquiring indices again.
        ATextRunMetrics* middle = pieces[1]->TextRunMetrics();
        ASSERT_TRUE(middle);
        if (c.substituted)
        {
            EXPECT_NE(Face(*pieces[1], key), u"DejaVu Serif");
            EXPECT_TRUE(middle->TestFlags(ATextRunMetrics::AllGlyphsPresent)); // the new face has it
        }
        else
        {
            EXPECT_EQ(Face(*pieces[1], key), u"DejaVu Serif");
            EXPECT_FALSE(middle->TestFlags(ATextRunMetrics::AllGlyphsPresent));
        }
        EXPECT_EQ(Text(source.run), u"a\u2603b"); // the run itself is left as it was
        out.ReleaseAll();
    }
}

TEST_F(MultiLanguageHandlerTest, SubstitutionRefusesWithoutTheSwitchOrARun)
{
    VyxTextTest::ReportCapture reports;
    const uint32_t key = Key(u"DejaVu Sans");
    ATextRun run;
    run.SetText(u"abc", 3);
    TextRunList out;
    // Two sources are chosen but kEnabled is missing, so the call fails before any of them
    // matters.
    Substitution(kPlatformDefault | kCache);
    EXPECT_EQ(handler->FontSubstitution(key, &run, out), kTextFailure);
    Substitution(kEnabled | kPlatformDefault);
    EXPECT_EQ(handler->FontSubstitution(key, nullptr, out), kTextFailure);
    ATextRun tabOnly;
    // Once the counted tab is set aside, this run has no characters left to substitute.
    tabOnly.SetText(u"\t", 1);
    tabOnly.TabCount(1);
    EXPECT_EQ(handler->FontSubstitution(key, &tabOnly, out), kTextFailure);
    EXPECT_TRUE(out.IsEmpty());
    // One report for each of the three refusals.
    EXPECT_EQ(reports.Count(), 3);
    EXPECT_TRUE(reports.Has("Error in MultiLanguageHandler::FontSubstitution"));
}

TEST_F(MultiLanguageHandlerTest, DefaultFacesFillTheCacheAndTheFallbackList)
{
    // The cast converts the handler to its FontMapCache base before the addresses are compared.
    // Index 1 gives this object, and index 2 has no cache.
    EXPECT_TRUE(TextSystem::Instance()->GetFontMapCache(1) == static_cast<FontMapCache*>(handler));
    EXPECT_EQ(TextSystem::Instance()->GetFontMapCache(2), nullptr);
    Objects::_ArrayList<TextString> fallback;
    ASSERT_TRUE(TextSystem::Instance()->GetDefaultTTFontList(fallback));
    // The fallback list is still empty, because the default faces are added only by the calls
    // below.
    EXPECT_EQ(fallback.Count(), 0);
    ASSERT_TRUE(TextSystem::Instance()->AddDefaultFontToFontMapCache());
    ASSERT_TRUE(TextSystem::Instance()->AddDefaultFontToFontMapCache()); // twice: the same faces
    // One face after two calls: a face already present is not entered again.
    EXPECT_EQ(handler->FaceCount(0), 1); // the Western charset
    ASSERT_TRUE(TextSystem::Instance()->GetDefaultTTFontList(fallback));
    ASSERT_GT(fallback.Count(), 0);

    // With the cache only (no platform default), the cache's faces and the
    // fallback list find the snowman.
    Substitution(kEnabled | kCache);
    const uint32_t key = Key(u"DejaVu Serif");
    SnowmanRun source(key);
    TextRunList out;
    ASSERT_EQ(handler->FontSubstitution(key, &source.run, out), kTextSuccess);
    const std::vector<ATextRun*> pieces = Runs(out);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NE(Face(*pieces[1], key), u"DejaVu Serif");
    EXPECT_TRUE(pieces[1]->TextRunMetrics()->TestFlags(ATextRunMetrics::AllGlyphsPresent));
    out.ReleaseAll();
}

TEST_F(MultiLanguageHandlerTest, EightThreadsSubstitutingAtOnceGetWhatOneGets)
{
    // Flags, cache and style keys are prepared before any thread starts, and work() changes none
    // of them itself.
    Substitution(kEnabled | kPlatformDefault | kCache);
    ASSERT_TRUE(TextSystem::Instance()->AddDefaultFontToFontMapCache());
    const uint32_t serif = Key(u"DejaVu Serif");
    const uint32_t sans = Key(u"DejaVu Sans");
    // One thread's answer: each piece's text and face, and the shaping.
    auto work = [&]() {
        // A result is flattened into one string to make comparing easy: a piece becomes its text,
        // a bar, its face and a semicolon, and the cluster map 2, 1, 1, 0 becomes "2110".
        std::u16string answer;
        SnowmanRun source(serif);
        TextRunList out;
        if (handler->FontSubstitution(serif, &source.run, out) != kTextSuccess)
            return std::u16string(u"failed");
        for (ATextRun* r : Runs(out))
            answer += Text(*r) + u"|" + Face(*r, serif) + u";";
        out.ReleaseAll();
        ATextRun arabic;
        arabic.SetText(u"\u0633\u0644\u0627\u0645", 4);
        TextRunList rest;
        handler->DivideStringByScripts(&arabic, true, rest);
        ATextRunMetrics* m = arabic.CreateTextRunMetrics(sans);
        if (!m || m->AcquireIndices() != kTextSuccess || !m->ComplexScript())
            return std::u16string(u"unshaped");
        for (uint16_t g : m->ComplexScript()->ClusterMap)
            answer += char16_t(u'0' + g);
        return answer;
    };
    // The single-threaded answer is the reference. The two failure words are ruled out first,
    // since otherwise threads that all failed alike would pass.
    const std::u16string alone = work();
    ASSERT_NE(alone, u"failed");
    ASSERT_NE(alone, u"unshaped");
    // Sized before the threads start, with one element per thread, so that the threads write to
    // separate strings and need no lock.
    std::vector<std::u16string> answers(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 10; ++i)
            {
                std::u16string a = work();
                // The first answer is stored in any case and later ones only if they differ, so a
                // correct round cannot cover up an earlier wrong one.
                if (i == 0 || a != alone)
                    answers[size_t(t)] = a;
            }
        });
    // The answers may be read only after all threads have been joined.
    for (std::thread& t : threads)
        t.join();
    for (const std::u16string& a : answers)
        EXPECT_EQ(a, alone);
}

TEST_F(MultiLanguageHandlerTest, AFailedSubstitutionLeavesNothingInTheOutput)
{
    Substitution(kEnabled | kPlatformDefault);
    const uint32_t key = Key(u"DejaVu Serif");
    SnowmanRun source(key);
    // Warm the caches and devices, then count what one substitution allocates.
    int total = 0;
    {
        TextRunList out;
        // The counted call also does any loading that happens on first use, so later calls may
        // allocate less than total. A refusal may then never be reached, which is one reason why
        // the loop accepts success as well.
        VyxTest::CountingAllocator allocator;
        ASSERT_EQ(handler->FontSubstitution(key, &source.run, out), kTextSuccess);
        out.ReleaseAll();
        total = allocator.Allocations();
    }
    ASSERT_GT(total, 0);
    // Each allocation refused in turn: the call either succeeds whole or
    // leaves the output empty (the pieces made before the failure are freed).
    VyxTextTest::ReportCapture reports;
    int failures = 0;
    for (int refused = 0; refused < total; ++refused)
    {
        TextRunList out;
        Vyx_Text_Status status = 0;
        {
            // The refusing allocator covers just the call. The checks and their messages come
            // after its scope and can allocate again.
            VyxTest::CountingAllocator allocator;
            // Round 0 refuses the first allocation; the last round lets total - 1 of them through.
            allocator.FailAfter(refused);
            status = handler->FontSubstitution(key, &source.run, out);
        }
        if (status == kTextSuccess)
            EXPECT_EQ(out.Count(), 3) << refused;
        else
        {
            ++failures;
            EXPECT_TRUE(out.IsEmpty()) << refused;
        }
        out.ReleaseAll();
    }
    // Proves that some refusals really reached the call; without a failure the loop would have
    // tested nothing.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(Text(source.run), u"a\u2603b");
}

TEST_F(MultiLanguageHandlerTest, MeasuringListsTheStretchesThatNeedAnotherFace)
{
    TextStyle serif;
    serif.Typeface = u"DejaVu Serif";
    serif.Height = 12.0f;
    Objects::_ArrayList<FontSubstitutionInfo> infos;
    Substitution(kEnabled | kPlatformDefault);
    ASSERT_TRUE(TextUtilities::CheckIfAllCharSupport(serif, TextString(u"ab\u2603\u2603c"), infos));
    // The two snowmen at 2 and 3 are joined into one stretch. End is exclusive, so it is 4 and the
    // stretch has 4 - 2 = 2 characters.
    ASSERT_EQ(infos.Count(), 1);
    EXPECT_EQ(infos[0].Start, 2u);
    EXPECT_EQ(infos[0].End, 4u);
    // The face found depends on the installed fonts, so it only has to be named and to differ from
    // the one asked for.
    EXPECT_FALSE(infos[0].Face == TextString(u"DejaVu Serif"));
    EXPECT_FALSE(infos[0].Face.IsEmpty());

    // The array still holds the stretch from the call above and comes back empty, so the call
    // replaces old entries instead of appending.
    ASSERT_TRUE(TextUtilities::CheckIfAllCharSupport(serif, TextString(u"abc"), infos));
    EXPECT_EQ(infos.Count(), 0);
    // An empty text counts as fully supported, not as an error.
    ASSERT_TRUE(TextUtilities::CheckIfAllCharSupport(serif, TextString(u""), infos));
    VyxTextTest::ReportCapture reports;
    // With the switch off the call returns false and lists nothing, so false must not be read as a
    // list of missing characters.
    Substitution(0);
    EXPECT_FALSE(TextUtilities::CheckIfAllCharSupport(serif, TextString(u"a\u2603"), infos));
    EXPECT_EQ(infos.Count(), 0);
}
