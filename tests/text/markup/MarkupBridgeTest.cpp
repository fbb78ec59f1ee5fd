/*
 * Checks what the markup parser makes of a string: lines, paragraphs, runs and the style each run
 * resolves to. Most tests parse through the shared fixture and look at the text before any layout,
 * so the structure they see comes from the markup alone; layout is called only to measure an empty
 * line and to show that a text whose parse failed is refused. The last tests cover the plain parse
 * of a single-line text, and the generator with the sink it creates and destroys.
 */
#include <gtest/gtest.h>

#include "tests/text/TextTestSupport.h"
#include "tests/text/layout/LayoutTestSupport.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/fulltext/SingleFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/TextGenerator.h"
#include "text/markup/TextSink.h"
#include "text/richtext/UniverseElement.h"
#include "text/styles/StyleChangeDescriptors.h"

using namespace VyxLayoutTest;
using namespace Vyx::RichText::Plexa;

namespace
{
// Resolves the run's style key, with the text's default key passed in, through the style cache. A
// key the cache does not know fails the test but still returns a default-made style.
TextStyle StyleOfRun(const CommonFullText& text, const ATextRun& run)
{
    TextStyle s;
    EXPECT_TRUE(TextStyleCache::Instance()->Find(run.GetTextStyleKey(text.DefaultTextStyleKey()), s));
    return s;
}

using MarkupBridge = LayoutTest;
} // namespace

TEST_F(MarkupBridge, BreaksBecomeLinesAndParagraphs)
{
    // No layout has run, so the width of 100 breaks nothing here.
    auto plain = Parse(u"no break here", 100.0f);
    ASSERT_EQ(plain->TextLineCount(), 1);
    EXPECT_EQ(plain->GetLine(0)->StartBreak(), kTextStart);
    EXPECT_EQ(plain->GetLine(0)->EndBreak(), kTextEnd);
    // One paragraph, over its one line.
    ASSERT_EQ(plain->TextParagraphCount(), 1);
    EXPECT_EQ(plain->GetParagraph(0)->FirstLine, 0);
    EXPECT_EQ(plain->GetParagraph(0)->LineCount, 1);
    EXPECT_TRUE(plain->GetParagraph(0)->Style);
    EXPECT_TRUE(plain->GetLine(0)->ParagraphStart());
    EXPECT_TRUE(plain->GetLine(0)->ParagraphEnd());
    EXPECT_EQ(plain->State(), AFullText::kParsed);
    // The run points into the markup, not at a copy.
    EXPECT_EQ(plain->BeginTextRun()->TextStringStart(), plain->MarkupString().TextData());

    // The \P code opens a new paragraph while the raw newline opens only a new line: three lines,
    // two paragraphs, the second holding "second" and "third".
    auto two = Parse(u"first\\Psecond\nthird", 100.0f);
    ASSERT_EQ(two->TextLineCount(), 3);
    ASSERT_EQ(two->TextParagraphCount(), 2);
    EXPECT_EQ(LineText(*two->GetLine(0)), u"first");
    EXPECT_EQ(LineText(*two->GetLine(1)), u"second");
    EXPECT_EQ(LineText(*two->GetLine(2)), u"third");
    EXPECT_TRUE(two->GetLine(0)->ParagraphStart());
    EXPECT_TRUE(two->GetLine(0)->ParagraphEnd());
    EXPECT_TRUE(two->GetLine(1)->ParagraphStart());
    EXPECT_FALSE(two->GetLine(2)->ParagraphStart());
    EXPECT_EQ(two->GetLine(1)->StartBreak(), Text::kLineBreak);
    EXPECT_EQ(two->GetLine(2)->StartBreak(), Text::kLineBreak);
    EXPECT_EQ(two->GetLine(2)->EndBreak(), kTextEnd);
    EXPECT_TRUE(two->GetParagraph(0)->Style);
    EXPECT_TRUE(two->GetParagraph(1)->Style);

    // An empty line keeps a run for its height.
    auto empty = Parse(u"a\\P\\Pb", 100.0f);
    ASSERT_EQ(empty->TextLineCount(), 3);
    ASSERT_TRUE(empty->GetLine(1)->Span().StartRun);
    EXPECT_EQ(empty->GetLine(1)->Span().StartRun->StringLength(), 0u);
    ASSERT_EQ(LayoutManager::Instance()->VisualConformation(empty.get(), false), kTextSuccess);
    // Descent is subtracted from ascent to get the line's full height, which for text of height 12
    // must exceed 10 even though the run has no characters.
    EXPECT_GT(empty->GetLine(1)->Ascent() - empty->GetLine(1)->Descent(), 10.0f);
}

