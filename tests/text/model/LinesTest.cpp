/*
 * Checks how lines, columns and paragraph styles hold their state as runs, lines and layout
 * elements are put into them. A line derives its type and span from its runs, and takes its
 * reading direction from the style of the column it is attached to. A column keeps its layout
 * elements by index and its lines by a first index and a count. Copies are compared with their
 * source to show what is carried over and what is left behind. The memory tests put a failing
 * allocator in an inner block and check the results after it.
 */
#include <gtest/gtest.h>

#include "tests/text/TextTestSupport.h"
#include "text/model/ATextRun.h"
#include "text/model/BlockStyle.h"
#include "text/model/LayoutElement.h"
#include "text/model/ParagraphStyle.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

TEST(TextLine, RunsMakeALineATextLine)
{
    TextLine line;
    EXPECT_EQ(line.GetLineType(), TextLine::kEmptyLine);
    EXPECT_TRUE(line.Extent().IsEmpty());
    ATextRun empty;
    // A run without characters is accepted and linked to the line, but the line stays empty until
    // a run with text arrives.
    EXPECT_EQ(line.AddTextRun(&empty), kTextSuccess);
    EXPECT_EQ(line.GetLineType(), TextLine::kEmptyLine);
    EXPECT_EQ(empty.ParentLine(), &line);

    ATextRun a, b;
    a.SetText(u"ab", 2);
    b.SetText(u"xyz", 3);
    line.AddTextRun(&a);
    EXPECT_EQ(line.GetLineType(), TextLine::kTextLine);
    // The span still begins at the empty run, because it was added first. The end index is one
    // past the last character, so "ab" gives 2.
    EXPECT_EQ(line.Span().StartRun, &empty);
    EXPECT_EQ(line.Span().EndRun, &a);
    EXPECT_EQ(line.Span().EndIndex, 2u);

    TextLine single;
    single.AddTextRun(&a);
    // The new run comes first and the old one second. As a was both ends of the span, both move to
    // b, from 0 to its length 3.
    EXPECT_EQ(single.ReplaceTextRun(&b, &a), kTextSuccess);
    EXPECT_EQ(single.Span().StartRun, &b);
    EXPECT_EQ(single.Span().StartIndex, 0u);
    EXPECT_EQ(single.Span().EndRun, &b);
    EXPECT_EQ(single.Span().EndIndex, 3u);
}

TEST(TextLine, AVacatedLineRefusesEveryRunOperation)
{
    TextLine line;
    line.SetLineType(TextLine::kVacatedLine);
    ATextRun a, b;
    a.SetText(u"a", 1);
    // Each overload has to refuse before it links anything, which the null span start and the null
    // parent show at the end.
    EXPECT_EQ(line.AddTextRun(&a), kTextFailure);
    EXPECT_EQ(line.AddTextRun(&a, &a), kTextFailure);
    EXPECT_EQ(line.InsertTextRun(&a, nullptr, nullptr), kTextFailure);
    EXPECT_EQ(line.InsertTextRun(&a, &a, nullptr, nullptr), kTextFailure);
    EXPECT_EQ(line.ReplaceTextRun(&a, &b), kTextFailure);
    EXPECT_EQ(line.ReplaceTextRun(&a, &a, &b), kTextFailure);
    EXPECT_EQ(line.Span().StartRun, nullptr);
    EXPECT_EQ(a.ParentLine(), nullptr);
}

TEST(TextLine, CloneKeepsMeasuresNotLinksAndStartPositionFollowsTheBlock)
{
    TextColumn column;
    BlockStyle* vertical = new BlockStyle();
    vertical->IsHorizontal = false;
    column.Style(vertical);
    TextLine line;
    ATextRun run;
    line.AddTextRun(&run);
    line.ParentBlock(&column);
    line.Ascent(2.0f);
    line.EndBreak(kSoftBreak);
    line.Extent(Objects::_Box2(0, 0, 4, 2));
    // The ascent of 2 shifts the start along x in a vertical block. The clone has no block to ask,
    // so the same 2 shifts y instead.
    EXPECT_EQ(line.StartPosition().x, -2.0f);
    EXPECT_EQ(line.StartPosition().y, 0.0f);
    EXPECT_FALSE(line.IsHorizontalBaseline());

    TextLine* copy = line.clone();
    EXPECT_EQ(copy->ParentBlock(), nullptr);
    EXPECT_EQ(copy->Span().StartRun, nullptr);
    EXPECT_EQ(copy->EndBreak(), int32_t(kSoftBreak));
    EXPECT_TRUE(copy->Extent() == line.Extent());
    EXPECT_EQ(copy->StartPosition().y, -2.0f); // no block: horizontal
    delete copy;
}

