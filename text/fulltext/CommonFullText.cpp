/*
 * Holds a text as a chain of runs with the lines, paragraphs, columns and layout elements over it,
 * and keeps these consistent as the text is copied, moved, restyled or invalidated. Runs may point
 * into the text's own markup and lines point at runs, so a copy first rebases its runs, then binds
 * its lines to them and its blocks to the lines. The arrays are created at the first add and
 * belong to the text. A new alignment, envelope, paragraph or block style costs the layout, while
 * a new set of columns also costs the parse.
 */
#include "text/fulltext/CommonFullText.h"

#include <new>

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/model/ObjModel.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/settings/TextGlobalSetting.h"

namespace Vyx::Text
{
namespace
{
// Replaces a zero or negative extent in SetColumn. AddInitialColumn fixes an extent only above
// this bound, so one of exactly this size still counts as unbounded there.
constexpr float kSmallestExtent = 1e-6f;

void Report(const wchar* message)
{
    Objects::ObjModel::Error(message);
}

template <class A> A* NewArray()
{
    return new (std::nothrow) A();
}
} // namespace

// Runs are moved by offset: one that starts 7 characters into `from` starts 7 characters into
// `to`. With a length of 5 and a `to` of 10 characters the room is 3, so the length is cut to 3;
// with a `to` of 4 characters the room is -3 and the run is emptied. `from` must still hold its
// buffer, since the old pointers are compared with it.
void RebaseRunsOntoMarkup(ATextRun* first, const ATextRun* end, const TextString& from, const TextString& to)
{
    const wchar* begin = from.TextData();
    const wchar* stop = begin + from.Length();
    for (ATextRun* r = first; r && r != end; r = r->NextTextRun())
    {
        const wchar* start = r->TextStringStart();
        // A run with a capacity has a buffer of its own, and one outside `from` points elsewhere;
        // both are left alone. A start equal to `stop` passes, as an empty run may stand at the
        // very end of the markup.
        if (r->StringCapacity() != 0 || !start || start < begin || start > stop)
            continue;
        const auto offset = start - begin;
        // Characters the copy's markup does not hold stay out of the run.
        const int64_t room = int64_t(to.Length()) - offset;
        if (room < 0)
        {
            r->TextStringStart(nullptr);
            r->StringLength(0);
            continue;
        }
        r->TextStringStart(const_cast<wchar*>(to.TextData()) + offset);
        if (int64_t(r->StringLength()) > room)
            r->StringLength(uint32_t(room));
    }
}

CommonFullText::CommonFullText()
    : mAlignment(TextGlobalSetting::GlobalAlignment()),
      mDefaultParagraphStyle(TextGlobalSetting::DefaultParagraphStyle()),
      mDefaultBlockStyle(TextGlobalSetting::DefaultBlockStyle())
{
}

CommonFullText::CommonFullText(const TextString& markup, const Objects::ADevMatrix& matrix,
                               const vec2<float>& envelope)
    : CommonFullText()
{
    mMarkupString = markup;
    mWorldMatrix = new (std::nothrow) Objects::SharedMatrix(matrix);
    mEnvelop = envelope;
}

CommonFullText::CommonFullText(const CommonFullText& other)
    : AFullText(other), mAlignment(other.mAlignment), mEnvelop(other.mEnvelop), mEscapement(other.mEscapement),
      mDefaultParagraphStyle(other.mDefaultParagraphStyle), mDefaultBlockStyle(other.mDefaultBlockStyle)
{
    // A constructor cannot return the failure, so it is reported and the text keeps what was
    // copied until then.
    if (!CopyContent(other))
        Report(u"Error in CommonFullText::CommonFullText: out of memory");
}

// Runs come first because lines refer to them, and lines come before blocks because each block is
// set as parent of its lines. A failed step returns false at once; what was added by then stays in
// the members, and the destructor frees it.
bool CommonFullText::CopyContent(const CommonFullText& other)
{
    if (other.mRuns)
    {
        mRuns = new (std::nothrow) TextRunList();
        if (!mRuns)
            return false;
        const bool copied = mRuns->DeepClone(*other.mRuns);
        // Done even when the clone failed part way, so that the runs already copied are not left
        // pointing into the other text's markup.
        RebaseRunsOntoMarkup(mRuns->Begin(), mRuns->End(), other.mMarkupString, mMarkupString);
        if (!copied)
            return false;
    }
    if (other.mLines)
    {
        if (!(mLines = NewArray<TextLineArray>()))
            return false;
        for (int i = 0; i < other.mLines->Count(); ++i)
        {
            TextLine* copy = other.mLines->Get(i)->clone();
            if (!copy || !mLines->Add(copy))
            {
                delete copy;
                return false;
            }
        }
        ReconstructAllLines(other);
    }
    if (other.mBlocks)
    {
        if (!(mBlocks = NewArray<TextBlockArray>()))
            return false;
        for (int i = 0; i < other.mBlocks->Count(); ++i)
        {
            ATextBlock* copy = other.mBlocks->Get(i)->clone();
            if (!copy || !mBlocks->Add(copy))
            {
                delete copy;
                return false;
            }
        }
        ReconstructAllBlocks();
    }
    if (other.mParagraphs)
    {
        if (!(mParagraphs = NewArray<TextParagraphArray>()))
            return false;
        for (int i = 0; i < other.mParagraphs->Count(); ++i)
        {
            const TextParagraph* source = other.mParagraphs->Get(i);
            TextParagraph* copy = new (std::nothrow) TextParagraph();
            if (!copy)
                return false;
            // A paragraph names its lines by index, so the numbers hold for the copied lines
            // without any rebinding.
            copy->FirstLine = source->FirstLine;
            copy->LineCount = source->LineCount;
            if (source->Style)
                copy->Style = source->Style->clone();
            if (!mParagraphs->Add(copy))
            {
                delete copy;
                return false;
            }
        }
    }
    if (other.mElements)
    {
        if (!(mElements = NewArray<LayoutElementArray>()))
            return false;
        for (int i = 0; i < other.mElements->Count(); ++i)
        {
            LayoutElement* copy = other.mElements->Get(i)->clone();
            if (!copy || !mElements->Add(copy))
            {
                delete copy;
                return false;
            }
        }
    }
    return true;
}

// Finds the copies of a line's runs by position, as the two chains have no links to each other. If
// a source line spans the third to fifth run, both walks stop at the third, then at the fifth, and
// the copied line gets the copied third to fifth. The walk only goes forward, so lines have to
// follow the order of the runs.
void CommonFullText::ReconstructAllLines(const CommonFullText& source)
{
    if (!mLines || !source.mLines || !mRuns || !source.mRuns)
        return;
    // The walk: a source run and its copy, advanced in step.
    ATextRun* s = source.mRuns->Begin();
    ATextRun* c = mRuns->Begin();
    const ATextRun* sEnd = source.mRuns->End();
    const int count = mLines->Count() < source.mLines->Count() ? mLines->Count() : source.mLines->Count();
    for (int i = 0; i < count; ++i)
    {
        const TextLine* from = source.mLines->Get(i);
        TextLine* to = mLines->Get(i);
        const TextSpan& span = from->Span();
        if (!span.StartRun || !span.EndRun)
            continue;
        // Advance to the line's start run (from where the walk stands).
        ATextRun* ws = s;
        ATextRun* wc = c;
        while (ws && ws != sEnd && ws != span.StartRun)
        {
            ws = ws->NextTextRun();
            wc = wc ? wc->NextTextRun() : nullptr;
        }
        if (ws != span.StartRun || !wc)
            continue; // not in the chain from here: the line gets no runs
        ATextRun* firstCopy = wc;
        while (ws && ws != span.EndRun && ws != sEnd)
        {
            ws = ws->NextTextRun();
            wc = wc ? wc->NextTextRun() : nullptr;
        }
        if (ws != span.EndRun || !wc)
            continue;
        // Saved only when the whole span was found, so a line that fails leaves the walk where it
        // was. It stands on the end run, not past it, because the next line may start within that
        // same run.
        s = ws;
        c = wc;
        if (from->GetLineType() == TextLine::kVacatedLine)
            continue;
        to->AddTextRun(firstCopy, wc);
        // The copied span keeps the character indices of the source's.
        to->Span().StartIndex = span.StartIndex;
        to->Span().EndIndex = span.EndIndex;
    }
}

void CommonFullText::ReconstructAllBlocks()
{
    if (!mBlocks || !mLines)
        return;
    for (int b = 0; b < mBlocks->Count(); ++b)
    {
        ATextBlock* block = mBlocks->Get(b);
        const int first = block->FirstLine();
        for (int i = 0; first >= 0 && i < block->LineCount(); ++i)
            if (TextLine* line = GetLine(first + i))
                line->ParentBlock(block);
    }
}

// Takes the content over instead of copying it, which is why `other` is not const: it ends without
// runs, lines, blocks, paragraphs or elements but keeps its markup and styles. Lines still point
// at the right runs, since the run objects themselves move across. The old content has to go
// before the pointers are overwritten, or it would leak.
CommonFullText& CommonFullText::operator=(CommonFullText& other)
{
    if (&other == this)
        return *this;
    DestroyContent();
    AssignBase(other);
    mAlignment = other.mAlignment;
    mEnvelop = other.mEnvelop;
    mEscapement = other.mEscapement;
    mDefaultParagraphStyle = other.mDefaultParagraphStyle;
    mDefaultBlockStyle = other.mDefaultBlockStyle;
    mRuns = other.mRuns;
    mLines = other.mLines;
    mBlocks = other.mBlocks;
    mParagraphs = other.mParagraphs;
    mElements = other.mElements;
    other.mRuns = nullptr;
    other.mLines = nullptr;
    other.mBlocks = nullptr;
    other.mParagraphs = nullptr;
    other.mElements = nullptr;
    // The runs now belong to this text; those in the other's markup point
    // into this text's copy of it.
    if (mRuns)
        RebaseRunsOntoMarkup(mRuns->Begin(), mRuns->End(), other.mMarkupString, mMarkupString);
    return *this;
}

CommonFullText::~CommonFullText()
{
    DestroyContent();
}

void CommonFullText::DestroyLinesAndParagraphs()
{
    delete mLines;
    mLines = nullptr;
    delete mParagraphs;
    mParagraphs = nullptr;
}

void CommonFullText::DestroyContent()
{
    DestroyLinesAndParagraphs();
    delete mBlocks;
    mBlocks = nullptr;
    delete mElements;
    mElements = nullptr;
    if (mRuns)
        mRuns->ReleaseAll();
    delete mRuns;
    mRuns = nullptr;
}

AFullText* CommonFullText::clone() const
{
    return new (std::nothrow) CommonFullText(*this);
}

void CommonFullText::InvalidLayout()
{
    AFullText::InvalidLayout();
}

// The blocks outlive the parse and only lose their line ranges, which would otherwise name lines
// that are gone. Runs and layout elements are untouched here.
void CommonFullText::InvalidParse()
{
    AFullText::InvalidParse();
    DestroyLinesAndParagraphs();
    if (mBlocks)
        for (int i = 0; i < mBlocks->Count(); ++i)
        {
            mBlocks->Get(i)->FirstLine(0);
            mBlocks->Get(i)->LineCount(0);
        }
}

ATextRun* CommonFullText::BeginTextRun() const
{
    return mRuns ? mRuns->Begin() : nullptr;
}

ATextRun* CommonFullText::EndTextRun() const
{
    return mRuns ? mRuns->End() : nullptr;
}

// All or nothing: one run that fails discards the outlines gathered so far. Null also stands for a
// text whose runs gave no curves, so it is not by itself a sign of failure.
Objects::ListOfCurves<float>* CommonFullText::OutlineCurves()
{
    if (!mRuns || mRuns->IsEmpty())
        return nullptr;
    auto* curves = new (std::nothrow) Objects::ListOfCurves<float>();
    if (!curves)
        return nullptr;
    for (ATextRun* r = mRuns->Begin(); r && r != mRuns->End(); r = r->NextTextRun())
        if (!AppendOutlines(r, *curves))
        {
            curves->Delete();
            return nullptr;
        }
    if (curves->Count() == 0)
    {
        curves->Delete();
        return nullptr;
    }
    return curves;
}

float CommonFullText::GetMaximumHeightOfTextRuns() const
{
    float height = 0.0f;
    if (mRuns)
        for (const ATextRun* r = mRuns->Begin(); r && r != mRuns->End(); r = r->NextTextRun())
        {
            const float h = RunHeight(r);
            if (h > height)
                height = h;
        }
    return height;
}

Vyx_Text_Status CommonFullText::AddTextRun(ATextRun* run)
{
    if (!run)
        return kTextFailure;
    if (!mRuns)
    {
        mRuns = new (std::nothrow) TextRunList();
        if (!mRuns)
            return kTextOutOfMemory;
    }
    mRuns->Add(run);
    return kTextSuccess;
}

void CommonFullText::Alignment(AlignmentType a)
{
    mAlignment = a;
    InvalidLayout();
}

void CommonFullText::Envelop(const vec2<float>& e)
{
    mEnvelop = e;
    InvalidLayout();
}

// The turn is applied as a difference, which keeps each column's own rotation. With the escapement
// going from 10 to 30, a column of own rotation 5 goes from 15 to 35. Setting the same value again
// copies no styles but still drops the layout.
void CommonFullText::Escapement(float e)
{
    // Every column is turned by the escapement on top of its own style.
    const float by = e - mEscapement;
    mEscapement = e;
    for (int i = 0; i < TextBlockCount() && by != 0.0f; ++i)
        if (ATextBlock* block = GetBlock(i); block && block->Style())
            RestyleBlock(*block, *block->Style(), block->Style()->Rotation + by);
    InvalidLayout();
}

void CommonFullText::DefaultParagraphStyle(const ParagraphStyle& s)
{
    mDefaultParagraphStyle = s;
    InvalidLayout();
}

void CommonFullText::DefaultBlockStyle(const BlockStyle& s)
{
    mDefaultBlockStyle = s;
    // The columns made from the default take the new one.
    for (int i = 0; i < TextBlockCount(); ++i)
    {
        auto* column = dynamic_cast<TextColumn*>(GetBlock(i));
        // Set from the new style rather than by a difference: with a style rotation of 5 and an
        // escapement of 10 the column stands at 15, whatever it had before. Columns given a style
        // of their own keep it.
        if (column && column->FollowsTextDefault())
            RestyleBlock(*column, s, s.Rotation + mEscapement);
    }
    InvalidLayout();
}

void CommonFullText::RestyleBlock(ATextBlock& block, const BlockStyle& style, float rotation)
{
    // Styles may be shared: the block gets a copy of its own.
    BlockStyle* copy = style.clone();
    if (!copy)
    {
        Report(u"Error in CommonFullText::DefaultBlockStyle: out of memory.");
        return;
    }
    copy->Rotation = rotation;
    block.Style(copy);
}

void CommonFullText::SetTextRunList(TextRunList* list)
{
    // Setting the list already held must do nothing, or its runs would be released under it.
    if (list == mRuns)
        return;
    if (mRuns)
        mRuns->ReleaseAll();
    delete mRuns;
    mRuns = list;
}

void CommonFullText::SetTextParagraphArray(TextParagraphArray* a)
{
    if (a != mParagraphs)
        delete mParagraphs;
    mParagraphs = a;
}

void CommonFullText::SetTextBlockArray(TextBlockArray* a)
{
    if (a != mBlocks)
        delete mBlocks;
    mBlocks = a;
}

void CommonFullText::SetTextLineArray(TextLineArray* a)
{
    if (a != mLines)
        delete mLines;
    mLines = a;
}

void CommonFullText::SetLayoutElementArray(LayoutElementArray* a)
{
    if (a != mElements)
        delete mElements;
    mElements = a;
}

Vyx_Text_Status CommonFullText::AddTextParagraph(Objects::AutoPtr<TextParagraph> paragraph)
{
    if (paragraph.IsNull())
        return kTextFailure;
    if ((!mParagraphs && !(mParagraphs = NewArray<TextParagraphArray>())) || !mParagraphs->Add(paragraph))
    {
        Report(u"Error in CommonFullText::AddTextParagraph: out of memory.");
        return kTextOutOfMemory;
    }
    return kTextSuccess;
}

// Both are checked before either array is touched. Block and element are appended in step, so the
// same index serves for a column and for its place and size.
Vyx_Text_Status CommonFullText::AddTextBlock(Objects::AutoPtr<ATextBlock> block,
                                             Objects::AutoPtr<LayoutElement> element)
{
    if (block.IsNull() || element.IsNull())
        return kTextFailure;
    if ((!mBlocks && !(mBlocks = NewArray<TextBlockArray>())) || !mBlocks->Add(block))
    {
        Report(u"Error in CommonFullText::AddTextBlock: out of memory.");
        return kTextOutOfMemory;
    }
    if ((!mElements && !(mElements = NewArray<LayoutElementArray>())) || !mElements->Add(element))
    {
        Report(u"Error in CommonFullText::AddTextBlock: out of memory.");
        return kTextOutOfMemory;
    }
    return kTextSuccess;
}

Vyx_Text_Status CommonFullText::AddLine(Objects::AutoPtr<TextLine> line)
{
    if (line.IsNull())
        return kTextFailure;
    if ((!mLines && !(mLines = NewArray<TextLineArray>())) || !mLines->Add(line))
    {
        Report(u"Error in CommonFullText::AddLine: out of memory.");
        return kTextOutOfMemory;
    }
    return kTextSuccess;
}

Vyx_Text_Status CommonFullText::RemoveLastLine()
{
    if (!mLines || mLines->Count() == 0)
        return kTextFailure;
    mLines->RemoveLast();
    return kTextSuccess;
}

Vyx_Text_Status CommonFullText::AddInitialColumn()
{
    // Works only while neither array exists, so it cannot add a second column.
    if (mBlocks || mElements)
        return kTextFailure;
    Objects::AutoPtr<ATextBlock> column(new (std::nothrow) TextColumn());
    Objects::AutoPtr<LayoutElement> element(new (std::nothrow) LayoutElement());
    BlockStyle* style = mDefaultBlockStyle.clone();
    if (column.IsNull() || element.IsNull() || !style)
    {
        delete style;
        Report(u"Error in CommonFullText::AddTextBlock: out of memory.");
        return kTextOutOfMemory;
    }
    style->Rotation += mEscapement;
    column->Style(style);
    static_cast<TextColumn*>(column.Get())->FollowsTextDefault(true);
    // An extent of 0 is unbounded: the lines wrap at a width (a height for
    // vertical lines) whatever the other extent says.
    column->InlineExtentFixed((style->IsHorizontal ? mEnvelop.x : mEnvelop.y) > kSmallestExtent);
    column->ProgressionExtentFixed(false);
    element->Envelop = mEnvelop;
    element->Position = {0.0f, 0.0f};
    return AddTextBlock(column, element);
}

// Replaces all columns and lays them side by side, each after its gutter: widths 100 and 50 with
// gutters 0 and 10 put them at x 0 and 110. `widths` and `heights` are written to where a value is
// not positive, so the caller sees the substituted sizes. A count of 0 accepts null arrays and
// leaves no columns.
Vyx_Text_Status CommonFullText::SetColumn(int count, float* widths, float* heights, const float* gutters,
                                          const bool* fixedWidths, const bool* fixedHeights,
                                          BlockStyle* const* styles)
{
    if (count < 0 || (count > 0 && (!widths || !heights || !gutters)))
        return kTextFailure;
    delete mBlocks;
    mBlocks = nullptr;
    delete mElements;
    mElements = nullptr;
    float x = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        Objects::AutoPtr<ATextBlock> column(new (std::nothrow) TextColumn());
        Objects::AutoPtr<LayoutElement> element(new (std::nothrow) LayoutElement());
        const BlockStyle& source = styles && styles[i] ? *styles[i] : mDefaultBlockStyle;
        BlockStyle* style = source.clone();
        if (column.IsNull() || element.IsNull() || !style)
        {
            delete style;
            Report(u"Error in CommonFullText::AddTextBlock: out of memory.");
            return kTextOutOfMemory;
        }
        style->Rotation += mEscapement;
        column->Style(style);
        static_cast<TextColumn*>(column.Get())->FollowsTextDefault(!(styles && styles[i]));
        column->InlineExtentFixed(fixedWidths ? fixedWidths[i] : false);
        column->ProgressionExtentFixed(fixedHeights ? fixedHeights[i] : false);
        // Written as a negation so that NaN is replaced as well.
        if (!(widths[i] > 0.0f))
            widths[i] = kSmallestExtent;
        if (!(heights[i] > 0.0f))
            heights[i] = kSmallestExtent;
        element->Envelop = {widths[i], heights[i]};
        x += gutters[i];
        element->Position = {x, 0.0f};
        x += widths[i];
        const Vyx_Text_Status status = AddTextBlock(column, element);
        if (status != kTextSuccess)
            return status;
    }
    InvalidParse();
    return kTextSuccess;
}

// Takes ready positions for a parsed text of a single run; with several runs it fails, as the one
// list does not say which positions belong to which run. A text without runs succeeds with nothing
// stored. The layout is dropped before the runs are counted, so it is gone on that failure too.
Vyx_Text_Status CommonFullText::SetGlyphPositions(const Objects::_ArrayList<float>& positions)
{
    if (mState == kNotParsed)
        return kTextFailure;
    InvalidLayout();
    if (!mRuns || mRuns->IsEmpty())
        return kTextSuccess;
    if (mRuns->Count() != 1)
        return kTextFailure;
    ATextRun* run = mRuns->Begin();
    ATextRunMetrics* metrics = run->TextRunMetrics();
    if (!metrics && !(metrics = run->CreateTextRunMetrics(mDefaultTextStyleKey)))
        return kTextFailure;
    metrics->Positions() = positions;
    // Extents worked out from the former positions no longer apply, so both flags go and they
    // count as not computed.
    metrics->SetFlags(ATextRunMetrics::ExtentsComputed | ATextRunMetrics::ExtentsValid, false);
    return kTextSuccess;
}

} // namespace Vyx::Text