TEST_F(MarkupBridge, RunsCarryTheStyleInForceAndGroupsRestoreIt)
{
    // One run for each letter: the braces limit the face, colour and underline to b, \H2x doubles
    // 12 to 24 from d on, and \O and \Q15 add the overline and slant for e.
    auto text = Parse(u"a{\\fDejaVu Serif;\\C1;\\L b}c\\H2x;d\\O\\Q15;e", 100.0f);
    std::vector<ATextRun*> runs;
    // Runs may hold no characters, as on an empty line, so those are passed over before counting.
    for (ATextRun* r = text->BeginTextRun(); r && r != text->EndTextRun(); r = r->NextTextRun())
        if (r->StringLength() > 0)
            runs.push_back(r);
    // Fatal, because the lines below index up to runs[4].
    ASSERT_EQ(runs.size(), 5u);
    const TextStyle a = StyleOfRun(*text, *runs[0]);
    const TextStyle b = StyleOfRun(*text, *runs[1]);
    const TextStyle c = StyleOfRun(*text, *runs[2]);
    const TextStyle d = StyleOfRun(*text, *runs[3]);
    const TextStyle e = StyleOfRun(*text, *runs[4]);
    EXPECT_EQ(a.Typeface, TextString(u"DejaVu Sans"));
    EXPECT_EQ(b.Typeface, TextString(u"DejaVu Serif"));
    EXPECT_TRUE(b.Underline);
    EXPECT_EQ(b.Color.x, 1.0f);
    EXPECT_EQ(b.Color.y, 0.0f);
    EXPECT_EQ(b.Color.w, 1.0f);
    // After the group: the style before it.
    EXPECT_TRUE(c == a);
    EXPECT_NEAR(d.Height, 24.0f, 1e-3f);
    // A relative height multiplies once: the next run keeps it.
    EXPECT_NEAR(e.Height, 24.0f, 1e-3f);
    EXPECT_TRUE(e.Overline);
    EXPECT_NEAR(e.ObliqueAngle, 15.0f, 1e-3f);

    // An absolute height is a cap height.
    auto capped = Parse(u"\\H5;x", 100.0f);
    float height = 0.0f;
    // The expected value is computed from the same default style, so the test holds the parser to
    // a text height whose capitals are 5 high, not to a height of 5.
    ASSERT_TRUE(TextUtilities::CapHeightToHeight(Style(), 5.0f, height));
    EXPECT_NEAR(StyleOfRun(*capped, *capped->BeginTextRun()).Height, height, 1e-3f);
}

TEST_F(MarkupBridge, MalformedMarkupFailsAndLeavesTheTextUnparsed)
{
    auto text = Parse(u"good", 100.0f);
    // A closing brace with no opening one, a backslash with nothing after it, and a height code
    // without a value.
    for (const char16_t* bad : {u"abc}", u"x\\", u"{\\H;y}"})
    {
        // The same text object is used again after a good parse, so the checks below also show
        // that a failed parse leaves no runs or lines from the earlier one.
        text->MarkupString(bad);
        // Made anew in each round, so a report from one bad string cannot satisfy the check for
        // the next.
        VyxTextTest::ReportCapture reports;
        EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextFailure);
        EXPECT_TRUE(reports.Has("Error in VyxMarkupParser::ParseInternalRepresentation: parsing failure."));
        EXPECT_EQ(text->State(), AFullText::kNotParsed);
        EXPECT_EQ(text->BeginTextRun(), nullptr);
        EXPECT_EQ(text->TextLineCount(), 0);
        // An unparsed text is not laid out.
        EXPECT_EQ(LayoutManager::Instance()->VisualConformation(text.get(), false), kTextFailure);
        EXPECT_EQ(text->State(), AFullText::kNotParsed);
    }
    // No text at all counts as success, unlike malformed markup.
    EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(nullptr, nullptr), kTextSuccess);
}

TEST_F(MarkupBridge, SingleLineTextsTakeTheMarkupAsOneRun)
{
    SingleFullText text;
    text.MarkupString(u"\\H9;literal");
    ASSERT_EQ(VyxMarkupParser::ParsePlainText(&text), kTextSuccess);
    EXPECT_EQ(text.State(), AFullText::kParsed);
    ATextRun* run = text.GetTextRun();
    ASSERT_TRUE(run);
    // The height code is not interpreted: its 4 characters and the 7 of "literal" all stay in the
    // run.
    EXPECT_EQ(run->StringLength(), 11u);
    // The run refers to the text's own string, so it is only good while that text keeps this
    // markup.
    EXPECT_EQ(run->TextStringStart(), text.MarkupString().TextData());
}

// Uses no fixture, so it runs without starting the text system.
TEST(MarkupGenerator, AnswersAsTheVyxTextGenerator)
{
    IGenerator* g = UniverseElement::Instance().Find(u"VYXTEXT", 7);
    ASSERT_EQ(g, &TextGenerator::Instance());
    EXPECT_EQ(std::u16string(g->Name()), u"VYXTEXT");
    EXPECT_EQ(std::u16string(g->Description()).size(), 89u);
    IParser* parser = nullptr;
    // A valid pointer gets "not supported" while null gets "invalid argument", so the two refusals
    // stay distinguishable.
    EXPECT_EQ(g->CreateParser(&parser), kNotSupported);
    EXPECT_EQ(g->CreateParser(nullptr), kInvalidArgument);
    EXPECT_EQ(g->CreateSink(nullptr), kInvalidArgument);
    EXPECT_EQ(g->DestroySink(nullptr), kInvalidArgument);
    ISink* sink = nullptr;
    // Fatal, since the sink is dereferenced right after; it goes back to the same generator
    // through DestroySink at the end.
    ASSERT_EQ(g->CreateSink(&sink), kOk);
    EXPECT_EQ(sink->State(), 0);
    // Without a text the sink stays idle.
    EXPECT_EQ(sink->BeginDocument(), kWrongState);
    EXPECT_EQ(sink->EndDocument(), kWrongState);
    EXPECT_EQ(g->DestroySink(sink), kOk);
}