TEST(TextColumn, LayoutElementsGrowOnDemandAndCopiesCloneTheStyle)
{
    TextColumn column;
    EXPECT_EQ(column.FirstLine(), -1);
    // Asking for index 3 in an empty column creates elements 0 to 3, hence the count of 4.
    LayoutElement* fourth = column.GetLayoutElement(3);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(column.LayoutElementCount(), 4);
    EXPECT_EQ(fourth->Envelop.x, 0.0f);

    AutoPtr<LayoutElement> element(new LayoutElement());
    element->Width = 9.0f;
    EXPECT_EQ(column.SetLayoutElement(1, element), kTextSuccess);
    EXPECT_EQ(column.GetLayoutElement(1)->Width, 9.0f);

    BlockStyle* style = new BlockStyle();
    style->Rotation = 30.0f;
    column.Style(style);
    TextLine line;
    EXPECT_EQ(column.AttachLine(&line, 5, AutoPtr<LayoutElement>(new LayoutElement())), kTextSuccess);
    EXPECT_EQ(line.ParentBlock(), &column);
    // The first attached line fixes the first index at 5. Lines are counted from there and not
    // from 0, so the count is 1.
    EXPECT_EQ(column.FirstLine(), 5);
    EXPECT_EQ(column.LineCount(), 1);

    ATextBlock* copy = column.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Style(), column.Style());
    EXPECT_EQ(copy->Style()->Rotation, 30.0f);
    EXPECT_EQ(static_cast<TextColumn*>(copy)->LayoutElementCount(), 4);
    EXPECT_EQ(static_cast<TextColumn*>(copy)->GetLayoutElement(1)->Width, 9.0f);
    delete copy;

    // Reset forgets the lines but keeps the four layout elements.
    column.Reset();
    EXPECT_EQ(column.FirstLine(), -1);
    EXPECT_EQ(column.LayoutElementCount(), 4);
}

TEST(TextColumn, OutOfMemoryReportsAndLosesNothingHeld)
{
    VyxTextTest::ReportCapture reports;
    TextColumn column;
    column.GetLayoutElement(1);
    LayoutElement* got = nullptr;
    Vyx_Text_Status set = 0;
    {
        VyxTest::CountingAllocator allocator;
        allocator.Fail(true);
        // Indexes 5 and 7 lie beyond the two elements held, so both calls must grow the storage.
        got = column.GetLayoutElement(5);
        set = column.SetLayoutElement(7, AutoPtr<LayoutElement>(nullptr));
    }
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(set, kTextOutOfMemory);
    EXPECT_TRUE(reports.Has("Error in TextColumn::GetLayoutElement: out of memory."));
    EXPECT_TRUE(reports.Has("Error in TextColumn::SetLayoutElement: out of memory."));
    // At least the two earlier elements must survive; whether the count grew before the failure is
    // left open.
    EXPECT_GE(column.LayoutElementCount(), 2);
}

TEST(ParagraphStyle, DefaultsCopiesAndTabStops)
{
    ParagraphStyle p;
    EXPECT_EQ(p.LineSpacingStyle, 2);
    EXPECT_EQ(p.LineSpacingFactor, 1.0f);
    EXPECT_EQ(p.Tabstops.Count(), 0);
    p.Tabstops.Add({1, 2.5f});
    p.Tabstops.Add({2, 5.0f});
    p.LeftIndent = 3.0f;
    ParagraphStyle q(p);
    EXPECT_EQ(q.Tabstops.Count(), 2);
    EXPECT_TRUE(q.Tabstops[1] == (Tabstop{2, 5.0f}));
    EXPECT_FALSE(q.Tabstops[0] == (Tabstop{1, 2.0f}));
    EXPECT_EQ(q.LeftIndent, 3.0f);

    VyxTextTest::ReportCapture reports;
    ParagraphStyle r;
    r.LineSpacingStyle = 7;
    p.LineSpacingStyle = 1;
    {
        VyxTest::CountingAllocator allocator;
        allocator.Fail(true);
        r = p;
    }
    EXPECT_TRUE(reports.Has("Error in ParagraphStyle::operator =: out of memory."));
    EXPECT_EQ(r.LineSpacingStyle, 7); // copied last, so kept
    // A failed assignment leaves r partly changed: the indent is already p's 3, while the spacing
    // style has not become p's 1.
    EXPECT_EQ(r.LeftIndent, 3.0f);
}
