/*
 * Checks how full texts own and link their markup, runs, lines and columns, and how changes move
 * them between kNotParsed, kParsed and kLaidOut. BuildTwoLines assembles a laid-out text by hand,
 * and the invalidation, copy and assignment tests start from it. Runs point into the markup
 * instead of holding characters, so the markup has to be set first and a copy has to redirect its
 * runs. New texts take defaults from process-wide settings, which the fixture resets around each
 * test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "tests/text/TextTestSupport.h"
#include "text/fulltext/CommonFullText.h"
#include "text/fulltext/SingleFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Objects::AutoPtr;

namespace
{
class FullTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Released before the test as well as after it, so settings left behind by another fixture
        // in the same process cannot reach the defaults checked here.
        TextGlobalSetting::Release();
        TextStyleCache::Release();
    }
    void TearDown() override
    {
        TextGlobalSetting::Release();
        TextStyleCache::Release();
    }
};

// A run that points into `text` from `start` on, without owning it.
ATextRun* RunInto(const TextString& text, int start, int count)
{
    auto* run = new ATextRun();
    // The cast only satisfies the setter's parameter type. The run borrows the buffer, so the text
    // must outlive any reading through the run.
    run->TextStringStart(const_cast<wchar*>(text.TextData()) + start);
    run->StringLength(uint32_t(count));
    return run;
}

// Two lines of one run each, in one column, from the text's own markup.
void BuildTwoLines(CommonFullText& text)
{
    // This comes first for two reasons: the runs below point into this buffer, and setting markup
    // later would drop the lines and return the state to kNotParsed.
    text.MarkupString(u"first\nsecond");
    text.AddInitialColumn();
    const TextString& markup = text.MarkupString();
    for (int i = 0; i < 2; ++i)
    {
        // "first" fills positions 0 to 4 and the newline sits at 5, so the second run starts at 6
        // and has 6 characters. The newline belongs to neither run.
        ATextRun* run = i == 0 ? RunInto(markup, 0, 5) : RunInto(markup, 6, 6);
        text.AddTextRun(run);
        AutoPtr<TextLine> line(new TextLine());
        line->AddTextRun(run);
        // The plain pointer is taken before AddLine receives the AutoPtr, because AttachLine still
        // needs the line afterwards.
        TextLine* raw = line.Get();
        text.AddLine(line);
        static_cast<TextColumn*>(text.GetBlock(0))
            ->AttachLine(raw, i, AutoPtr<LayoutElement>(new LayoutElement()));
    }
    // No parser or layout has run, so state and extent are set by hand. The invalidation test
    // needs a laid-out text with a non-empty extent to see both taken back.
    text.State(AFullText::kLaidOut);
    text.Extent(Objects::_Box2(0, 0, 10, 4));
}
} // namespace

TEST_F(FullTextTest, ANewTextStartsFromTheGlobalSettings)
{
    // The settings change before the text is constructed, as the constructor reads them.
    TextGlobalSetting::GlobalAlignment() = 3;
    TextGlobalSetting::DefaultTextStyle().Height = 8.0f;
    CommonFullText text;
    EXPECT_EQ(text.State(), AFullText::kNotParsed);
    EXPECT_EQ(text.Alignment(), 3);
    EXPECT_EQ(text.DefaultTextStyle().Height, 8.0f);
    EXPECT_EQ(text.TextLineCount(), 0);
    EXPECT_EQ(text.TextBlockCount(), 0);
    EXPECT_EQ(text.GetLine(0), nullptr);
    EXPECT_EQ(text.BeginTextRun(), nullptr);
    EXPECT_TRUE(text.Extent().IsEmpty());

    text.Envelop({20.0f, 10.0f});
    EXPECT_EQ(text.AddInitialColumn(), kTextSuccess);
    EXPECT_EQ(text.TextBlockCount(), 1);
    // The initial column takes its width from the envelope, so Envelop has to be set before
    // AddInitialColumn. A second call fails because the text already has a column.
    EXPECT_EQ(text.GetBlockElement(0)->Envelop.x, 20.0f);
    EXPECT_TRUE(text.GetBlock(0)->InlineExtentFixed());
    EXPECT_EQ(text.AddInitialColumn(), kTextFailure);
    EXPECT_EQ(text.RemoveLastLine(), kTextFailure); // no lines
}

TEST_F(FullTextTest, ATextFromMarkupMatrixAndEnvelope)
{
    Objects::ADevMatrix m;
    // The 5 marks the matrix, so that the text and its copy can be compared by value while their
    // addresses must differ.
    m.M41(5.0f);
    CommonFullText text(TextString(u"abc"), m, {30.0f, 12.0f});
    EXPECT_EQ(text.MarkupString(), u"abc");
    ASSERT_NE(text.WorldMatrix(), nullptr);
    EXPECT_EQ(text.WorldMatrix()->M41(), 5.0f);
    EXPECT_EQ(text.Envelop().x, 30.0f);
    EXPECT_EQ(text.State(), AFullText::kNotParsed);
    EXPECT_TRUE(TextStyleCache::Instance()->IsValidKey(text.DefaultTextStyleKey()));

    // A copy holds a matrix of its own with the same values.
    AFullText* copy = text.clone();
    EXPECT_NE(copy->WorldMatrix(), text.WorldMatrix());
    EXPECT_EQ(copy->WorldMatrix()->M41(), 5.0f);
    delete copy;
}

TEST_F(FullTextTest, SetColumnPlacesColumnsAfterTheirGutters)
{
    CommonFullText text;
    text.Escapement(10.0f);
    float widths[] = {10.0f, 0.0f};
    float heights[] = {5.0f, 5.0f};
    const float gutters[] = {1.0f, 2.0f};
    const bool fixed[] = {true, false};
    BlockStyle own;
    own.Rotation = 5.0f;
    BlockStyle* styles[] = {nullptr, &own};
    EXPECT_EQ(text.SetColumn(2, widths, heights, gutters, fixed, fixed, styles), kTextSuccess);
    // A zero width is raised to 1e-6 in the caller's own array, which is why widths is not const.
    EXPECT_EQ(widths[1], 1e-6f);
    ASSERT_EQ(text.TextBlockCount(), 2);
    EXPECT_EQ(text.GetBlockElement(0)->Position.x, 1.0f);
    // Gutters stand before their columns: 1 for the first gutter, 10 for the first column and 2
    // for the second gutter make 13.
    EXPECT_EQ(text.GetBlockElement(1)->Position.x, 13.0f);
    EXPECT_EQ(text.GetBlockElement(1)->Envelop.x, 1e-6f);
    EXPECT_TRUE(text.GetBlock(0)->InlineExtentFixed());
    // A null style means the default block style, with rotation 0, plus the escapement of 10. The
    // second column adds the same 10 to its own 5.
    EXPECT_EQ(text.GetBlock(0)->Style()->Rotation, 10.0f);
    EXPECT_EQ(text.GetBlock(1)->Style()->Rotation, 15.0f);

    text.State(AFullText::kParsed);
    // Zero columns is a valid request and needs no arrays. It removes the blocks and takes a
    // parsed text back to kNotParsed.
    EXPECT_EQ(text.SetColumn(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kTextSuccess);
    EXPECT_EQ(text.TextBlockCount(), 0);
    EXPECT_EQ(text.State(), AFullText::kNotParsed);
}

TEST_F(FullTextTest, TheDefaultBlockStyleAndEscapementSetLaterReachTheColumns)
{
    // A column of the default and one of its own.
    CommonFullText text;
    float widths[] = {10.0f, 10.0f}, heights[] = {5.0f, 5.0f};
    const float gutters[] = {0.0f, 1.0f};
    BlockStyle own;
    own.Rotation = 5.0f;
    own.Alignment = 2;
    BlockStyle* styles[] = {nullptr, &own};
    // The two arrays of fixed flags may be null even when there are columns.
    ASSERT_EQ(text.SetColumn(2, widths, heights, gutters, nullptr, nullptr, styles), kTextSuccess);

    BlockStyle later;
    later.Alignment = 3;
    later.Rotation = 20.0f;
    later.IsHorizontal = false;
    text.DefaultBlockStyle(later);
    text.Escapement(30.0f);
    const BlockStyle* first = text.GetBlock(0)->Style();
    const BlockStyle* second = text.GetBlock(1)->Style();
    EXPECT_EQ(first->Alignment, 3);
    EXPECT_FALSE(first->IsHorizontal);
    // The new default rotation of 20 plus the escapement of 30.
    EXPECT_FLOAT_EQ(first->Rotation, 50.0f);
    // The column of its own keeps its style, turned by the escapement.
    EXPECT_EQ(second->Alignment, 2);
    EXPECT_TRUE(second->IsHorizontal);
    EXPECT_FLOAT_EQ(second->Rotation, 35.0f);
    // The escapement is added to each column's base rotation, not to the last result. Back at 0
    // the columns show 20 and 5 again, where a running sum would have stayed at 50 and 35.
    text.Escapement(0.0f);
    EXPECT_FLOAT_EQ(text.GetBlock(0)->Style()->Rotation, 20.0f);
    EXPECT_FLOAT_EQ(text.GetBlock(1)->Style()->Rotation, 5.0f);

    // The initial column of a parsed text follows as well, also in copies.
    CommonFullText initial;
    ASSERT_EQ(initial.AddInitialColumn(), kTextSuccess);
    // The escapement is set before the default style here, the reverse of the case above, and the
    // sum is still 20 + 15 = 35.
    initial.Escapement(15.0f);
    initial.DefaultBlockStyle(later);
    std::unique_ptr<AFullText> copy(initial.clone());
    auto* copied = static_cast<CommonFullText*>(copy.get());
    EXPECT_FLOAT_EQ(initial.GetBlock(0)->Style()->Rotation, 35.0f);
    // Turning the copy must leave the source at 35, which shows that the two do not share block
    // styles.
    copied->Escapement(0.0f);
    EXPECT_FLOAT_EQ(copied->GetBlock(0)->Style()->Rotation, 20.0f);
    EXPECT_FLOAT_EQ(initial.GetBlock(0)->Style()->Rotation, 35.0f);
}

TEST_F(FullTextTest, InvalidationWalksTheStatesBack)
{
    CommonFullText text;
    BuildTwoLines(text);
    EXPECT_TRUE(text.TestFlags(AFullText::kExtentSet));
    // An escapement change voids only the layout: the state drops one step to kParsed and the
    // extent is cleared, but the lines stay.
    text.Escapement(3.0f);
    EXPECT_EQ(text.State(), AFullText::kParsed);
    EXPECT_TRUE(text.Extent().IsEmpty());
    EXPECT_FALSE(text.TestFlags(AFullText::kExtentSet));
    EXPECT_EQ(text.TextLineCount(), 2);

    // New markup goes back the whole way. The lines are dropped, while the column survives without
    // any.
    text.MarkupString(u"other");
    EXPECT_EQ(text.State(), AFullText::kNotParsed);
    EXPECT_EQ(text.TextLineCount(), 0);
    EXPECT_EQ(text.TextBlockCount(), 1);
    EXPECT_EQ(text.GetBlock(0)->LineCount(), 0);
    EXPECT_NE(text.BeginTextRun(), nullptr); // runs stay until the next parse
}

TEST_F(FullTextTest, ACopyLinksItsOwnRunsLinesAndColumnsToItsOwnMarkup)
{
    auto* source = new CommonFullText();
    BuildTwoLines(*source);
    AFullText* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    auto* text = static_cast<CommonFullText*>(copy);
    ASSERT_EQ(text->TextLineCount(), 2);
    ASSERT_EQ(text->GetTextRunList()->Count(), 2);
    ATextRun* first = text->BeginTextRun();
    ATextRun* second = first->NextTextRun();
    EXPECT_NE(first, source->BeginTextRun());
    // Comparing addresses shows that the copied span was redirected to the copy's runs; equal text
    // alone would not reveal a link into the source.
    EXPECT_EQ(text->GetLine(0)->Span().StartRun, first);
    EXPECT_EQ(text->GetLine(0)->Span().EndRun, first);
    EXPECT_EQ(text->GetLine(1)->Span().StartRun, second);
    EXPECT_EQ(first->ParentLine(), text->GetLine(0));
    EXPECT_EQ(text->GetLine(1)->ParentBlock(), text->GetBlock(0));
    EXPECT_NE(text->GetBlock(0), source->GetBlock(0));
    EXPECT_EQ(text->State(), AFullText::kLaidOut);

    // The copy's runs read the copy's markup, which outlives the source.
    const wchar* markup = text->MarkupString().TextData();
    EXPECT_EQ(first->TextStringStart(), markup);
    // The offset of 6 into the markup is kept, although the buffer it counts from is now the
    // copy's.
    EXPECT_EQ(second->TextStringStart(), markup + 6);
    // The source goes first, so a run still reading the source's markup would be caught by the
    // comparison below.
    delete source;
    EXPECT_EQ(TextString(second->TextStringStart(), int(second->StringLength())), u"second");
    delete copy;
}

TEST_F(FullTextTest, AssignmentTakesTheContentOver)
{
    CommonFullText source;
    BuildTwoLines(source);
    CommonFullText target;
    BuildTwoLines(target);
    // Unlike clone(), assignment empties its source, so the source is not const. The target's
    // former two lines are replaced, not added to, and the count stays 2.
    target = source;
    EXPECT_EQ(target.TextLineCount(), 2);
    EXPECT_EQ(source.TextLineCount(), 0);
    EXPECT_EQ(source.BeginTextRun(), nullptr);
    EXPECT_EQ(target.BeginTextRun()->TextStringStart(), target.MarkupString().TextData());
}

TEST_F(FullTextTest, OutOfMemoryInAddingReportsAndReturnsTwo)
{
    VyxTextTest::ReportCapture reports;
    CommonFullText text;
    Vyx_Text_Status line = 0, block = 0, paragraph = 0;
    {
        AutoPtr<TextLine> l(new TextLine());
        AutoPtr<ATextBlock> b(new TextColumn());
        AutoPtr<LayoutElement> e(new LayoutElement());
        AutoPtr<TextParagraph> p(new TextParagraph());
        // The objects exist before allocation starts to fail, so the failures fall inside the Add
        // calls. Declared last, the allocator is destroyed before the AutoPtrs, and the checks run
        // after the block without it.
        VyxTest::CountingAllocator allocator;
        allocator.Fail(true);
        line = text.AddLine(l);
        block = text.AddTextBlock(b, e);
        paragraph = text.AddTextParagraph(p);
    }
    EXPECT_EQ(line, kTextOutOfMemory);
    EXPECT_EQ(block, kTextOutOfMemory);
    EXPECT_EQ(paragraph, kTextOutOfMemory);
    EXPECT_TRUE(reports.Has("Error in CommonFullText::AddLine: out of memory."));
    EXPECT_TRUE(reports.Has("Error in CommonFullText::AddTextBlock: out of memory."));
    EXPECT_TRUE(reports.Has("Error in CommonFullText::AddTextParagraph: out of memory."));
    EXPECT_EQ(text.TextLineCount(), 0);
}

TEST_F(FullTextTest, GlyphPositionsNeedAParsedTextOfOneRun)
{
    CommonFullText text;
    Objects::_ArrayList<float> positions;
    positions.Add(0.0f);
    EXPECT_EQ(text.SetGlyphPositions(positions), kTextFailure); // never parsed
    BuildTwoLines(text);
    EXPECT_EQ(text.SetGlyphPositions(positions), kTextFailure); // two runs
    // BuildTwoLines left the text at kLaidOut, so even the refused call has moved it back to
    // kParsed.
    EXPECT_EQ(text.State(), AFullText::kParsed);
    // One run, but no font subsystem to give it metrics.
    CommonFullText one;
    one.AddTextRun(new ATextRun());
    one.State(AFullText::kParsed);
    EXPECT_EQ(one.SetGlyphPositions(positions), kTextFailure);
    EXPECT_EQ(one.OutlineCurves(), nullptr); // no metrics, no outlines
}

TEST_F(FullTextTest, MaximumHeightOfTheRunsStyles)
{
    CommonFullText text;
    EXPECT_EQ(text.GetMaximumHeightOfTextRuns(), 0.0f);
    auto* tall = new ATextRun();
    tall->AddTextStyleChange(AutoPtr<IStyleChangeDescriptor>(new HeightChangeDescriptor(7.5f)));
    // A run without style changes counts with the default height, which 7.5 exceeds.
    text.AddTextRun(new ATextRun());
    text.AddTextRun(tall);
    EXPECT_EQ(text.GetMaximumHeightOfTextRuns(), 7.5f);
}

TEST_F(FullTextTest, SingleTextRunAndRunList)
{
    SingleFullText text;
    text.MarkupString(u"plain");
    ATextRun* run = RunInto(text.MarkupString(), 0, 5);
    text.SetTextRun(run);
    EXPECT_EQ(text.BeginTextRun(), run);
    // The end is null, so a walk from BeginTextRun stops after the single run.
    EXPECT_EQ(text.EndTextRun(), nullptr);
    EXPECT_EQ(text.GetMaximumHeightOfTextRuns(), 3.0f);

    SingleFullText* copy = static_cast<SingleFullText*>(text.clone());
    EXPECT_EQ(copy->GetTextRun()->TextStringStart(), copy->MarkupString().TextData());
    delete copy;

    // The single run moves into a list that starts with it.
    auto* list = new TextRunList(run);
    // The list already holds the run that the text had, so the text must let go of it without
    // freeing it. BeginTextRun then finds the same run through the list.
    text.SetTextRunList(list);
    EXPECT_EQ(text.GetTextRun(), nullptr);
    EXPECT_EQ(text.BeginTextRun(), run);
    text.SetTextRunList(nullptr);
    EXPECT_EQ(text.BeginTextRun(), nullptr);
}
