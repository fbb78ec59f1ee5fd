/*
 * Drives LayoutManager over short texts and checks what it leaves in the runs, lines, columns and
 * paragraphs. Column texts take the path parse, VisualConformation (runs are cut, gathered into
 * lines and placed within their column), then GenerateAbsolutePositionsForTextRun, which fills the
 * OutlineOffset that drawing and TextMetrics are compared against. Single-line texts take
 * ParsePlainText, GeneratePlainLayout and a positioning call of their own. Where a test calls
 * SetColumn, it parses the text again before layout. The tests share process-wide state: the
 * defaults in TextGlobalSetting, the LayoutManager instance and LineLayout's running counters, so
 * defaults are put back and counters read as differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tests/text/TextTestSupport.h"
#include "tests/text/layout/LayoutTestSupport.h"
#include "platform/objects/geometry/curves/BezierCurve.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/fulltext/SingleFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/layout/LineLayout.h"
#include "text/nodes/TextMetrics.h"
#include "text/model/TextRunList.h"

using namespace VyxLayoutTest;

namespace
{
// The caller owns the returned run; the divider tests hold it in a unique_ptr. A failed SetText is
// recorded with EXPECT because gtest's ASSERT macros return without a value and so cannot stand in
// a function that returns one.
ATextRun* RunOver(const std::u16string& s)
{
    auto* run = new ATextRun();
    EXPECT_EQ(run->SetText(s.c_str(), uint32_t(s.size())), kTextSuccess);
    return run;
}

// A divider shortens the run it is given to the front piece and puts the rest into `out` in text
// order. Taking the run first and the list after it therefore gives the pieces in reading order,
// and joining them must give back the original text.
std::vector<std::u16string> Pieces(ATextRun* run, const TextRunList& out)
{
    // Read after the division, so this is what is left of the run and not the text it was made
    // with.
    std::vector<std::u16string> v{std::u16string(run->TextStringStart(), run->StringLength())};
    for (ATextRun* r = out.Begin(); r && r != out.End(); r = r->NextTextRun())
        v.emplace_back(r->TextStringStart(), r->StringLength());
    return v;
}

// The leftmost x of a placed outline (its curves' points).
float LeftOf(Objects::Curve<float>* curve)
{
    // An empty list or a curve of another type returns this large value, which drops out of the
    // enclosing fmin. Lists are searched recursively, so nested ones count too.
    float left = 1e30f;
    if (auto* list = dynamic_cast<Objects::ListOfCurves<float>*>(curve))
        for (int i = 0; i < list->Count(); ++i)
            left = std::fmin(left, LeftOf((*list)[i]));
    else if (auto* segment = dynamic_cast<Objects::LineSegment<float>*>(curve))
        left = std::fmin(segment->Start().x, segment->End().x);
    else if (auto* bezier = dynamic_cast<Objects::BezierCurve<float>*>(curve))
        for (const vec3<float>& p : bezier->ControlPoints())
            left = std::fmin(left, p.x);
    return left;
}

using Curves = std::unique_ptr<Objects::ListOfCurves<float>, void (*)(Objects::ListOfCurves<float>*)>;
// The list is released through its own Delete() and not by `delete`, hence the custom deleter. The
// curves taken out of it by index are valid as long as the returned holder lives.
Curves OutlinesOf(CommonFullText& text)
{
    return Curves(text.OutlineCurves(), [](Objects::ListOfCurves<float>* c) {
        if (c)
            c->Delete();
    });
}

// Line numbers run through the whole text while layout elements are numbered within their column,
// so the column's first line is subtracted. It reads block 0, so the line must be one of the first
// column's.
float LineTop(CommonFullText& text, int line)
{
    auto* column = static_cast<TextColumn*>(text.GetBlock(0));
    return column->GetLayoutElement(line - column->FirstLine())->Position.y;
}
} // namespace

// A tab starts a new run, so a run holds at most one tab and holds it as its first character. The
// layout can then place the text behind a tab by moving one whole run.
TEST(LayoutDividers, TabsLeaveOneLeadingTabPerRun)
{
    std::unique_ptr<ATextRun> run(RunOver(u"a\tb\tc"));
    TextRunList out;
    ASSERT_EQ(LayoutManager::DivideTextRunByTabs(run.get(), out), kTextSuccess);
    EXPECT_EQ(Pieces(run.get(), out), (std::vector<std::u16string>{u"a", u"\tb", u"\tc"}));
    EXPECT_EQ(run->TabCount(), 0u);
    for (ATextRun* r = out.Begin(); r && r != out.End(); r = r->NextTextRun())
        EXPECT_EQ(r->TabCount(), 1u);
    // The list is used again for the next division, so the pieces of this one have to go first;
    // otherwise Pieces would read them as part of the next text.
    out.ReleaseAll();

    // With nothing in front of the first tab, the run itself keeps that tab and counts it: "\t\tx"
    // gives "\t" and "\tx", with no empty run in front.
    std::unique_ptr<ATextRun> leading(RunOver(u"\t\tx"));
    ASSERT_EQ(LayoutManager::DivideTextRunByTabs(leading.get(), out), kTextSuccess);
    EXPECT_EQ(Pieces(leading.get(), out), (std::vector<std::u16string>{u"\t", u"\tx"}));
    EXPECT_EQ(leading->TabCount(), 1u);
    out.ReleaseAll();
}

// Cuts are counted back from the end in steps of 200, so the remainder is left in front: 450 gives
// cuts at 250 and 50, and pieces of 50, 200 and 200. Each case below moves the cut at 250 or shows
// when no cut is made.
TEST(LayoutDividers, LengthCutsFromTheEndAndKeepsSurrogatePairs)
{
    std::u16string s;
    for (int i = 0; i < 450; ++i)
        s += char16_t(u'a' + i % 26);
    std::unique_ptr<ATextRun> run(RunOver(s));
    TextRunList out;
    ASSERT_EQ(LayoutManager::DivideTextRunByLength(run.get(), out), kTextSuccess);
    const auto pieces = Pieces(run.get(), out);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 50u);
    EXPECT_EQ(pieces[1].size(), 200u);
    EXPECT_EQ(pieces[2].size(), 200u);
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], s);
    out.ReleaseAll();

    // A pair straddling the cut (at 249/250) moves into the front part.
    std::u16string pair(450, u'x');
    // The two halves of one character beyond the 16-bit range. A cut at 250 would part them, so it
    // moves to 251: the last piece has 450 - 251 = 199 units and the piece before it ends in the
    // low half.
    pair[249] = 0xD83D;
    pair[250] = 0xDE00;
    std::unique_ptr<ATextRun> emoji(RunOver(pair));
    ASSERT_EQ(LayoutManager::DivideTextRunByLength(emoji.get(), out), kTextSuccess);
    const auto cut = Pieces(emoji.get(), out);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[2].size(), 199u);
    EXPECT_EQ(cut[1].back(), char16_t(0xDE00));
    EXPECT_EQ(cut[0] + cut[1] + cut[2], pair);
    out.ReleaseAll();

    // Where a piece holds a space it starts after the first: no word is cut
    // (a space at 269 and at 300, the cut at 250 moves to 270).
    std::u16string words(450, u'w');
    // Two spaces lie in the piece 250 to 449, and the length tells which one was taken: starting
    // after the first leaves 450 - 270 = 180, starting after the second would leave 149.
    words[269] = words[300] = u' ';
    std::unique_ptr<ATextRun> spaced(RunOver(words));
    ASSERT_EQ(LayoutManager::DivideTextRunByLength(spaced.get(), out), kTextSuccess);
    const auto whole = Pieces(spaced.get(), out);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[2].size(), 180u);
    EXPECT_EQ(whole[1].back(), u' ');
    EXPECT_EQ(whole[0] + whole[1] + whole[2], words);
    out.ReleaseAll();

    // The tab does not count towards the 200.
    std::unique_ptr<ATextRun> tabbed(RunOver(u"\t" + std::u16string(200, u'y')));
    // RunOver sets text alone, so the tab is counted by hand here, as the tab divider would have
    // done. The run is 201 units long with its tab and 200 without, and must stay whole.
    tabbed->TabCount(1);
    ASSERT_EQ(LayoutManager::DivideTextRunByLength(tabbed.get(), out), kTextSuccess);
    EXPECT_TRUE(out.IsEmpty());
}

// Lays the same text out at 200, then 5000, then 200 again. Wrapping cuts runs and marks soft
// breaks, so the later passes start from what the earlier ones left, and must come to the same
// lines as a first layout would.
TEST_F(LayoutTest, LinesWrapAtWordBoundariesAndRejoinWhenWidened)
{
    const std::u16string prose = Prose(60);
    auto text = Parse(prose, 200.0f);
    LayoutManager* layout = LayoutManager::Instance();
    ASSERT_EQ(layout->VisualConformation(text.get(), false), kTextSuccess);
    EXPECT_EQ(text->State(), AFullText::kLaidOut);
    const int wrapped = text->TextLineCount();
    ASSERT_GT(wrapped, 3);
    EXPECT_EQ(AllLines(*text), prose);
    for (int i = 0; i < wrapped; ++i)
    {
        const TextLine& line = *text->GetLine(i);
        // The trailing space belongs to the line's text but not to this length, so a line may end
        // in a space that hangs past the width and still fit.
        EXPECT_LE(line.NoEndSpaceLength(), 200.0f) << i;
        EXPECT_EQ(line.StartBreak(), i == 0 ? kTextStart : kSoftBreak) << i;
        EXPECT_EQ(line.EndBreak(), i + 1 == wrapped ? kTextEnd : kSoftBreak) << i;
        const std::u16string s = LineText(line);
        if (i + 1 < wrapped)
        {
            // Prose has no hard breaks here, so a line before the last can end only where a word
            // ended, with that word's space still on it.
            EXPECT_EQ(s.back(), u' ') << "line " << i << " ends inside a word";
            // The next line's first word would not have fitted.
            EXPECT_GT(line.NoEndSpaceLength() + text->GetLine(i + 1)->Span().StartRun->TextRunMetrics()->AdvanceOf(
                                                    uint32_t(LineText(*text->GetLine(i + 1)).find(u' '))),
                      200.0f - 8.0f) << i;
        }
    }
    // Lines stack downwards by their height.
    EXPECT_LT(LineTop(*text, 1), LineTop(*text, 0));

    // Wider: the soft breaks are joined again.
    text->GetBlockElement(0)->Envelop.x = 5000.0f;
    // The new width is written straight into the block element, so the finished layout is marked
    // invalid before it is asked for again.
    text->InvalidLayout();
    ASSERT_EQ(layout->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextLineCount(), 1);
    EXPECT_EQ(LineText(*text->GetLine(0)), prose);
    EXPECT_EQ(text->GetLine(0)->EndBreak(), kTextEnd);

    // Narrow again: the same lines as the first time.
    text->GetBlockElement(0)->Envelop.x = 200.0f;
    // The width changed again but InvalidLayout is not called this time; the text must wrap to the
    // new width all the same.
    ASSERT_EQ(layout->VisualConformation(text.get(), false), kTextSuccess);
    EXPECT_EQ(text->TextLineCount(), wrapped);
    EXPECT_EQ(AllLines(*text), prose);
}

// Without a \P in the markup there is no paragraph end to carry the style, yet the count must be
// one and that paragraph must hold the alignment, first-line indent, spacing and tab stops given
// to the text.
TEST_F(LayoutTest, OneParagraphWithoutABreakTakesTheParagraphStyle)
{
    ParagraphStyle style;
    style.Alignment = 3;
    style.FirstLineIndent = 30.0f;
    style.LineSpacingStyle = 2;
    style.LineSpacingFactor = 1.0f;
    auto text = Parse(Prose(30), 200.0f, &style);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextParagraphCount(), 1);
    ASSERT_GT(text->TextLineCount(), 2);
    auto* column = static_cast<TextColumn*>(text->GetBlock(0));
    const LayoutElement* e0 = column->GetLayoutElement(0);
    const LayoutElement* e1 = column->GetLayoutElement(1);
    EXPECT_FLOAT_EQ(e0->LeftPadding, 30.0f);
    EXPECT_FLOAT_EQ(e1->LeftPadding, 0.0f);
    const TextLine& first = *text->GetLine(0);
    const float h = first.Ascent() - first.Descent();
    EXPECT_NEAR(e0->Position.y - e1->Position.y, h * 5.0f / 3.0f, 1e-3f);
    // Centred between its indent and the column's end.
    const TextLine& second = *text->GetLine(1);
    const float left = second.Span().StartRun->TextRunMetrics()->InlineOffset();
    EXPECT_NEAR(left, (200.0f - second.NoEndSpaceLength()) * 0.5f, 1e-3f);
    EXPECT_EQ(text->GetParagraph(0)->LineCount, text->TextLineCount());

    // Its tab stops hold too.
    ParagraphStyle stops;
    stops.Tabstops.Add(Tabstop{0, 150.0f});
    auto tabbed = Parse(u"ab\tcd", 1000.0f, &stops);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(tabbed.get(), false), kTextSuccess);
    const ATextRun* after = tabbed->BeginTextRun()->NextTextRun();
    ASSERT_TRUE(after);
    // The paragraph's own stop at 150 replaces the default one at 100; with the default, "cd"
    // would stand at 100.
    EXPECT_NEAR(after->TextRunMetrics()->InlineOffset(), 150.0f, 1e-3f);
}

// At 1900 characters and more the paragraph is cut into about ten pieces of up to 200. Stepping
// the width by one moves the line ends across those piece ends, where a break inside a word would
// show.
TEST_F(LayoutTest, LinesBreakOnlyBetweenWordsAtEveryWidth)
{
    // Long runs are measured in pieces; a piece's end is no place to break.
    std::u16string prose;
    while (prose.size() < 1900)
        prose += u"The boundary of the lower meadow lay under grey water, and nobody (not even the oldest) "
                 u"could remember a spring like it; she counted 12 posts of the fence. ";
    auto text = Parse(prose, 100.0f);
    for (int width = 100; width <= 400; ++width)
    {
        // The same text object is used for all 301 widths, so each layout also has to rejoin what
        // the previous width cut.
        text->GetBlockElement(0)->Envelop.x = float(width);
        text->InvalidLayout();
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << width;
        // Compared at every width, so that a character lost or doubled while runs are split and
        // joined is caught before the line ends are looked at.
        ASSERT_EQ(AllLines(*text), prose) << width;
        for (int i = 0; i + 1 < text->TextLineCount(); ++i)
        {
            const std::u16string s = LineText(*text->GetLine(i));
            ASSERT_FALSE(s.empty()) << width;
            ASSERT_EQ(s.back(), u' ') << "width " << width << ", line " << i << " ends inside a word: "
                                      << ::testing::PrintToString(s.substr(s.size() > 16 ? s.size() - 16 : 0));
        }
    }
}

// The \P ends a line whatever the width. The 42-letter word has no place to break, so it takes a
// line alone and sticks out of it, keeping its own trailing space, and "end" follows on a soft
// break.
TEST_F(LayoutTest, HardBreaksStayAndAWordLongerThanTheLineOverflows)
{
    const std::u16string markup = u"short\\Pabcdefghijklmnopqrstuvwxyzabcdefghijklmnop end";
    auto text = Parse(markup, 100.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextLineCount(), 3);
    EXPECT_EQ(LineText(*text->GetLine(0)), u"short");
    EXPECT_EQ(LineText(*text->GetLine(1)), u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop ");
    EXPECT_EQ(LineText(*text->GetLine(2)), u"end");
    EXPECT_GT(text->GetLine(1)->NoEndSpaceLength(), 100.0f);
    EXPECT_EQ(text->GetLine(1)->StartBreak(), kLineBreak);
    EXPECT_EQ(text->GetLine(2)->StartBreak(), kSoftBreak);

    // Breaking inside words cuts the long one.
    TextGlobalSetting::DefaultLayoutManagerSetting().AllowLineBreakInWord(true);
    // The setting changed but the text did not, so the finished layout has to be marked invalid
    // for the new rule to be applied.
    text->InvalidLayout();
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    TextGlobalSetting::DefaultLayoutManagerSetting().AllowLineBreakInWord(false);
    EXPECT_GT(text->TextLineCount(), 3);
    for (int i = 0; i < text->TextLineCount(); ++i)
        EXPECT_LE(text->GetLine(i)->NoEndSpaceLength(), 100.0f) << i;
    // The joined lines have no character for \P, which is why "short" runs straight into the long
    // word.
    EXPECT_EQ(AllLines(*text), u"shortabcdefghijklmnopqrstuvwxyzabcdefghijklmnop end");
}

// A word overflows its line whole, whether it is one run cut into many for
// length or many runs of different styles; finding where the lines break
// examines each position a bounded number of times, not once for every run
// of the word before it.
TEST_F(LayoutTest, FindingBreaksInALongWordGrowsWithItsLength)
{
    // `styled` puts a colour code before each letter and alternates two colours, so neighbours
    // differ in style and each letter becomes a run. `styledLetters` holds the same letters
    // without the codes, which is what the laid-out line must read.
    std::u16string letters, styled, styledLetters;
    for (int i = 0; i < 20000; ++i)
        letters += char16_t(u'a' + i % 26);
    for (int i = 0; i < 3000; ++i)
    {
        styled += i % 2 ? u"\\C1;" : u"\\C2;";
        styled += char16_t(u'a' + i % 26);
        styledLetters += char16_t(u'a' + i % 26);
    }
    struct Case
    {
        const char* name;
        std::u16string markup, word;
        int runs;
    };
    // The last number is the least count of runs expected, which shows that the word really was
    // divided: 20000 letters cut at 200 give 100 runs, and 3000 coloured letters give 3000.
    for (const Case& c : {Case{"one run cut for length", letters, letters, 100},
                          Case{"a run per letter", styled, styledLetters, 3000}})
    {
        auto text = Parse(u"short " + c.markup + u" end", 300.0f);
        // The counter runs on through the whole process, so only its growth over this one layout
        // is compared.
        const uint64_t before = LineLayout::PositionsExamined();
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << c.name;
        const uint64_t examined = LineLayout::PositionsExamined() - before;
        int runs = 0;
        for (const ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun())
            ++runs;
        EXPECT_GE(runs, c.runs) << c.name;
        // "short ", the long word with its space, and "end": the word is moved down whole and
        // nothing joins it on its line.
        ASSERT_EQ(text->TextLineCount(), 3) << c.name;
        EXPECT_EQ(LineText(*text->GetLine(1)), c.word + u" ") << c.name;
        // The bound grows with the length: 4 * 3010 = 12040 for the coloured word. Looking back
        // over all earlier runs for each of its 3000 runs would take about 4.5 million.
        EXPECT_LE(examined, 4 * (c.word.size() + 10)) << c.name;
    }
}

// A paragraph of one-letter style runs over hundreds of lines: each line
// collects only the runs it reaches, not the rest of its paragraph, and at
// the end every run names the line that holds it, or none when the column
// is too short for its line.
TEST_F(LayoutTest, AParagraphOfManyLinesCollectsEachRunAboutOnce)
{
    // 3000 coloured letters with a space after each fifth, so the runs are one or two characters
    // long and the words short enough to wrap at 100.
    std::u16string markup;
    for (int i = 0; i < 3000; ++i)
    {
        markup += i % 2 ? u"\\C1;" : u"\\C2;";
        markup += char16_t(u'a' + i % 26);
        if (i % 5 == 4)
            markup += u' ';
    }
    for (float height : {0.0f, 50.0f})
    {
        auto parsed = Parse(markup, 100.0f);
        CommonFullText& text = *parsed;
        // The column is replaced by one 50 high and the text parsed again before its layout. Two
        // lines fit there, and the runs of the remaining lines end up with no line.
        if (height > 0.0f)
        {
            float widths[] = {100.0f}, heights[] = {height}, gutters[] = {0.0f};
            bool fixed[] = {true};
            ASSERT_EQ(text.SetColumn(1, widths, heights, gutters, fixed, fixed, nullptr), kTextSuccess);
            ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(&text, nullptr), kTextSuccess);
        }
        int runs = 0;
        for (const ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
            ++runs;
        // Read just before the layout so that the difference leaves out what other tests have
        // collected.
        const uint64_t before = LineLayout::RunsCollected();
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(&text, false), kTextSuccess) << height;
        const uint64_t collected = LineLayout::RunsCollected() - before;
        EXPECT_GE(runs, 3000) << height;
        // Three visits a run allow for lines that look a little past their end. Collecting the
        // rest of the paragraph for each of more than 200 lines would come to some hundreds of
        // thousands, against about 9000 allowed.
        EXPECT_LE(collected, uint64_t(3 * runs)) << height;
        if (height > 0.0f)
            EXPECT_EQ(text.TextLineCount(), 2);
        else
            EXPECT_GT(text.TextLineCount(), 200);
        // The expected owner of each run, worked out from the lines' spans and not from the runs.
        // EndRun is part of its span, so the walk stops after it has been entered.
        std::unordered_map<const ATextRun*, const TextLine*> owner;
        for (int i = 0; i < text.TextLineCount(); ++i)
        {
            const TextLine* line = text.GetLine(i);
            for (const ATextRun* r = line->Span().StartRun; r; r = r->NextTextRun())
            {
                owner[r] = line;
                if (r == line->Span().EndRun)
                    break;
            }
        }
        int misplaced = 0;
        for (const ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
        {
            const auto it = owner.find(r);
            // A run in no span must name no line, so a pointer left over from a line that was
            // dropped counts as misplaced too. Mismatches are summed to give one message and not
            // thousands.
            misplaced += r->ParentLine() != (it == owner.end() ? nullptr : it->second);
        }
        EXPECT_EQ(misplaced, 0) << height;
    }
}

// A column width of 0 means free: the lines are as long as their text, and the column takes its
// width from them. A fixed height works the other way, dropping the lines that no longer fit.
TEST_F(LayoutTest, ColumnsWithoutFixedWidthNeverWrapAndFixedHeightDropsWhatDoesNotFit)
{
    auto free = Parse(Prose(60), 0.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(free.get(), false), kTextSuccess);
    EXPECT_EQ(free->TextLineCount(), 1);
    EXPECT_NEAR(free->GetBlockElement(0)->Width, free->GetLine(0)->EffectiveLength(), 1e-3f);

    // Room for two lines of about 23 units each (14 high, spaced by 5/3).
    auto text = Parse(Prose(60), 200.0f);
    float widths[] = {200.0f}, heights[] = {50.0f}, gutters[] = {0.0f};
    bool fixed[] = {true};
    ASSERT_EQ(text->SetColumn(1, widths, heights, gutters, fixed, fixed, nullptr), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    // Two lines take about 47 of the 50 units; a third would need about 70, so the layout stops at
    // two.
    EXPECT_EQ(text->TextLineCount(), 2);
    EXPECT_EQ(static_cast<TextColumn*>(text->GetBlock(0))->LineCount(), 2);
    // The lines that found no room are gone, so their runs must name none; a run that does name a
    // line must name one of the two still there.
    for (ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun())
        if (r->ParentLine())
        {
            EXPECT_TRUE(r->ParentLine() == text->GetLine(0) || r->ParentLine() == text->GetLine(1));
        }
}

// A \N sends what follows to the next column. With two columns and two such breaks there is no
// third column to move to, so the last text stays in the second one, on a line of its own.
TEST_F(LayoutTest, ColumnBreaksMoveToTheNextColumn)
{
    auto text = Parse(u"one\\Ntwo\\Nthree", 200.0f);
    float widths[] = {100.0f, 100.0f}, heights[] = {500.0f, 500.0f}, gutters[] = {0.0f, 20.0f};
    bool fixed[] = {true, true};
    ASSERT_EQ(text->SetColumn(2, widths, heights, gutters, fixed, fixed, nullptr), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    // The hard breaks already make three lines while parsing, before any layout; the layout then
    // spreads them over the columns without changing their number.
    ASSERT_EQ(text->TextLineCount(), 3);
    EXPECT_EQ(text->GetLine(1)->StartBreak(), kColumnBreak);
    EXPECT_EQ(text->GetLine(0)->EndBreak(), kColumnBreak);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextLineCount(), 3);
    auto* first = static_cast<TextColumn*>(text->GetBlock(0));
    auto* second = static_cast<TextColumn*>(text->GetBlock(1));
    EXPECT_EQ(first->FirstLine(), 0);
    EXPECT_EQ(first->LineCount(), 1);
    // The last column keeps what follows its own column break.
    EXPECT_EQ(second->FirstLine(), 1);
    EXPECT_EQ(second->LineCount(), 2);
    EXPECT_EQ(text->GetLine(2)->ParentBlock(), second);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
    // A column's gutter stands before it: 100 for the first column plus the second column's own
    // 20. Were it placed behind its column, the second column would start at 100.
    EXPECT_NEAR(text->GetLine(1)->Span().StartRun->TextRunMetrics()->OutlineOffset().x, 120.0f, 1e-4f);
}

// Two paragraphs under one style, to tell what belongs to a paragraph's first line (its own
// indent, the space before) from what belongs to each line (left indent, pitch).
TEST_F(LayoutTest, LineSpacingIndentsAndSpaceAroundParagraphs)
{
    ParagraphStyle style;
    style.LineSpacingStyle = 2;
    style.LineSpacingFactor = 1.0f;
    style.LeftIndent = 10.0f;
    style.FirstLineIndent = 30.0f;
    style.SpaceBefore = 4.0f;
    auto text = Parse(Prose(30) + u"\\P" + Prose(30), 200.0f, &style);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextParagraphCount(), 2);
    auto* column = static_cast<TextColumn*>(text->GetBlock(0));
    const TextLine& first = *text->GetLine(0);
    const float h = first.Ascent() - first.Descent();
    const LayoutElement* e0 = column->GetLayoutElement(0);
    const LayoutElement* e1 = column->GetLayoutElement(1);
    // The first-line indent replaces the left indent and is not added to it: 30 and not 40. The
    // lines after it fall back to the left indent.
    EXPECT_FLOAT_EQ(e0->LeftPadding, 30.0f);
    EXPECT_FLOAT_EQ(e1->LeftPadding, 10.0f);
    EXPECT_FLOAT_EQ(e0->TopPadding, 4.0f);
    EXPECT_FLOAT_EQ(e1->TopPadding, 0.0f);
    // Style 2, factor 1: a pitch of 5/3 of the line height.
    EXPECT_NEAR(e0->Position.y - e1->Position.y, 4.0f + h * 5.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(e1->Height, h * 5.0f / 3.0f, 1e-3f);
    // The lines fit the width less their indents.
    for (int i = 0; i < text->TextLineCount(); ++i)
        EXPECT_LE(text->GetLine(i)->NoEndSpaceLength() + column->GetLayoutElement(i)->LeftPadding, 200.0f) << i;
    // Paragraphs know their lines.
    const TextParagraph* p0 = text->GetParagraph(0);
    const TextParagraph* p1 = text->GetParagraph(1);
    EXPECT_EQ(p0->FirstLine, 0);
    // A paragraph's first line is counted through the whole text, so the second paragraph starts
    // at the number of lines in the first.
    EXPECT_EQ(p1->FirstLine, p0->LineCount);
    EXPECT_EQ(p0->LineCount + p1->LineCount, text->TextLineCount());
    EXPECT_TRUE(text->GetLine(p1->FirstLine)->ParagraphStart());
}

// As used here, 0 sets lines at the start, 2 at the end, 3 in the centre, 4 justifies and 5
// distributes. The second paragraph has two words, which gives each setting a short line beside
// the full ones.
TEST_F(LayoutTest, AlignmentsShiftJustifyAndDistribute)
{
    struct Row
    {
        int alignment;
    };
    for (int alignment : {0, 2, 3, 4})
    {
        ParagraphStyle style;
        style.Alignment = alignment;
        auto text = Parse(Prose(30) + u"\\P" + Prose(2), 200.0f, &style);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess) << alignment;
        const int last = text->TextLineCount() - 1;
        for (int i = 0; i <= last; ++i)
        {
            const TextLine& line = *text->GetLine(i);
            const ATextRunMetrics* firstRun = line.Span().StartRun->TextRunMetrics();
            const float left = firstRun->InlineOffset();
            // The space left behind the text, without its trailing space; with `left` it tells the
            // alignments apart.
            const float right = 200.0f - (left + line.NoEndSpaceLength());
            switch (alignment)
            {
            case 0: EXPECT_NEAR(left, 0.0f, 1e-4f) << i; break;
            case 2: EXPECT_NEAR(right, 0.0f, 1e-3f) << i; break;
            case 3: EXPECT_NEAR(left, right, 1e-3f) << i; break;
            case 4:
                // Justified lines reach the end through their spaces; a
                // paragraph's last line stays as it is.
                EXPECT_NEAR(left, 0.0f, 1e-4f) << i;
                // A soft break means that the paragraph goes on below. The last line of each
                // paragraph ends in another kind of break and gets no stretch.
                if (line.EndBreak() == kSoftBreak)
                {
                    EXPECT_GT(line.JustifiedValue(), 0.0f) << i;
                    const ATextRunMetrics* m = line.Span().EndRun->TextRunMetrics();
                    // This measures the right edge of the ink, which can stand a little away from
                    // the end of the advance, hence the wide tolerance of 1.5.
                    EXPECT_NEAR(m->ExtentBox().mMax.x + m->InlineOffset(), 200.0f, 1.5f) << i;
                }
                else
                    EXPECT_EQ(line.JustifiedValue(), 0.0f) << i;
                break;
            default: break;
            }
        }
    }

    // Distributing one visible character centres it.
    ParagraphStyle distribute;
    // Distributing spreads the free space between characters, and a single one has no gap to take
    // it; the line is centred instead, so a letter 10 wide would start at 95.
    distribute.Alignment = 5;
    auto one = Parse(u"x\\Py", 200.0f, &distribute);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(one.get(), false), kTextSuccess);
    const TextLine& line = *one->GetLine(0);
    const float left = line.Span().StartRun->TextRunMetrics()->InlineOffset();
    EXPECT_NEAR(left, (200.0f - line.NoEndSpaceLength()) * 0.5f, 1e-3f);
}

// An alignment of 0 in the paragraph counts as not set, which lets the text's own value through,
// while 2 is kept against it.
TEST_F(LayoutTest, TheTextsAlignmentHoldsWhereTheParagraphSetsNone)
{
    // Centred by the text; a paragraph that sets its own (end) keeps it.
    for (int own : {0, 2})
    {
        ParagraphStyle style;
        style.Alignment = own;
        auto text = Parse(u"short", 200.0f, &style);
        text->Alignment(3);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        const TextLine& line = *text->GetLine(0);
        const float left = line.Span().StartRun->TextRunMetrics()->InlineOffset();
        const float free = 200.0f - line.NoEndSpaceLength();
        EXPECT_NEAR(left, own == 0 ? free * 0.5f : free, 1e-3f) << own;
    }
}

// Where a short line starts, as a share of its column's free space (0 start,
// 0.5 centre, 1 end).
float ShareOfFreeSpace(const CommonFullText& text, float width)
{
    const TextLine& line = *text.GetLine(0);
    const float left = line.Span().StartRun->TextRunMetrics()->InlineOffset();
    return left / (width - line.NoEndSpaceLength());
}

// A line takes its paragraph's own alignment, else its column's, else the
// text's; the column's comes from the default block style, also one set
// after the text was parsed, or from the style given to SetColumn.
TEST_F(LayoutTest, AlignmentIsTheParagraphsElseTheColumnsElseTheTexts)
{
    struct Case
    {
        int paragraph, block, text;
        float share;
    };
    // A 0 passes the choice on to the next level. In {0, 2, 3} the paragraph sets nothing and the
    // column's 2 wins over the text's 3, giving 1.0; in {3, 2, 2} the paragraph's 3 wins over
    // both, giving 0.5.
    const Case cases[] = {
        {0, 0, 0, 0.0f}, {0, 0, 3, 0.5f}, {0, 2, 3, 1.0f}, {0, 3, 0, 0.5f}, {3, 2, 2, 0.5f}, {2, 3, 3, 1.0f},
    };
    for (const Case& c : cases)
    {
        ParagraphStyle paragraph;
        paragraph.Alignment = c.paragraph;
        auto text = Parse(u"short", 200.0f, &paragraph);
        BlockStyle block;
        block.Alignment = c.block;
        // Set after parsing and with no second parse, so the column has to take its alignment from
        // the default style as it stands when the layout runs.
        text->DefaultBlockStyle(block);
        text->Alignment(c.text);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        EXPECT_NEAR(ShareOfFreeSpace(*text, 200.0f), c.share, 1e-4f)
            << c.paragraph << " " << c.block << " " << c.text;
    }

    // Columns given their own styles, at several widths.
    for (float width : {100.0f, 200.0f, 400.0f})
        for (int alignment : {2, 3})
        {
            auto text = Parse(u"short", 200.0f);
            float widths[] = {width}, heights[] = {1000.0f}, gutters[] = {0.0f};
            bool fixed[] = {true};
            BlockStyle style;
            style.Alignment = alignment;
            BlockStyle* styles[] = {&style};
            ASSERT_EQ(text->SetColumn(1, widths, heights, gutters, fixed, fixed, styles), kTextSuccess);
            // The columns were replaced, so the text is parsed into the new ones; their alignment
            // then comes from the style passed to SetColumn.
            ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
            ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
            EXPECT_NEAR(ShareOfFreeSpace(*text, width), alignment == 2 ? 1.0f : 0.5f, 1e-4f) << width;
        }
}

// A box with a width and no height (0 is unbounded) wraps at its width.
TEST_F(LayoutTest, AWidthWithoutAHeightWraps)
{
    const std::u16string prose = Prose(40);
    std::vector<int> counts;
    for (float height : {0.0f, 1000.0f})
    {
        auto text = std::make_unique<CommonFullText>(TextString(prose.c_str(), int(prose.size())),
                                                     Objects::ADevMatrix(), vec2<float>{300.0f, height});
        ASSERT_EQ(text->DefaultTextStyle(Style()), kTextSuccess);
        ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        for (int i = 0; i < text->TextLineCount(); ++i)
            EXPECT_LE(text->GetLine(i)->NoEndSpaceLength(), 300.0f) << height << " " << i;
        counts.push_back(text->TextLineCount());
    }
    // Equal counts alone would also hold if neither text wrapped, so more than one line is asked
    // for first.
    EXPECT_GT(counts[0], 1);
    EXPECT_EQ(counts[0], counts[1]);
}

// Line feeds, carriage returns (alone or before a line feed) and the
// Unicode line separator end lines; the paragraph separator ends a
// paragraph. None of them is left in the text, nor drawn in a text of one
// line.
TEST_F(LayoutTest, MandatoryBreaksEndLinesAndAreNoText)
{
    struct Case
    {
        const char16_t* markup;
        int paragraphs;
    };
    // "\r\n" is one break and not two: a line for each of its characters would leave an empty one
    // between "ab" and "cd" and fail the count of two.
    const Case cases[] = {
        {u"ab\ncd", 1}, {u"ab\r\ncd", 1}, {u"ab\rcd", 1}, {u"ab\u2028cd", 1}, {u"ab\u2029cd", 2},
    };
    for (const Case& c : cases)
    {
        // Opened before the parse, so that a report about a missing glyph from parsing or layout
        // is caught by the count at the end.
        VyxTextTest::ReportCapture reports;
        auto text = Parse(c.markup, 500.0f);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        ASSERT_EQ(text->TextLineCount(), 2) << c.paragraphs;
        EXPECT_EQ(LineText(*text->GetLine(0)), u"ab");
        EXPECT_EQ(LineText(*text->GetLine(1)), u"cd");
        // A paragraph count of 0 is read as the one paragraph that the text still is.
        EXPECT_EQ(std::max(text->TextParagraphCount(), 1), c.paragraphs);
        EXPECT_EQ(reports.Count(), 0) << reports.Message(0);
    }

    // One line: the breaks take no room and draw no missing glyph.
    auto plainAdvance = [&](const std::u16string& s) {
        // Gives the summed advance of a single-line text. A break left in as a character would
        // show up twice: as added advance against "abcd", and as a character without a glyph.
        SingleFullText text;
        text.MarkupString(s.c_str(), int(s.size()));
        EXPECT_EQ(text.DefaultTextStyle(Style()), kTextSuccess);
        EXPECT_EQ(VyxMarkupParser::ParsePlainText(&text), kTextSuccess);
        EXPECT_EQ(LayoutManager::Instance()->GeneratePlainLayout(&text, false, false, false), kTextSuccess);
        float advance = 0.0f;
        for (ATextRun* r = text.BeginTextRun(); r && r != text.EndTextRun(); r = r->NextTextRun())
        {
            advance += r->TextRunMetrics()->Advance();
            for (uint32_t i = 0; i < r->StringLength(); ++i)
                EXPECT_TRUE(r->TextRunMetrics()->HasGlyph(int(i))) << i;
        }
        return advance;
    };
    const float plain = plainAdvance(u"abcd");
    for (const char16_t* s : {u"ab\r\ncd", u"ab\rcd", u"ab\u2028cd", u"ab\u2029cd"})
    {
        VyxTextTest::ReportCapture reports;
        EXPECT_NEAR(plainAdvance(s), plain, 1e-4f);
        EXPECT_EQ(reports.Count(), 0) << reports.Message(0);
    }
}

// Tabs go to the next stop to the right of the pen, by default a multiple of 100, and otherwise to
// the paragraph's own stops, whose type says which end of the text stands there.
TEST_F(LayoutTest, TabsEndAtDefaultSpacesAndAtTabStops)
{
    auto text = Parse(u"abc\tdef\tg", 1000.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ATextRun* first = text->BeginTextRun();
    ATextRun* second = first->NextTextRun();
    ATextRun* third = second->NextTextRun();
    ASSERT_TRUE(third);
    EXPECT_EQ(second->TabCount(), 1u);
    EXPECT_NEAR(second->TextRunMetrics()->InlineOffset(), 100.0f, 1e-4f);
    const float x = 100.0f + second->TextRunMetrics()->Advance();
    // The next multiple of 100 strictly past the pen: if "def" ended at 118, floor(1.18) + 1 = 2
    // puts the third run at 200.
    EXPECT_NEAR(third->TextRunMetrics()->InlineOffset(), (std::floor(x / 100.0f) + 1.0f) * 100.0f, 1e-3f);

    // A right tab stop at 300: the text after it ends there.
    ParagraphStyle style;
    style.Tabstops.Add(Tabstop{2, 300.0f});
    auto stops = Parse(u"ab\tcd\\Pe", 1000.0f, &style);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(stops.get(), false), kTextSuccess);
    const ATextRunMetrics* tabbed = stops->BeginTextRun()->NextTextRun()->TextRunMetrics();
    EXPECT_EQ(tabbed->TabType(), 2);
    // At a stop of type 2 the text ends on the stop, so the run has to start at 300 less its own
    // advance.
    EXPECT_NEAR(tabbed->InlineOffset() + tabbed->Advance(), 300.0f, 1e-3f);
}

// Checks one tab three ways: in the drawn outlines, in the character positions that TextMetrics
// reports, and in the run's advance. "cd" laid out alone gives the reference for all of them.
TEST_F(LayoutTest, ATabHasNoGlyphAndMovesThePenToTheNextStop)
{
    auto tabbed = Parse(u"ab\tcd", 1000.0f);
    auto plain = Parse(u"cd", 1000.0f);
    for (auto* t : {tabbed.get(), plain.get()})
    {
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(t, false), kTextSuccess);
        ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(t), kTextSuccess);
    }
    Curves drawn = OutlinesOf(*tabbed), reference = OutlinesOf(*plain);
    ASSERT_TRUE(drawn && reference);
    // Four letters, four outlines: the tab draws nothing.
    ASSERT_EQ(drawn->Count(), 4);
    ASSERT_EQ(reference->Count(), 2);
    // "cd" stands at the default stop, 100, as it stands at 0 without the tab.
    const float origin = tabbed->GetLine(0)->Span().StartRun->TextRunMetrics()->OutlineOffset().x;
    EXPECT_NEAR(LeftOf((*drawn)[2]) - origin, 100.0f + LeftOf((*reference)[0]), 1e-3f);
    EXPECT_NEAR(LeftOf((*drawn)[3]) - origin, 100.0f + LeftOf((*reference)[1]), 1e-3f);
    // The character positions say where the letters are drawn.
    TextMetrics metrics(*tabbed), alone(*plain);
    float c = 0.0f, d = 0.0f, d0 = 0.0f;
    // Characters are counted with the tab: a, b, tab, c, d, so "c" is 3 and "d" is 4, while "d" is
    // 1 in the text without it.
    ASSERT_TRUE(metrics.CharacterPositionInLine(0, 3, c));
    ASSERT_TRUE(metrics.CharacterPositionInLine(0, 4, d));
    ASSERT_TRUE(alone.CharacterPositionInLine(0, 1, d0));
    EXPECT_NEAR(c, 100.0f, 1e-3f);
    EXPECT_NEAR(d, 100.0f + d0, 1e-3f);
    // The run after the tab measures its letters only.
    const ATextRunMetrics* after = tabbed->BeginTextRun()->NextTextRun()->TextRunMetrics();
    // The tab's width is kept out of the run's advance; were it counted, the place of whatever
    // follows the run would include the jump twice.
    EXPECT_NEAR(after->Advance(), plain->BeginTextRun()->TextRunMetrics()->Advance(), 1e-4f);
}

TEST_F(LayoutTest, AbsolutePositionsTurnWithTheColumn)
{
    BlockStyle& block = TextGlobalSetting::DefaultBlockStyle();
    const BlockStyle saved = block;
    auto flat = Parse(u"first line\\Psecond", 500.0f);
    // The rotation is in the default style just while `turned` is parsed and is put back before
    // either text is laid out, so it must have reached the column by then.
    block.Rotation = 90.0f;
    auto turned = Parse(u"first line\\Psecond", 500.0f);
    block = saved;
    for (auto* t : {flat.get(), turned.get()})
    {
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(t, false), kTextSuccess);
        ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(t), kTextSuccess);
        EXPECT_TRUE(t->TestFlags(AFullText::kPositionsDone));
    }
    ATextRun* a = flat->BeginTextRun();
    ATextRun* b = turned->BeginTextRun();
    int runs = 0;
    for (; a && b; a = a->NextTextRun(), b = b->NextTextRun(), ++runs)
    {
        const vec2<float> p = a->TextRunMetrics()->OutlineOffset();
        const vec2<float> q = b->TextRunMetrics()->OutlineOffset();
        // A quarter turn against the clock takes (x, y) to (-y, x): a run at (10, -12) in the flat
        // text stands at (12, 10) in the turned one.
        EXPECT_NEAR(q.x, -p.y, 1e-3f);
        EXPECT_NEAR(q.y, p.x, 1e-3f);
    }
    EXPECT_EQ(runs, 2);
    // The second line hangs below the first.
    EXPECT_LT(flat->BeginTextRun()->NextTextRun()->TextRunMetrics()->OutlineOffset().y,
              flat->BeginTextRun()->TextRunMetrics()->OutlineOffset().y);
}

TEST_F(LayoutTest, SingleLineTextsLayOutAlongOneBaseline)
{
    SingleFullText text;
    text.MarkupString(u"ab\tcd");
    ASSERT_EQ(text.DefaultTextStyle(Style()), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParsePlainText(&text), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->GeneratePlainLayout(&text, false, false, false), kTextSuccess);
    EXPECT_EQ(text.State(), AFullText::kLaidOut);
    ATextRun* first = text.BeginTextRun();
    ATextRun* second = first->NextTextRun();
    ASSERT_TRUE(second);
    EXPECT_EQ(second, text.GetTextRunList()->Last());
    const ATextRunMetrics* m0 = first->TextRunMetrics();
    const ATextRunMetrics* m1 = second->TextRunMetrics();
    // In a single-line text a tab is a fixed 100 added after the run before it. In a column the
    // same text would put "cd" at the stop at 100, however long "ab" is.
    EXPECT_NEAR(m1->InlineOffset(), m0->Advance() + 100.0f, 1e-4f);
    // The top of the line is at 0 and y grows upwards, so the baseline lies one ascent below it,
    // and the text's extent does not rise above 0.
    EXPECT_NEAR(m0->CrossOffset(), -m0->Ascent(), 1e-6f);
    EXPECT_FALSE(text.Extent().IsEmpty());
    EXPECT_LE(text.Extent().mMax.y, 0.0f + 1e-4f);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForPlainTextRun(&text), kTextSuccess);
    EXPECT_NEAR(m1->OutlineOffset().x, m1->InlineOffset(), 1e-6f);

    // Laid out again with the first two switches on: the baseline itself is now at 0, and the
    // metrics are marked as having fixed positions.
    ASSERT_EQ(LayoutManager::Instance()->GeneratePlainLayout(&text, true, true, false), kTextSuccess);
    EXPECT_EQ(m0->CrossOffset(), 0.0f);
    EXPECT_TRUE(m0->TestFlags(ATextRunMetrics::PositionsFixed));
}

// A layout that cannot start returns failure, reports why and leaves the text in its parsed state,
// so a caller does not take it for laid out. A null text given to the positioning call is no
// error: it has nothing to place.
TEST_F(LayoutTest, AMissingColumnFailsTheLayout)
{
    auto text = Parse(u"abc", 100.0f);
    text->SetTextBlockArray(nullptr);
    text->SetLayoutElementArray(nullptr);
    VyxTextTest::ReportCapture reports;
    EXPECT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextFailure);
    EXPECT_TRUE(reports.Has("Error in LayoutManager::CalculateLayoutForLines: there is no text block."));
    EXPECT_EQ(text->State(), AFullText::kParsed);
    EXPECT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(nullptr), kTextSuccess);
}

// Two reasons to divide a run that the markup leaves whole: a change of script, so that Arabic is
// shaped by itself, and a character that the chosen face lacks.
TEST_F(LayoutTest, RunsDivideByScriptAndMissingGlyphsGetASubstituteFace)
{
    const std::u16string markup = u"Latin \u0633\u0644\u0627\u0645 more";
    auto text = Parse(markup, 1000.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    EXPECT_EQ(AllLines(*text), markup);
    int runs = 0;
    const ATextRun* arabic = nullptr;
    for (ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun(), ++runs)
        if (r->TextRunMetrics()->ComplexScript())
            arabic = r;
    EXPECT_GE(runs, 3);
    ASSERT_TRUE(arabic);
    // Three glyphs for the four letters (joining forms, lam-alef); the
    // space after the word goes with the Latin text that follows.
    EXPECT_EQ(std::u16string(arabic->TextStringStart(), arabic->StringLength()), u"\u0633\u0644\u0627\u0645");
    EXPECT_EQ(static_cast<const TrueTypeTextRunMetrics*>(arabic->TextRunMetrics())->GlyphIndices().Count(), 3);
    // The shaped run measures as a whole and in parts.
    EXPECT_GT(arabic->TextRunMetrics()->Advance(), 0.0f);
    EXPECT_LE(arabic->TextRunMetrics()->AdvanceOf(2), arabic->TextRunMetrics()->Advance());

    // "a\u2603b" in DejaVu Serif (no snowman): the snowman alone gets a face that has it.
    FontSubstitutionSetting& substitution = TextGlobalSetting::GetFontSubstitutionSetting();
    const FontSubstitutionSetting saved = substitution;
    substitution.SetSetting(1 | 2, true);
    auto serif = std::make_unique<CommonFullText>(TextString(u"a\u2603b"), Objects::ADevMatrix(), vec2<float>{500.0f, 1e6f});
    ASSERT_EQ(serif->DefaultTextStyle(Style(12.0f, u"DejaVu Serif")), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(serif.get(), nullptr), kTextSuccess);
    const Vyx_Text_Status status = LayoutManager::Instance()->VisualConformation(serif.get(), false);
    // Put back before the status is checked, so that a failed layout does not leave substitution
    // switched on for the tests after it.
    substitution = saved;
    ASSERT_EQ(status, kTextSuccess);
    std::vector<ATextRun*> pieces;
    for (ATextRun* r = serif->BeginTextRun(); r && r != serif->EndTextRun(); r = r->NextTextRun())
        pieces.push_back(r);
    ASSERT_EQ(pieces.size(), 3u);
    TextStyle faces[3];
    for (int i = 0; i < 3; ++i)
    {
        // The substitute face shows in the style that a piece's key stands for, so the key is
        // looked up in the cache and the typeface compared.
        ASSERT_TRUE(TextStyleCache::Instance()->Find(pieces[size_t(i)]->TextRunMetrics()->StyleKey(), faces[i]));
        EXPECT_EQ(pieces[size_t(i)]->ParentLine(), serif->GetLine(0));
    }
    EXPECT_EQ(faces[0].Typeface, TextString(u"DejaVu Serif"));
    EXPECT_NE(faces[1].Typeface, TextString(u"DejaVu Serif"));
    EXPECT_EQ(faces[2].Typeface, TextString(u"DejaVu Serif"));
    EXPECT_TRUE(pieces[1]->TextRunMetrics()->TestFlags(ATextRunMetrics::AllGlyphsPresent));
    // One run became three, so the line's span has to be widened to match: a span still ending at
    // the first piece would leave out the snowman and the letter after it.
    EXPECT_EQ(serif->GetLine(0)->Span().StartRun, pieces[0]);
    EXPECT_EQ(serif->GetLine(0)->Span().EndRun, pieces[2]);
}

// The space between the Arabic and the Latin word belongs to the run of the Latin one. It must
// stand between the two words; drawn anywhere else it would let them touch.
TEST_F(LayoutTest, TheSpaceAfterARightToLeftWordStandsBeforeTheNextLeftToRightWord)
{
    auto text = Parse(u"hello \u0633\u0644\u0627\u0645 world", 1000.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    const ATextRun* arabic = nullptr;
    for (ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun())
        if (r->TextRunMetrics()->ComplexScript())
            arabic = r;
    ASSERT_TRUE(arabic);
    const ATextRun* after = arabic->NextTextRun();
    ASSERT_TRUE(after);
    ASSERT_EQ(std::u16string(after->TextStringStart(), after->StringLength()), u" world");
    // "world" keeps a space's width from the Arabic ink.
    const ATextRunMetrics* a = arabic->TextRunMetrics();
    const ATextRunMetrics* w = after->TextRunMetrics();
    const float space = w->AdvanceOf(1);
    EXPECT_GT(space, 2.0f);
    EXPECT_NEAR(w->InlineOffset(), a->InlineOffset() + a->Advance(), 1e-3f);
    // From the right edge of the Arabic ink to the start of "world", past its own space. 0.8 of a
    // space allows for ink that reaches beyond its advance.
    EXPECT_GE(w->InlineOffset() + space - (a->InlineOffset() + a->ExtentBox().mMax.x), 0.8f * space);
}

// The markup mixes faces, heights, Arabic and a glyph that needs a substitute, so the threads meet
// in the shared caches and the manager. Each thread lays out a text of its own, and the result of
// a single thread is the reference.
TEST_F(LayoutTest, EightThreadsLayingOutAtOnceGetWhatOneThreadGets)
{
    FontSubstitutionSetting& substitution = TextGlobalSetting::GetFontSubstitutionSetting();
    const FontSubstitutionSetting saved = substitution;
    substitution.SetSetting(1 | 2, true);
    const std::u16string markup = Prose(120) + u"\\P{\\fDejaVu Serif;" + Prose(40) +
                                  u" snow\u2603man \u0633\u0644\u0627\u0645}\\P\\H2x;" + Prose(50);
    struct Result
    {
        int lines = 0;
        std::vector<float> x, y;
        Objects::_Box2 extent;
    };
    auto layOut = [&](Result& r) {
        // Clears the round before, or the positions would pile up. A failed layout returns with 0
        // lines, which the comparison at the end catches, as the reference has more than 10.
        r = Result();
        auto text = Parse(markup, 300.0f);
        if (LayoutManager::Instance()->VisualConformation(text.get(), true) != kTextSuccess ||
            LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()) != kTextSuccess)
            return;
        r.lines = text->TextLineCount();
        for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
        {
            r.x.push_back(run->TextRunMetrics()->OutlineOffset().x);
            r.y.push_back(run->TextRunMetrics()->OutlineOffset().y);
        }
        r.extent = text->Extent();
    };
    Result one;
    layOut(one);
    ASSERT_GT(one.lines, 10);
    std::vector<Result> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Repeated so that the threads overlap for longer; the last round is the one that
            // stays in the result.
            for (int k = 0; k < 4; ++k)
                layOut(results[size_t(t)]);
        });
    for (auto& t : threads)
        t.join();
    // Restored after the joins, since the threads still read the setting while they lay out.
    substitution = saved;
    for (const Result& r : results)
    {
        EXPECT_EQ(r.lines, one.lines);
        // Compared exactly, with no tolerance: the same steps on the same input must give the same
        // floats, whichever thread filled the shared caches first.
        EXPECT_EQ(r.x, one.x);
        EXPECT_EQ(r.y, one.y);
        EXPECT_TRUE(r.extent == one.extent);
    }
}

TEST(LayoutManagerInstance, OneInstanceAcrossThreads)
{
    // Drops the instance that earlier tests made, so that the eight threads race to create it.
    // Each thread writes its own slot of a vector sized beforehand, and equal pointers show that
    // one instance was handed to all.
    LayoutManager::Release();
    std::vector<LayoutManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[size_t(t)] = LayoutManager::Instance(); });
    for (auto& t : threads)
        t.join();
    for (LayoutManager* m : seen)
        EXPECT_EQ(m, seen[0]);
    EXPECT_TRUE(seen[0]);
    LayoutManager::Release();
}

// In a vertical column the lines follow each other along x and not y, from the right edge to the
// left.
TEST_F(LayoutTest, VerticalColumnsStackLinesRightToLeft)
{
    BlockStyle& block = TextGlobalSetting::DefaultBlockStyle();
    const BlockStyle saved = block;
    // Vertical is the default just while the text is parsed the first time; the column set further
    // down carries the same direction in its own style.
    block.IsHorizontal = false;
    auto text = Parse(u"first\\Psecond", 0.0f);
    block = saved;
    float widths[] = {100.0f}, heights[] = {400.0f}, gutters[] = {0.0f};
    bool fixed[] = {true};
    BlockStyle vertical;
    vertical.IsHorizontal = false;
    BlockStyle* styles[] = {&vertical};
    ASSERT_EQ(text->SetColumn(1, widths, heights, gutters, fixed, fixed, styles), kTextSuccess);
    ASSERT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(text->TextLineCount(), 2);
    auto* column = static_cast<TextColumn*>(text->GetBlock(0));
    const LayoutElement* e0 = column->GetLayoutElement(0);
    const LayoutElement* e1 = column->GetLayoutElement(1);
    // The first line at the right edge, the next to its left.
    EXPECT_NEAR(e0->Position.x, 100.0f, 1e-4f);
    EXPECT_LT(e1->Position.x, e0->Position.x);
    // Along a line the runs go down.
    const ATextRun* second = text->GetLine(0)->Span().StartRun;
    EXPECT_LE(second->TextRunMetrics()->CrossOffset(), 0.0f);
    EXPECT_GT(e0->Height, 0.0f);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
}

// Follows the layout through to drawing: the outlines are made from the runs' absolute positions,
// so these are filled in before the curves are asked for.
TEST_F(LayoutTest, OutlinesStandWhereTheLayoutPlacedTheRuns)
{
    auto text = Parse(u"top\\Pbottom", 500.0f);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
    ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
    std::unique_ptr<Objects::ListOfCurves<float>, void (*)(Objects::ListOfCurves<float>*)> curves(
        text->OutlineCurves(), [](Objects::ListOfCurves<float>* c) {
            if (c)
                c->Delete();
        });
    ASSERT_TRUE(curves);
    // One outline per glyph of "top" and "bottom" (spaces have none to place).
    EXPECT_EQ(curves->Count(), 9);
    // The runs' absolute positions are their lines' baselines: the second
    // below the first by about a line.
    const float y0 = text->GetLine(0)->Span().StartRun->TextRunMetrics()->OutlineOffset().y;
    const float y1 = text->GetLine(1)->Span().StartRun->TextRunMetrics()->OutlineOffset().y;
    EXPECT_LT(y1, y0 - 10.0f);
    // The extent has to reach over both baselines, so it was gathered from all lines and not just
    // from the last one.
    EXPECT_TRUE(text->Extent().mMin.y <= y1 && text->Extent().mMax.y >= y0);
}

// With a free width there is no edge to align to until all lines are measured: the widest line
// gives the width, stays at 0, and the shorter one is moved against it.
TEST_F(LayoutTest, ColumnsWithoutFixedWidthAlignToTheirWidestLine)
{
    for (int alignment : {2, 3})
    {
        ParagraphStyle style;
        style.Alignment = alignment;
        auto text = Parse(u"a rather long first line\\Pshort", 0.0f, &style);
        ASSERT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextSuccess);
        ASSERT_EQ(LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(text.get()), kTextSuccess);
        const TextLine& longLine = *text->GetLine(0);
        const TextLine& shortLine = *text->GetLine(1);
        const float x0 = longLine.Span().StartRun->TextRunMetrics()->OutlineOffset().x;
        const float x1 = shortLine.Span().StartRun->TextRunMetrics()->OutlineOffset().x;
        EXPECT_NEAR(x0, 0.0f, 1e-4f) << alignment;
        // Aligned to the end, the two lines share their right end; centred, they share their
        // middle: lines of 120 and 40 would put the short one at 80 or at 40.
        if (alignment == 2)
            EXPECT_NEAR(x1 + shortLine.NoEndSpaceLength(), x0 + longLine.NoEndSpaceLength(), 1e-3f);
        else
            EXPECT_NEAR(x1 + shortLine.NoEndSpaceLength() * 0.5f, x0 + longLine.NoEndSpaceLength() * 0.5f, 1e-3f);
        // The text's extent covers the moved line's ink.
        const ATextRunMetrics* m = shortLine.Span().StartRun->TextRunMetrics();
        EXPECT_GE(text->Extent().mMax.x + 1e-3f, x1 + m->ExtentBox().mMax.x);
        EXPECT_LE(text->Extent().mMin.x - 1e-3f, x1 + m->ExtentBox().mMin.x);
    }
}
