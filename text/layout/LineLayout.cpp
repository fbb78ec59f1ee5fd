/*
 * Breaks a multi-line text into lines and places them in its columns. For each line LayOutLines
 * fits runs to the room left, absorbs following soft-broken lines while nothing overflows, splits
 * off what is too long, then spaces, aligns, orders and places the line and moves the cursor on.
 * The fit works on records of the line's runs and on character positions counted from the line's
 * start. The steps must keep their order: aligning shifts the offsets the fit wrote, and placing
 * the runs turns those offsets into x and y and gives the extent that the column's content box
 * takes in.
 */
#include "text/layout/LineLayout.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <new>

#include "platform/devices/fonts/ScriptItemizer.h"
#include "platform/objects/model/ObjModel.h"
#include "text/codepages/WrelCodePage.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/layout/LayoutManager.h"
#include "text/layout/LayoutSupport.h"
#include "text/layout/ParagraphLevels.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/settings/TextGlobalSetting.h"

namespace Vyx::Text
{
namespace
{
constexpr wchar kTab = 0x0009;
constexpr wchar kSpace = 0x0020;
// Lengths and shifts below this are treated as nothing, which hides rounding noise.
constexpr float kTiny = 1e-6f;
// The line-break class of ideographs, which justify like spaces.
constexpr int kIdeographicClass = 12;

// What every layout's break search examined, added when the layout ends.
std::atomic<uint64_t> gPositionsExamined{0};
std::atomic<uint64_t> gRunsCollected{0};

const BlockStyle& DefaultBlockStyle()
{
    static const BlockStyle style;
    return style;
}

bool Accepted(Vyx_Text_Status s)
{
    // A run without metrics does not stop the layout: it takes no room, and the missing metrics
    // show in the status returned at the end.
    return s == kTextSuccess || s == kTextNoMetrics;
}

// Characters the run gives its line: all of them (spans start at a run's
// first character and end at a run's last).
uint32_t CharactersInSpan(const ATextRun* run, const TextSpan& span)
{
    const uint32_t length = run->StringLength();
    return run == span.EndRun && span.EndIndex < length ? span.EndIndex : length;
}

// The script of the last script item of a run that is not of the common
// script (spaces and punctuation cut off by a change of direction); false
// when the run records none.
bool ScriptAtEnd(const ATextRun& run, uint32_t& script)
{
    const auto& scripts = run.GetScriptInfo();
    bool found = false;
    // The loop does not stop at a match, so the last fitting item wins. Items at or past the run's
    // present length are ignored.
    for (int s = 0; s < scripts.Count(); ++s)
        if (scripts[s].Position >= 0 && uint32_t(scripts[s].Position) < run.StringLength() &&
            scripts[s].Analysis != Devices::ScriptItemizer::CommonScript())
        {
            script = scripts[s].Analysis;
            found = true;
        }
    return found;
}

// The line-break table: the first range holding the character.
const LineBreakRange* RangeOf(const LineBreakRange* ranges, int count, uint32_t c)
{
    // Where ranges overlap, the one listed earlier wins; the shortcut set up in the constructor
    // depends on this order.
    for (int i = 0; i < count; ++i)
        if (c >= ranges[i].First && c <= ranges[i].Last)
            return &ranges[i];
    return nullptr;
}
} // namespace

LineLayout::LineLayout(CommonFullText& text, bool kerning)
    : mText(text), mKerning(kerning), mDefaultKey(text.DefaultTextStyleKey())
{
    const LayoutManagerSetting& setting = TextGlobalSetting::DefaultLayoutManagerSetting();
    mBreakInWord = setting.AllowLineBreakInWord();
    mBreakBetweenScripts = setting.AllowLineBreakBetweenScripts();
    mTabSpace = setting.DefaultTabSpace();
    mRanges = TextSystem::LineBreakRanges(mRangeCount);
    mHandler = TextSystem::Instance()->GetMultiLanguageHandler();
    // The characters below every range but the one holding U+0000 (most
    // text) find their range without a search.
    mCommonRange = RangeOf(mRanges, mRangeCount, 0);
    mCommonLimit = mCommonRange ? 0x10000u : 0u;
    // Only ranges listed before the common one can win over it, so the lowest of their first
    // characters caps the shortcut. If those start at 0x3000 and 0x0E00 and the common range
    // reaches beyond both, every character below 0x0E00 takes the common range directly.
    for (int i = 0; mCommonRange && i < mRangeCount && &mRanges[i] != mCommonRange; ++i)
        if (mRanges[i].First < mCommonLimit)
            mCommonLimit = mRanges[i].First;
    if (mCommonRange && mCommonLimit > mCommonRange->Last + 1)
        mCommonLimit = mCommonRange->Last + 1;
}

LineLayout::~LineLayout()
{
    // Relaxed order is enough: the totals guard no other data, and layouts on different threads
    // only add to them.
    gPositionsExamined.fetch_add(mPositionsExamined, std::memory_order_relaxed);
    gRunsCollected.fetch_add(mRunsCollected, std::memory_order_relaxed);
}

bool LineLayout::Horizontal() const
{
    return mBlockStyle->IsHorizontal;
}

bool LineLayout::IsJustifiable(uint16_t c) const
{
    if (mHandler)
        return mHandler->IsJustifiableChar(c);
    return c == kSpace || WrelCodePage::LineBreakClass(c) == kIdeographicClass;
}

// ---------------------------------------------------------------- columns

bool LineLayout::OpenColumn(int index)
{
    // A block that is no TextColumn gives null here, and the column counts as one that cannot be
    // opened.
    mColumn = dynamic_cast<TextColumn*>(mText.GetBlock(index));
    mColumnElement = mText.GetBlockElement(index);
    if (!mColumn || !mColumnElement)
        return false;
    mColumnIndex = index;
    // From here on mBlockStyle is not null, which lets the other methods read it without a test.
    mBlockStyle = mColumn->Style() ? mColumn->Style() : &DefaultBlockStyle();
    mColumn->Reset();
    // The cursor must be back at zero before UpdateLimits, which subtracts it from the room.
    mCursor = {0.0f, 0.0f};
    mLargestAcross = 0.0f;
    UpdateLimits();
    return true;
}

void LineLayout::UpdateLimits()
{
    const bool h = Horizontal();
    const float allowedInline = h ? mColumnElement->AllowedChildWidth() : mColumnElement->AllowedChildHeight();
    const float allowedAcross = h ? mColumnElement->AllowedChildHeight() : mColumnElement->AllowedChildWidth();
    // FLT_MAX stands for no limit, so the overflow tests need no special case for a free extent.
    // The cursor runs negative when lines stack downwards or leftwards, hence the absolute value:
    // 100 allowed with the cursor at -30 leaves 70.
    mInlineLimit = mColumn->InlineExtentFixed() ? allowedInline - std::fabs(h ? mCursor.x : mCursor.y) : FLT_MAX;
    mProgressionLimit =
        mColumn->ProgressionExtentFixed() ? allowedAcross - std::fabs(h ? mCursor.y : mCursor.x) : FLT_MAX;
}

void LineLayout::AlignToWidest()
{
    if (mWidestAligned.Count() == 0)
        return;
    const bool h = Horizontal();
    const LayoutElement& ce = *mColumnElement;
    // A line's width takes in its paddings along the line but not its trailing spaces, so lines
    // are aligned by the text that shows.
    auto width = [&](int k) {
        const TextLine* line = mText.GetLine(mColumn->FirstLine() + k);
        const LayoutElement* e = mColumn->GetLayoutElement(k);
        return line && e ? (h ? e->LeftPadding + e->RightPadding : e->TopPadding + e->BottomPadding) +
                               line->NoEndSpaceLength()
                         : 0.0f;
    };
    float widest = 0.0f;
    for (int k = 0; k < mColumn->LineCount(); ++k)
        widest = std::fmax(widest, width(k));
    for (int i = 0; i < mWidestAligned.Count(); ++i)
    {
        // `Line` counts within the column. Align noted it as the column's line count before the
        // line was attached, which is the index the line then received.
        const int k = mWidestAligned[i].Line;
        LayoutElement* e = mColumn->GetLayoutElement(k);
        if (!e || k >= mColumn->LineCount())
            continue;
        // With the widest line at 100 and this one at 60, mode 2 moves it by 40 and mode 3 by 20.
        // The widest line itself does not move.
        const float shift = (widest - width(k)) * (mWidestAligned[i].Mode == 2 ? 1.0f : 0.5f);
        // Along the line: right, or down in vertical columns.
        (h ? e->Position.x : e->Position.y) += h ? shift : -shift;
    }
    mWidestAligned.Clear();
    // The content box again, from where the lines now stand.
    Objects::_Box2 box;
    // The box is built anew instead of moved, because each line may have shifted by a different
    // amount.
    for (int k = 0; k < mColumn->LineCount(); ++k)
    {
        const TextLine* line = mText.GetLine(mColumn->FirstLine() + k);
        const LayoutElement* e = mColumn->GetLayoutElement(k);
        if (line && e)
            box.Include(Moved(line->Extent(), e->Position.x + ce.LeftPadding + e->LeftPadding,
                              e->Position.y - ce.TopPadding - e->TopPadding));
    }
    mColumn->ContentBox(box);
}

void LineLayout::CloseColumn()
{
    if (!mColumn)
        return;
    const bool h = Horizontal();
    const LayoutElement& ce = *mColumnElement;
    const float used = std::fabs(h ? mCursor.y : mCursor.x);
    const float extent = h ? ce.Envelop.y : ce.Envelop.x;
    AlignToWidest();
    float move = 0.0f;
    // Block alignment needs an end to align to: only a column of fixed
    // progression extent has one.
    if (mColumn->ProgressionExtentFixed())
    {
        // With an extent of 100 and 60 used, alignment 2 moves the lines by 40 and alignment 3 by
        // 20.
        if (mBlockStyle->BlockAlignment == 2)
            move = extent - used;
        else if (mBlockStyle->BlockAlignment == 3)
            move = (extent - used) * 0.5f;
    }
    // Towards the end of the progression: down, or left for lines stacked
    // right to left.
    if (mBlockStyle->ProgressionReversed == 0)
        move = -move;
    if (move != 0.0f)
    {
        // Lines and content box must move together, since the text's extent is taken from the box
        // below.
        for (int k = 0; k < mColumn->LineCount(); ++k)
            if (LayoutElement* e = mColumn->GetLayoutElement(k))
                (h ? e->Position.y : e->Position.x) += move;
        if (!mColumn->ContentBox().IsEmpty())
            mColumn->ContentBox(Moved(mColumn->ContentBox(), h ? 0.0f : move, h ? move : 0.0f));
    }
    LayoutElement& element = *mText.GetBlockElement(mColumnIndex);
    if (h)
    {
        // A fixed extent keeps the size of the envelope however little it holds; a free one
        // shrinks or grows to its lines plus the column's paddings.
        element.Width = mColumn->InlineExtentFixed() ? ce.Envelop.x
                                                     : ce.LeftPadding + mLargestAcross + ce.RightPadding;
        element.Height = mColumn->ProgressionExtentFixed() ? ce.Envelop.y : used + ce.TopPadding + ce.BottomPadding;
    }
    else
    {
        element.Height = mColumn->InlineExtentFixed() ? ce.Envelop.y
                                                      : ce.TopPadding + mLargestAcross + ce.BottomPadding;
        element.Width = mColumn->ProgressionExtentFixed() ? ce.Envelop.x : used + ce.LeftPadding + ce.RightPadding;
    }
    mText.Extent().Include(Moved(mColumn->ContentBox(), element.Position.x, element.Position.y));
    // Makes a second call do nothing: LayOutLines closes the column once more after its loop,
    // which may have ended with the column already closed.
    mColumn = nullptr;
}

// ---------------------------------------------------------------- measuring

Vyx_Text_Status LineLayout::MeasureRun(ATextRun* run)
{
    ATextRunMetrics* metrics = run->TextRunMetrics();
    // A run that has no metrics yet gets them with the text's default style.
    if (!metrics && !(metrics = run->CreateTextRunMetrics(mDefaultKey)))
        return kTextFailure;
    if (!metrics->TestFlags(ATextRunMetrics::IndicesAcquired))
    {
        // Missing glyphs are no failure; the run is still measured and laid out.
        const Vyx_Text_Status s = metrics->AcquireIndices();
        if (s != kTextSuccess && s != kTextGlyphsMissing)
            return kTextFailure;
    }
    const Vyx_Text_Status s =
        metrics->CalculateMetrics(mText.IsFixedSize(), mKerning, mText.IsFusionEqualDistribution());
    if (s == kTextNoMetrics && !mMetricsMissing)
    {
        // Once a layout: the text is laid out without the run's extent,
        // unless its height is no positive number, which fails the layout.
        mMetricsMissing = true;
        if (ReportMissingMetrics(*metrics, u"LayoutManager::CalculateLayoutForLines"))
            return kTextFailure;
    }
    return s;
}

Vyx_Text_Status LineLayout::MeasureSpan(TextLine& line)
{
    // The first run is measured now (an empty line takes its height), the
    // others when the fit reaches them.
    ATextRun* first = line.Span().StartRun;
    if (!first)
        return kTextSuccess;
    first->ParentLine(&line);
    const Vyx_Text_Status s = MeasureRun(first);
    // Missing metrics turn into success here because MeasureRun has already noted them in
    // mMetricsMissing.
    return Accepted(s) ? kTextSuccess : s;
}

LineLayout::Paddings LineLayout::LinePaddings(const TextLine& line) const
{
    Paddings p;
    const ParagraphStyle* s = mParagraphStyle;
    if (!s)
        return p;
    const bool reversed = mBlockStyle->InlineReversed != 0;
    if (Horizontal())
    {
        // Space before and after belongs to the paragraph's first and last line only. The
        // first-line indent replaces the indent on the side where the line starts and is not added
        // to it: a left indent of 10 with a first-line indent of 25 gives 25.
        p.Top = line.ParagraphStart() ? s->SpaceBefore : 0.0f;
        p.Bottom = line.ParagraphEnd() ? s->SpaceAfter : 0.0f;
        p.Left = s->LeftIndent;
        p.Right = s->RightIndent;
        if (line.ParagraphStart())
            (reversed ? p.Right : p.Left) = s->FirstLineIndent;
    }
    else
    {
        p.Left = line.ParagraphStart() ? s->SpaceBefore : 0.0f;
        p.Right = line.ParagraphEnd() ? s->SpaceAfter : 0.0f;
        p.Top = s->LeftIndent;
        p.Bottom = s->RightIndent;
        if (line.ParagraphStart())
            (reversed ? p.Bottom : p.Top) = s->FirstLineIndent;
    }
    return p;
}

float LineLayout::LeadingProgressionPadding(const Paddings& p) const
{
    // This is the padding on the side from which lines are stacked. It alone counts, with the
    // line's height, when a line is tested against the room left in the column; the padding on the
    // far side may stick out.
    const bool reversed = mBlockStyle->ProgressionReversed != 0;
    if (Horizontal())
        return reversed ? p.Bottom : p.Top;
    return reversed ? p.Left : p.Right;
}

void LineLayout::StartRuns(TextLine& line)
{
    // Each fit starts from nothing, since absorbing a line changes the span and with it every
    // record.
    mRecords.Clear();
    mLineLength = 0;
    mFitted = &line;
    mNextRun = line.Span().StartRun;
    mAllCollected = mNextRun == nullptr;
}

bool LineLayout::CollectNext()
{
    assert(!mAllCollected);
    const TextSpan& span = mFitted->Span();
    ATextRun* r = mNextRun;
    RunRecord record;
    record.Run = r;
    // Starts continue over the runs of the line, so one number names a character anywhere in it.
    // Runs of 5, 0 and 7 characters start at 0, 5 and 5, and the line's length is 12.
    record.Start = mLineLength;
    record.Count = CharactersInSpan(r, span);
    if (!mRecords.Add(record))
        return false;
    r->ParentLine(mFitted);
    ++mRunsCollected;
    mLineLength += record.Count;
    mNextRun = r == span.EndRun ? nullptr : r->NextTextRun();
    mAllCollected = mNextRun == nullptr;
    return true;
}

bool LineLayout::CollectThrough(int k)
{
    // Goes on until at least one character after record k is known, passing over empty runs,
    // because whether a break falls at the end of k depends on the character that follows. Once
    // everything is collected, k may lie past the last record; FitLine's loop ends on that.
    while (!mAllCollected && (mRecords.Count() <= k || mLineLength <= mRecords[k].Start + mRecords[k].Count))
        if (!CollectNext())
            return false;
    return true;
}

bool LineLayout::CollectAll()
{
    while (!mAllCollected)
        if (!CollectNext())
            return false;
    return true;
}

bool LineLayout::BreakAfter(const ATextRun& run, uint32_t index, const ComplexScriptClusters* clusters) const
{
    const wchar* text = run.TextStringStart();
    const wchar c = text[index];
    // A surrogate pair is one character.
    if (c >= 0xD800 && c <= 0xDBFF && index + 1 < run.StringLength() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF)
        return false;
    // Nor is a cluster of a shaped run.
    if (clusters && index >= run.TabCount() && clusters->SameCluster(index - run.TabCount()))
        return false;
    const LineBreakRange* range = c < mCommonLimit ? mCommonRange : RangeOf(mRanges, mRangeCount, c);
    // Outside every range a line breaks only after a space, unless the setting allows breaks
    // inside words.
    if (!range)
        return mBreakInWord || c == kSpace;
    // A range not marked `Word` allows a break after each of its characters; a word range allows
    // one after its separator, or anywhere when breaks in words are allowed.
    return !range->Word || mBreakInWord || c == range->Separator;
}

int LineLayout::RecordOf(uint32_t position) const
{
    // The last record starting at or before the position that holds it
    // (records of no characters hold none).
    int lo = 0, hi = mRecords.Count() - 1;
    while (lo < hi)
    {
        // Rounded up so that `lo = mid` makes progress when two records are left; rounded down,
        // the loop would not end.
        const int mid = (lo + hi + 1) / 2;
        if (mRecords[mid].Start <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    while (lo > 0 && mRecords[lo].Count == 0)
        --lo;
    return lo;
}

bool LineLayout::ScriptStartsAt(int k, uint32_t index) const
{
    const ATextRun& run = *mRecords[k].Run;
    const auto& scripts = run.GetScriptInfo();
    for (int s = 0; s < scripts.Count(); ++s)
    {
        // Positions count from the run's first character, its tab included.
        if (scripts[s].Position != int32_t(index) || index < run.TabCount())
            continue;
        if (index > 0)
            return true;
        // At a run's first character only a change from the script the run
        // before ended in counts: runs are cut into pieces (for length, at
        // line breaks, for substitute faces) inside words. Spaces and
        // punctuation of their own (cut off where the direction changes)
        // change no script.
        uint32_t before = 0;
        return k > 0 && scripts[s].Analysis != Devices::ScriptItemizer::CommonScript() &&
               ScriptAtEnd(*mRecords[k - 1].Run, before) && before != scripts[s].Analysis;
    }
    return false;
}

bool LineLayout::BreakBefore(uint32_t position) const
{
    // The fit collects the runs past every position it asks about.
    assert(mAllCollected || position < mLineLength);
    // Both ends of the line count as breaks, so the last word of the line closes a group even when
    // no separator follows it.
    if (position == 0 || position >= mLineLength)
        return true;
    // After the character before: a tab is a group of its own; a word ends.
    const int k = RecordOf(position - 1);
    // The character before the position may lie in another run than the one after it, so the two
    // sides are looked up separately.
    const RunRecord& before = mRecords[k];
    const uint32_t i = position - 1 - before.Start;
    if (i < before.Run->TabCount())
        return true;
    const ATextRunMetrics* metrics = before.Run->TextRunMetrics();
    if (BreakAfter(*before.Run, i, metrics ? metrics->ComplexScript() : nullptr))
        return true;
    // Before the character: a tab, or a script item starting there.
    const int j = RecordOf(position);
    const uint32_t at = position - mRecords[j].Start;
    return at < mRecords[j].Run->TabCount() || ScriptStartsAt(j, at);
}

uint32_t LineLayout::PreviousBreak(uint32_t position, uint32_t floor, uint32_t known) const
{
    // `floor` itself is not examined. A caller that already knows the last break at or before it
    // passes that as `known`, which saves walking back through a word that spans several runs.
    for (uint32_t p = position < mLineLength ? position : mLineLength; p > floor; --p)
    {
        ++mPositionsExamined;
        if (BreakBefore(p))
            return p;
    }
    return known;
}

uint32_t LineLayout::NextBreak(uint32_t position, uint32_t limit) const
{
    uint32_t p = position;
    // `limit` is included. When no break is found and the line goes on, the result is limit + 1,
    // so a caller recognises failure by comparing the result with the limit.
    for (; p < mLineLength && p <= limit; ++p)
    {
        ++mPositionsExamined;
        if (BreakBefore(p))
            return p;
    }
    return p < mLineLength ? p : mLineLength;
}

uint32_t LineLayout::LastCandidateBreak(const RunRecord& record, uint32_t startBreak, const Paddings& pads) const
{
    // The first character count whose line overflows (the run's whole line
    // does), by halving: advances only grow along a run.
    const float inlinePads = pads.Inline(Horizontal());
    // If prefixes of up to 5 of 8 characters fit, the halving tries 4, 6 and 5 and ends with lo =
    // 6.
    uint32_t lo = 1, hi = record.Count;
    while (lo < hi)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        // Measured on a copy, so every probe starts from the state before the run.
        Accumulator a = record.Before;
        MeasurePrefix(record, mid, pads, a);
        if (a.Length + inlinePads > mInlineLimit)
            hi = mid;
        else
            lo = mid + 1;
    }
    // A break after that character, or after the spaces that follow it,
    // holds it: the last break before it is the last that may fit.
    const wchar* text = record.Run->TextStringStart();
    // With lo = 6 the overflowing character has index 5. If it and the next are spaces, r becomes
    // 7: a break after both may still fit, since trailing spaces do not count against the limit.
    uint32_t r = lo - 1;
    while (r < record.Count && text[r] == kSpace)
        ++r;
    return PreviousBreak(record.Start + r, record.Start, startBreak);
}

void LineLayout::ResolveTab(float x, float ownAdvance, const Paddings& pads, int32_t& type, float& width) const
{
    const bool h = Horizontal();
    type = 0;
    width = 0.0f;
    bool taken = false;
    if (mParagraphStyle)
    {
        // Stops are measured from the text's start edge, the line from its
        // indent.
        const float p = h ? pads.Left : pads.Top;
        const float inlinePads = pads.Inline(h);
        const TabstopArray& stops = mParagraphStyle->Tabstops;
        // The search ends at the first stop past x or past the limit, so it finds the nearest stop
        // only if the stops are in ascending order.
        for (int i = 0; i < stops.Count(); ++i)
        {
            const Tabstop& stop = stops[i];
            if (mInlineLimit == 0.0f || (mInlineLimit > 0.0f && stop.Position - p + inlinePads > mInlineLimit))
                break;
            if (stop.Position - p > x)
            {
                type = (stop.Type == 1 || stop.Type == 2) ? stop.Type : 0;
                // With an indent of 10, a stop at 50 and the text at x = 30, the gap is 50 - 10 -
                // 30 = 10.
                width = stop.Position - p - x;
                taken = true;
                break;
            }
        }
    }
    if (!taken && mTabSpace > 0.0f)
    {
        type = 0;
        // Default stops lie at multiples of the tab space. With a space of 10, x = 25 gives 5, and
        // x = 20, already on a stop, gives a full 10.
        width = (std::floor(x / mTabSpace) + 1.0f) * mTabSpace - x;
    }
    // Type 2 text ends at the stop and type 1 text is centred on it. A gap of 40 before text 10
    // wide becomes 30 or 35. Text too wide for the gap starts right at x, because the width is
    // kept from going negative.
    if (type == 2)
        width -= ownAdvance;
    else if (type == 1)
        width -= ownAdvance * 0.5f;
    if (width < 0.0f)
        width = 0.0f;
}

void LineLayout::MeasurePrefix(const RunRecord& record, uint32_t count, const Paddings& pads,
                               Accumulator& acc) const
{
    ATextRun* run = record.Run;
    ATextRunMetrics* m = run->TextRunMetrics();
    acc.TabType = 0;
    acc.TabWidth = 0.0f;
    acc.RunStart = acc.Length;
    // A run of no characters, or one without metrics, leaves the totals as they were; its offset
    // is the end of the run before.
    if (!m || (count == 0 && run->TabCount() == 0))
        return;
    const wchar* text = run->TextStringStart();
    uint32_t trailing = 0;
    // The count stops at the tab, so the tab character is not taken for part of the text.
    while (trailing < count && count - trailing > run->TabCount() && text[count - 1 - trailing] == kSpace)
        ++trailing;
    const float advance = count >= run->StringLength() ? m->Advance() : m->AdvanceOf(count);
    const float withoutSpaces = trailing ? m->AdvanceOf(count - trailing) : advance;
    // The tab is resolved against the text without its trailing spaces, so that spaces do not push
    // text away from a type 1 or type 2 stop.
    if (run->TabCount() != 0)
        ResolveTab(acc.Length, withoutSpaces, pads, acc.TabType, acc.TabWidth);
    acc.RunStart = acc.Length + acc.TabWidth;
    // A run made only of spaces leaves the earlier value alone. After "ab" and a separate run of
    // two spaces, this length still ends at "ab".
    if (withoutSpaces > kTiny)
        acc.NoEndSpaceLength = acc.RunStart + withoutSpaces;
    acc.Length = acc.RunStart + advance;
    // Descents lie below the baseline and are negative, so the deepest is the smallest, and a
    // line's height is ascent minus descent.
    if (m->Ascent() > acc.Ascent)
        acc.Ascent = m->Ascent();
    if (m->Descent() < acc.Descent)
        acc.Descent = m->Descent();
}

void LineLayout::SetRunOffsets(ATextRun* run, const Accumulator& acc) const
{
    if (ATextRunMetrics* m = run->TextRunMetrics())
    {
        // The offset is where the text starts, after the tab's gap. Setting the cross offset back
        // to zero matters when a text is laid out again, since PlaceRuns subtracts the ascent from
        // whatever it finds there.
        m->InlineOffset(acc.RunStart);
        m->CrossOffset(0.0f);
        m->SetTab(acc.TabType, acc.TabWidth);
    }
}

Vyx_Text_Status LineLayout::BreakAt(uint32_t position, const Paddings& pads, Fit& fit)
{
    // The run the break position ends: the break goes after its character
    // position - Start (a position at a run start ends the run before).
    int j = 0;
    // The strict comparison gives a position on a run's start to the run before: with starts at 0,
    // 5 and 12, position 5 keeps all 5 characters of the first run and position 6 keeps one of the
    // second.
    for (int k = 1; k < mRecords.Count() && mRecords[k].Start < position; ++k)
        j = k;
    const RunRecord& rec = mRecords[j];
    const uint32_t kept = position - rec.Start;
    Accumulator acc = rec.Before;
    // The shortened run is measured again because the gap of a type 1 or type 2 tab depends on how
    // much text follows it.
    MeasurePrefix(rec, kept, pads, acc);
    SetRunOffsets(rec.Run, acc);
    fit.Broken = true;
    fit.Length = acc.Length;
    fit.NoEndSpaceLength = acc.NoEndSpaceLength;
    fit.Ascent = acc.Ascent;
    fit.Descent = acc.Descent;
    // A break at the very end of the span leaves nothing to split off. The null run tells
    // LayOutLines so, while Broken still keeps it from absorbing more.
    const bool spanEnd = mAllCollected && j == mRecords.Count() - 1 && kept == rec.Count;
    fit.BreakRun = spanEnd ? nullptr : rec.Run;
    fit.BreakIndex = kept;
    return kTextSuccess;
}

Vyx_Text_Status LineLayout::FitLine(TextLine& line, const Paddings& pads, Fit& fit)
{
    fit = Fit();
    const bool h = Horizontal();
    const float inlinePads = pads.Inline(h);
    if (line.GetLineType() == TextLine::kVacatedLine)
        return kTextSuccess;
    StartRuns(line);
    auto outOfMemory = []
    {
        Objects::ObjModel::Error(u"Error in LayoutManager::CalculateLayoutForLines: out of memory.");
        return kTextOutOfMemory;
    };
    Accumulator acc;
    // An empty line has no characters to give it a height, so it takes that of its start run.
    if (line.GetLineType() == TextLine::kEmptyLine && line.Span().StartRun)
        if (const ATextRunMetrics* m = line.Span().StartRun->TextRunMetrics())
        {
            acc.Ascent = m->Ascent();
            acc.Descent = m->Descent();
        }
    // No room at all: the line keeps its runs and is measured as empty.
    if (!(mInlineLimit > 0.0f) || inlinePads > mInlineLimit)
    {
        if (!CollectAll())
            return outOfMemory();
        for (int k = 0; k < mRecords.Count(); ++k)
        {
            const Vyx_Text_Status measured = MeasureRun(mRecords[k].Run);
            if (!Accepted(measured))
                return measured;
            Accumulator a;
            MeasurePrefix(mRecords[k], mRecords[k].Count, pads, a);
            acc.Ascent = std::fmax(acc.Ascent, a.Ascent);
            acc.Descent = std::fmin(acc.Descent, a.Descent);
            SetRunOffsets(mRecords[k].Run, Accumulator());
        }
        // Broken without a break run: nothing is split off, and no further line is absorbed into
        // one that has no room.
        fit.Broken = true;
        fit.Ascent = acc.Ascent;
        fit.Descent = acc.Descent;
        return kTextSuccess;
    }
    uint32_t lastGroup = 0;
    // Runs are measured as the fit reaches them. The last break before each
    // run's end is found from the one before its start, so that every
    // position of the line is examined once however long its word.
    bool candidate = false;
    int overflow = -1;
    uint32_t group = 0, startBreak = 0;
    for (int k = 0;; ++k)
    {
        if (!CollectThrough(k))
            return outOfMemory();
        if (k >= mRecords.Count())
            break;
        RunRecord& rec = mRecords[k];
        const Vyx_Text_Status measured = MeasureRun(rec.Run);
        if (!Accepted(measured))
            return measured;
        rec.Before = acc;
        MeasurePrefix(rec, rec.Count, pads, acc);
        // The last break before this run is kept aside, as LastCandidateBreak falls back on it
        // when the run holds none early enough.
        startBreak = group;
        group = PreviousBreak(rec.Start + rec.Count, rec.Start, startBreak);
        // The whole length counts here, trailing spaces included. A run that overflows by its
        // spaces alone is sorted out by the finer test after the loop.
        if (acc.Length + inlinePads <= mInlineLimit)
        {
            if (group != lastGroup)
            {
                lastGroup = group;
                candidate = true;
            }
            SetRunOffsets(rec.Run, acc);
            continue;
        }
        // Overflow ends the loop only if there is somewhere to break, either earlier or inside
        // this run. Otherwise the word goes on into the next run, and runs are added until its end
        // is found, so a word cut into several runs stays together.
        const bool opportunity = group > lastGroup && group > rec.Start;
        if (candidate || opportunity)
        {
            overflow = k;
            break;
        }
        SetRunOffsets(rec.Run, acc);
    }
    if (overflow < 0)
    {
        // Broken stays false, which lets LayOutLines absorb a following line and fit again.
        fit.Length = acc.Length;
        fit.NoEndSpaceLength = acc.NoEndSpaceLength;
        fit.Ascent = acc.Ascent;
        fit.Descent = acc.Descent;
        return kTextSuccess;
    }
    const RunRecord& rec = mRecords[overflow];
    const uint32_t end = rec.Start + rec.Count;
    if (rec.Count == 0)
        return BreakAt(rec.Start > 0 ? rec.Start : end, pads, fit);
    // The group boundaries inside the run after the last fitting group, from
    // the last one that may fit back: the first whose text (without its
    // trailing spaces) fits is the break.
    const uint32_t floor = lastGroup > rec.Start ? lastGroup : rec.Start;
    const uint32_t last = group;
    // With each character 1 wide, breaks after spaces, no paddings and a limit of 10, "alpha beta
    // gamma" has breaks at 6, 11 and 16. The prefix of 11 is the first to overflow, but its last
    // character is a space, so the search starts at 11; without that space the text is 10 long,
    // and the line breaks there.
    for (uint32_t p = std::min(LastCandidateBreak(rec, startBreak, pads), last); p > floor;
         p = PreviousBreak(p - 1, floor, floor))
    {
        Accumulator a = rec.Before;
        MeasurePrefix(rec, p - rec.Start, pads, a);
        if (a.NoEndSpaceLength + inlinePads <= mInlineLimit)
            return BreakAt(p, pads, fit);
    }
    // No boundary inside this run fits, so the line ends at the last group that fitted, which may
    // lie in an earlier run.
    if (candidate)
        return BreakAt(lastGroup, pads, fit);
    // A word longer than the line: it stays whole and overflows.
    const uint32_t first = NextBreak(floor + 1, last);
    if (first <= last)
        return BreakAt(first, pads, fit);
    return BreakAt(last > 0 ? last : end, pads, fit);
}

// ---------------------------------------------------------------- lines

TextLine* LineLayout::InsertLine(int index, bool& continuation, Vyx_Text_Status& status)
{
    continuation = false;
    status = kTextSuccess;
    TextLineArray* lines = mText.GetTextLineArray();
    const int count = lines->Count();
    if (index > count)
    {
        status = kTextFailure;
        return nullptr;
    }
    if (index < count)
    {
        TextLine* existing = lines->Get(index);
        // A line that already starts at a soft break carries on this same text, so the cut-off
        // runs go in front of its own and no line is added.
        if (existing->GetLineType() != TextLine::kVacatedLine && existing->StartBreak() == kSoftBreak)
        {
            continuation = true;
            return existing;
        }
    }
    // The first vacated line from the index on gives up its place, so that
    // only the lines before it move down.
    int vacated = -1;
    for (int i = index; i < count; ++i)
        if (lines->Get(i)->GetLineType() == TextLine::kVacatedLine)
        {
            vacated = i;
            break;
        }
    TextLine* line = new (std::nothrow) TextLine();
    if (!line)
    {
        status = kTextOutOfMemory;
        return nullptr;
    }
    // The vacated line stands at or after the index, so removing it leaves the index valid.
    if (vacated >= 0)
        lines->RemoveAt(vacated);
    if (!lines->Insert(index, line))
    {
        delete line;
        status = kTextOutOfMemory;
        return nullptr;
    }
    const int shiftedTo = vacated >= 0 ? vacated : count;
    if (mNextUnabsorbed >= index && mNextUnabsorbed < shiftedTo)
        ++mNextUnabsorbed;
    return line;
}

Vyx_Text_Status LineLayout::Split(TextLine& line, int lineIndex, const Fit& fit)
{
    ATextRun* run = fit.BreakRun;
    TextSpan& span = line.Span();
    // The old end is saved because this line's span and end break are overwritten below, while a
    // new next line inherits them.
    ATextRun* oldEnd = span.EndRun;
    uint32_t oldEndIndex = span.EndIndex;
    const int32_t oldEndBreak = line.EndBreak();
    const bool oldParagraphEnd = line.ParagraphEnd();
    ATextRun* restStart = nullptr;
    if (fit.BreakIndex < run->StringLength())
    {
        ATextRun* rest = new (std::nothrow) ATextRun();
        // The rest is copied while the run still has its full length; on failure the run list has
        // not been touched yet.
        if (!rest || rest->CopyPartOfRun(*run, fit.BreakIndex, run->StringLength() - fit.BreakIndex) != kTextSuccess)
        {
            delete rest;
            return kTextOutOfMemory;
        }
        // A break may fall right before a tab. The rest then owns that tab and must say so, or its
        // gap would not be resolved.
        if (rest->StringLength() > 0 && rest->TextStringStart()[0] == kTab)
            rest->TabCount(1);
        mText.GetTextRunList()->Insert(run, rest);
        // Both parts keep the measures of their glyphs when they allow it,
        // else they are measured again.
        ATextRunMetrics* own = run->TextRunMetrics();
        // The tail's measures are taken before the run is shortened. The flags are read before the
        // cut and set again after it, so the kept part still counts as measured.
        ATextRunMetrics* tail = own ? own->SplitTail(fit.BreakIndex) : nullptr;
        const uint32_t kept = own ? own->Flags() : 0;
        run->StringLength(fit.BreakIndex);
        if (tail)
        {
            own->SetFlags(kept, true);
            tail->Run(rest);
            rest->TextRunMetrics(tail);
        }
        else
        {
            ATextRunMetrics* m = rest->CreateTextRunMetrics(mDefaultKey);
            if (!m)
                return kTextFailure;
            const Vyx_Text_Status ri = m->AcquireIndices();
            if (ri != kTextSuccess && ri != kTextGlyphsMissing)
                return kTextFailure;
            const Vyx_Text_Status oi = own ? own->AcquireIndices() : kTextFailure;
            if (oi != kTextSuccess && oi != kTextGlyphsMissing)
                return kTextFailure;
            const Vyx_Text_Status measured = MeasureRun(run);
            if (!Accepted(measured))
                return measured;
        }
        // If the cut run ended the span, the rest now does, and the old end must follow it or the
        // next line would end before its own text.
        if (oldEnd == run)
        {
            oldEnd = rest;
            oldEndIndex = rest->StringLength();
        }
        restStart = rest;
    }
    else
        restStart = run->NextTextRun();
    span.EndRun = run;
    span.EndIndex = run->StringLength();
    line.EndBreak(kSoftBreak);
    line.ParagraphEnd(false);
    // With no run after the break there is nothing for another line to hold.
    if (!restStart)
        return kTextSuccess;

    bool continuation = false;
    Vyx_Text_Status status = kTextSuccess;
    TextLine* next = InsertLine(lineIndex + 1, continuation, status);
    if (!next)
        return status;
    if (continuation)
    {
        // Only the start moves back. The line's end, its end break and its paragraph end were its
        // own already.
        next->Span().StartRun = restStart;
        next->Span().StartIndex = 0;
        MarkTextLine(*next, restStart, next->Span().EndRun);
        return kTextSuccess;
    }
    next->Span().StartRun = restStart;
    next->Span().StartIndex = 0;
    next->Span().EndRun = oldEnd;
    next->Span().EndIndex = oldEndIndex;
    next->StartBreak(kSoftBreak);
    next->EndBreak(oldEndBreak);
    next->ParagraphEnd(oldParagraphEnd);
    // The next line carries on the same paragraph, so it gets no space before and no first-line
    // indent, while the paragraph's end has passed to it from the line that was split.
    next->ParagraphStart(false);
    MarkTextLine(*next, restStart, oldEnd);
    return kTextSuccess;
}

Vyx_Text_Status LineLayout::Absorb(TextLine& line, int lineIndex)
{
    // Starts after the lines already absorbed, so a long chain of soft-broken lines is not
    // searched from its beginning on every call.
    const int j = lineIndex + 1 > mNextUnabsorbed ? lineIndex + 1 : mNextUnabsorbed;
    TextLine* other = mText.GetLine(j);
    if (!other)
        return kTextFailure;
    // Moved on before the test below, so a vacated or empty line is passed too and the caller's
    // loop makes progress.
    mNextUnabsorbed = j + 1;
    if (other->GetLineType() == TextLine::kVacatedLine || !other->Span().StartRun)
        return kTextSuccess;
    ATextRun* first = other->Span().StartRun;
    LayoutManager::BorrowLine(line, *other);
    other->Span(TextSpan());
    // The line is vacated rather than removed, which keeps the indices of the lines after it. Its
    // place can be taken by InsertLine later.
    other->SetLineType(TextLine::kVacatedLine);
    other->ParentBlock(nullptr);
    MarkTextLine(line, first, line.Span().EndRun);
    // A line that was vacated itself gets its first run only now, so that run has to be measured
    // here.
    return MeasureSpan(line);
}

void LineLayout::Space(const TextLine& line, float height, Paddings& pads) const
{
    if (!mParagraphStyle)
        return;
    const float f = mParagraphStyle->LineSpacingFactor;
    const float a = line.Ascent();
    float before = 0.0f, after = 0.0f;
    switch (mParagraphStyle->LineSpacingStyle)
    {
    case 0:
        // Style 0 puts the baseline at f below the line's top whatever the ascent: f = 12 with an
        // ascent of 9 gives 3 before and 4 after. An ascent above f makes the space before
        // negative.
        before = f - a;
        after = f / 3.0f;
        break;
    case 1:
        // Style 1 sets the line's full size to 5f/3 once f exceeds the height: f = 12 with a
        // height of 10 gives 6 before and 4 after, 20 in all. A smaller f only adds a quarter of
        // the height.
        if (f <= height)
            after = height * 0.25f;
        else
        {
            before = 4.0f * f / 3.0f - height;
            after = f / 3.0f;
        }
        break;
    // Style 2 scales with the height: f = 1 with a height of 9 adds 6, for a full size of 15.
    case 2: after = (5.0f * f / 3.0f - 1.0f) * height; break;
    default: break;
    }
    if (Horizontal())
    {
        pads.Top += before;
        pads.Bottom += after;
    }
    else
    {
        pads.Left += before;
        pads.Right += after;
    }
}

void LineLayout::Align(TextLine& line, const Paddings& pads)
{
    // The paragraph's own alignment, else its column's, else the text's.
    int32_t alignment = mParagraphStyle ? mParagraphStyle->Alignment : 0;
    if (alignment == 0)
        alignment = mBlockStyle->Alignment;
    if (alignment == 0)
        alignment = mText.Alignment();
    const bool h = Horizontal();
    // A column without a fixed width has no end to align to.
    const float free =
        mColumn->InlineExtentFixed() ? mInlineLimit - line.NoEndSpaceLength() - pads.Inline(h) : 0.0f;
    const TextSpan& span = line.Span();
    // Cleared first, so that values from an earlier layout do not stay on a line that is no longer
    // justified.
    line.JustifiedValue(0.0f);
    line.DistributeValue(0.0f);
    auto forEach = [&](auto&& f) {
        for (ATextRun* r = span.StartRun; r; r = r->NextTextRun())
        {
            f(r);
            if (r == span.EndRun)
                break;
        }
    };
    auto shift = [](ATextRun* r, float by) {
        if (ATextRunMetrics* m = r->TextRunMetrics())
            m->InlineOffset(m->InlineOffset() + by);
    };
    // The tab run (the last run owning a tab) and the last run with text.
    ATextRun* tabRun = nullptr;
    ATextRun* lastText = nullptr;
    forEach([&](ATextRun* r) {
        // Overwritten at each match, so the last tab wins. Justification works only on the text
        // from that run on and leaves what stands before it in place.
        if (r->TabCount() != 0)
            tabRun = r;
        for (uint32_t i = r->TabCount(); i < r->StringLength(); ++i)
            if (r->TextStringStart()[i] != kSpace)
            {
                lastText = r;
                break;
            }
    });
    float gap = 0.0f, step = 0.0f;
    const bool reversed = mBlockStyle->InlineReversed != 0;
    // A column without a fixed width aligns its lines to the widest when it
    // closes.
    if (!mColumn->InlineExtentFixed() && !reversed && (alignment == 2 || alignment == 3))
        mWidestAligned.Add(LineAlignment{mColumn->LineCount(), alignment});
    if (!reversed || alignment < 2)
    {
        int32_t mode = alignment;
        // A justified line is stretched only if the text was broken there; one that ends by itself
        // stays at its start edge.
        if (mode == 4 && line.EndBreak() != kSoftBreak)
            mode = 0;
        if (mode == 4 || mode == 5)
        {
            // Characters after the tab; spaces count once text follows them.
            int count = 0, pending = 0;
            bool counting = !tabRun;
            forEach([&](ATextRun* r) {
                if (r == tabRun)
                    counting = true;
                if (!counting)
                    return;
                for (uint32_t i = r->TabCount(); i < r->StringLength(); ++i)
                {
                    const wchar c = r->TextStringStart()[i];
                    if (c == kSpace)
                    {
                        ++pending;
                        continue;
                    }
                    count += pending;
                    pending = 0;
                    if (mode == 5 || IsJustifiable(c))
                        ++count;
                }
            });
            ATextRunMetrics* tab = tabRun ? tabRun->TextRunMetrics() : nullptr;
            // Spreading characters needs at least two of them, as the room is divided by count -
            // 1. Such a line is centred instead, and so is one with a type 1 or type 2 tab.
            if (mode == 5 && ((tab && tab->TabType() != 0) || count < 2))
                mode = 3;
            else if (mode == 4 && count > 0)
            {
                // The gap of a type 1 or type 2 tab is given up and shared out: the text moves
                // back to where the gap began. After a type 1 tab it then reaches the line's end.
                // After a type 2 tab only the gap is shared, so the text still ends at the stop: a
                // gap of 12 over 3 places gives 4 each.
                float room = free;
                if (tab && tab->TabType() == 1)
                    room += tab->TabWidth();
                else if (tab && tab->TabType() == 2)
                    room = tab->TabWidth();
                gap = room / float(count);
                float offset = 0.0f;
                if (tab && (tab->TabType() == 1 || tab->TabType() == 2))
                {
                    offset = -tab->TabWidth();
                    tab->SetTab(tab->TabType(), 0.0f);
                }
                bool on = !tabRun, past = false;
                uint32_t trailing = 0;
                forEach([&](ATextRun* r) {
                    if (r == tabRun)
                        on = true;
                    if (!on)
                        return;
                    if (past)
                    {
                        // The offset has grown by a gap for the trailing spaces of the last text
                        // run as well. Those were not counted when the room was divided, so their
                        // gaps are taken off again for the runs that follow.
                        shift(r, offset - gap * float(trailing));
                        return;
                    }
                    shift(r, offset);
                    for (uint32_t i = r->TabCount(); i < r->StringLength(); ++i)
                        if (IsJustifiable(r->TextStringStart()[i]))
                            offset += gap;
                    if (r == lastText)
                    {
                        past = true;
                        for (uint32_t i = r->StringLength(); i > r->TabCount() && r->TextStringStart()[i - 1] == kSpace; --i)
                            ++trailing;
                    }
                });
                line.JustifiedValue(gap);
            }
            else if (mode == 5)
            {
                // There is one step fewer than characters: 12 free over 4 characters gives 4. A
                // line that overflows gives a negative step, which is dropped, so characters are
                // not pushed together.
                step = free / float(count - 1);
                if (step >= kTiny)
                {
                    float offset = 0.0f;
                    bool on = !tabRun, past = false;
                    forEach([&](ATextRun* r) {
                        if (r == tabRun)
                            on = true;
                        if (!on)
                            return;
                        if (past)
                        {
                            // No step follows the last visible character, so the one added for it
                            // is taken back.
                            shift(r, offset - step);
                            return;
                        }
                        shift(r, offset);
                        offset += step * float(r->StringLength() - r->TabCount());
                        if (r == lastText)
                            past = true;
                    });
                }
                else
                    step = 0.0f;
                line.DistributeValue(step);
            }
        }
        if (mode == 2 || mode == 3)
        {
            // When a long word overflows, the free room is negative: mode 2 then pushes the start
            // of the line out past the start edge, and mode 3 shares the overflow between both
            // sides.
            const float by = mode == 2 ? free : free * 0.5f;
            if (std::fabs(by) >= kTiny)
                forEach([&](ATextRun* r) { shift(r, by); });
        }
    }
    // Every run learns its justification; its extents follow.
    bool afterTab = !tabRun, afterLast = false;
    forEach([&](ATextRun* r) {
        if (r == tabRun)
            afterTab = true;
        if (r == lastText)
            afterLast = true;
        if (ATextRunMetrics* m = r->TextRunMetrics())
        {
            // Runs before the tab are told that no justification applies to them. The flag for the
            // last text is already set for that run itself, not just for those after it.
            m->SetJustification(gap, step, afterTab && (gap != 0.0f || step != 0.0f), afterLast);
            m->CalculateJustifiedExtents();
        }
    });
}

Vyx_Text_Status LineLayout::OrderVisually(TextLine& line)
{
    // Vertical lines keep their runs in logical order.
    if (!Horizontal() || !line.Span().StartRun)
        return kTextSuccess;
    return ParagraphLevels::PlaceInVisualOrder(line.Span().StartRun, line.Span().EndRun,
                                               mBlockStyle->InlineReversed != 0);
}

void LineLayout::PlaceRuns(TextLine& line)
{
    Objects::_Box2 extent;
    const TextSpan& span = line.Span();
    if (!span.StartRun)
    {
        // A line without runs still gets a point as its extent, so the column's content box takes
        // in its place.
        extent.Include(vec2<float>{0.0f, 0.0f});
        line.Extent(extent);
        return;
    }
    const bool h = Horizontal();
    const bool reversed = mBlockStyle->InlineReversed != 0;
    const float ascent = line.Ascent();
    for (ATextRun* r = span.StartRun; r; r = r->NextTextRun())
    {
        if (ATextRunMetrics* m = r->TextRunMetrics())
        {
            const float inl = m->InlineOffset(), cross = m->CrossOffset();
            if (h)
            {
                // The visual order gave horizontal runs their offsets.
                m->CrossOffset(cross - ascent);
            }
            else
            {
                // Up to here the offsets run along and across the line; from here on they are x
                // and y. For a vertical line the two swap and the inline offset turns downwards:
                // inline 20 with an ascent of 9 becomes x = -9, y = -20. Doing this twice without
                // a new fit would spoil the offsets.
                m->InlineOffset(cross - ascent);
                m->CrossOffset(reversed ? inl : -inl);
            }
            const float x = m->InlineOffset(), y = m->CrossOffset();
            // Moved turns an empty box into a point, so runs without an extent are kept out here.
            if (!m->ExtentBox().IsEmpty())
                extent.Include(Moved(m->ExtentBox(), x, y));
            if (r->TabCount() != 0)
            {
                const float w = m->TabWidth();
                // The gap of a tab lies at the run's start: to its right in a
                // right-to-left line.
                if (h)
                    extent.Include(vec2<float>{reversed ? x + m->Advance() + w : x - w, y});
                else
                    extent.Include(vec2<float>{x, reversed ? y - w : y + w});
            }
        }
        if (r == span.EndRun)
            break;
    }
    if (extent.IsEmpty())
        extent.Include(vec2<float>{0.0f, 0.0f});
    line.Extent(extent);
}

Vyx_Text_Status LineLayout::PlaceLine(TextLine& line, int lineIndex, const Paddings& pads, float length,
                                      float height)
{
    Objects::AutoPtr<LayoutElement> element(new (std::nothrow) LayoutElement());
    if (element.IsNull())
        return kTextOutOfMemory;
    const bool h = Horizontal();
    LayoutElement& e = *element.Get();
    e.LeftPadding = pads.Left;
    e.RightPadding = pads.Right;
    e.TopPadding = pads.Top;
    e.BottomPadding = pads.Bottom;
    if (h)
    {
        e.Height = pads.Top + height + pads.Bottom;
        e.Width = pads.Left + length + pads.Right;
        // A right-to-left line starts at the column's right edge, inside
        // the column's and the line's right paddings: its origin (which adds
        // the left paddings to this position) stands there.
        const LayoutElement& c = *mColumnElement;
        e.Position.x =
            mCursor.x + (mBlockStyle->InlineReversed ? c.AllowedChildWidth() - pads.Left - pads.Right : 0.0f);
        // Lines stacked downwards stand at the cursor before it moves. In reversed order the
        // cursor moves first and is counted from the envelope's bottom: with an envelope 100 high
        // and lines of 20, the first line stands at -80 and the second at -60.
        if (mBlockStyle->ProgressionReversed == 0)
        {
            e.Position.y = mCursor.y;
            mCursor.y -= e.Height;
        }
        else
        {
            mCursor.y += e.Height;
            e.Position.y = mCursor.y - mColumnElement->Envelop.y;
        }
        mCursor.x = 0.0f;
        mLargestAcross = std::fmax(mLargestAcross, e.Width);
    }
    else
    {
        e.Height = pads.Top + length + pads.Bottom;
        e.Width = pads.Left + height + pads.Right;
        if (mBlockStyle->ProgressionReversed == 0)
        {
            // Both orders give the line's right edge. In an envelope 100 wide with lines of 20,
            // the normal order gives 100 and then 80, the reversed order 20 and then 40.
            e.Position.x = mColumnElement->Envelop.x + mCursor.x;
            mCursor.x -= e.Width;
        }
        else
        {
            mCursor.x += e.Width;
            e.Position.x = mCursor.x;
        }
        e.Position.y = mBlockStyle->InlineReversed ? -mColumnElement->Envelop.y : 0.0f;
        mCursor.y = 0.0f;
        mLargestAcross = std::fmax(mLargestAcross, e.Height);
    }
    // The content box holds the line's extent where its runs will stand.
    const LayoutElement& ce = *mColumnElement;
    Objects::_Box2 box = mColumn->ContentBox();
    box.Include(Moved(line.Extent(), e.Position.x + ce.LeftPadding + e.LeftPadding,
                      e.Position.y - ce.TopPadding - e.TopPadding));
    mColumn->ContentBox(box);
    const Vyx_Text_Status attached = mColumn->AttachLine(&line, lineIndex, element);
    if (attached != kTextSuccess)
        return attached;
    mLastPlaced = lineIndex;
    if (mParagraph)
    {
        // A negative first line means that none has been placed yet. It is set here rather than
        // when the paragraph opens, because the line may first have to move to another column.
        if (mParagraph->FirstLine < 0)
            mParagraph->FirstLine = lineIndex;
        ++mParagraph->LineCount;
        if (line.ParagraphEnd())
        {
            mParagraph = nullptr;
            mParagraphStyle = nullptr;
            ++mParagraphIndex;
        }
    }
    // The cursor has moved, so the room left for the next line must be worked out again.
    UpdateLimits();
    return kTextSuccess;
}

void LineLayout::FinishLines()
{
    TextLineArray* lines = mText.GetTextLineArray();
    // The runs of removed lines are left without one by AssignRunsToLines.
    while (lines->Count() > mLastPlaced + 1)
        lines->RemoveLast();
    const int used = mColumnIndex;
    // mColumnIndex still names the last column opened, even after it was closed. The columns after
    // it are emptied so that they keep no lines from an earlier layout.
    for (int c = used + 1; c < mText.TextBlockCount(); ++c)
    {
        ATextBlock* block = mText.GetBlock(c);
        block->FirstLine(lines->Count());
        block->LineCount(0);
        block->ContentBox(Objects::_Box2());
    }
}

void LineLayout::AssignRunsToLines()
{
    // Lines take their runs as the fit reaches them; once, at the end, every
    // run is given the line that holds it, also when the layout stopped
    // early, so that no run names a line it left or one that was removed.
    for (ATextRun* r = mText.BeginTextRun(); r && r != mText.EndTextRun(); r = r->NextTextRun())
        r->ParentLine(nullptr);
    for (int i = 0; i < mText.TextLineCount(); ++i)
    {
        TextLine* line = mText.GetLine(i);
        if (line->GetLineType() == TextLine::kVacatedLine)
            continue;
        for (ATextRun* r = line->Span().StartRun; r; r = r->NextTextRun())
        {
            r->ParentLine(line);
            if (r == line->Span().EndRun)
                break;
        }
    }
}

Vyx_Text_Status LineLayout::Run()
{
    const Vyx_Text_Status status = LayOutLines();
    AssignRunsToLines();
    return status;
}

Vyx_Text_Status LineLayout::LayOutLines()
{
    if (mText.TextLineCount() == 0)
        return kTextSuccess;
    if (mText.TextBlockCount() == 0 || !OpenColumn(0))
    {
        Objects::ObjModel::Error(u"Error in LayoutManager::CalculateLayoutForLines: there is no text block.");
        return kTextFailure;
    }
    mText.Extent().Clear();
    for (;;)
    {
        const int lineCount = mText.TextLineCount();
        TextLine* line = mText.GetLine(mLineIndex);
        const int unabsorbed = mLineIndex + 1 > mNextUnabsorbed ? mLineIndex + 1 : mNextUnabsorbed;
        // Also ends at a line without runs when no later line is left to absorb. The index is
        // tested first because GetLine may have had no line to give.
        if (mLineIndex >= lineCount || (!line->Span().StartRun && unabsorbed >= lineCount))
            break;
        line->ParentBlock(mColumn);
        Vyx_Text_Status status = MeasureSpan(*line);
        if (!Accepted(status))
            return status;
        // A line that moves on to the next column comes through here again. The open paragraph
        // keeps it from taking the next paragraph by mistake.
        if (line->ParagraphStart() && !mParagraph)
        {
            mParagraph = mText.GetParagraph(mParagraphIndex);
            if (mParagraph)
            {
                mParagraph->FirstLine = -1;
                mParagraph->LineCount = 0;
                mParagraphStyle = mParagraph->Style.Get();
            }
        }
        Paddings pads = LinePaddings(*line);
        Fit fit;
        // If the padding alone does not fit, the fit is skipped and stays at height zero; the test
        // further down then sends the line to the next column.
        if (mProgressionLimit > 0.0f && LeadingProgressionPadding(pads) <= mProgressionLimit)
        {
            status = FitLine(*line, pads, fit);
            if (status != kTextSuccess)
                return status;
            while (!fit.Broken &&
                   (line->EndBreak() == kSoftBreak || line->GetLineType() == TextLine::kVacatedLine))
            {
                const int j = mLineIndex + 1 > mNextUnabsorbed ? mLineIndex + 1 : mNextUnabsorbed;
                if (j >= mText.TextLineCount())
                    break;
                status = Absorb(*line, mLineIndex);
                if (!Accepted(status))
                    return status;
                // The absorbed line may have brought the paragraph's end, or its start, which
                // changes the paddings, so they are worked out again before the new fit.
                pads = LinePaddings(*line);
                status = FitLine(*line, pads, fit);
                if (status != kTextSuccess)
                    return status;
            }
            // Still vacated means that no later line had any runs to give, so the text is
            // finished.
            if (line->GetLineType() == TextLine::kVacatedLine)
                break;
        }
        const float height = fit.Ascent - fit.Descent;
        // A line too high for the room left closes the column and is tried again in the next one
        // with the same index, as that column may have another width. Without a next column the
        // loop ends, and FinishLines removes the lines not placed.
        if (!(mProgressionLimit > 0.0f) || height + LeadingProgressionPadding(pads) > mProgressionLimit)
        {
            line->ParentBlock(nullptr);
            CloseColumn();
            if (mColumnIndex + 1 >= mText.TextBlockCount() || !OpenColumn(mColumnIndex + 1))
                break;
            continue;
        }
        // Splitting waits until the line is known to stay in this column, since the break was
        // chosen for this column's width.
        if (fit.BreakRun)
        {
            status = Split(*line, mLineIndex, fit);
            if (status != kTextSuccess)
                return status;
        }
        const bool columnBreak = !fit.Broken && line->EndBreak() == kColumnBreak;
        line->Ascent(fit.Ascent);
        line->Descent(fit.Descent);
        line->EffectiveLength(fit.Length);
        line->NoEndSpaceLength(fit.NoEndSpaceLength);
        // Line spacing is added after the test against the column's room, so it does not decide
        // whether the line fits there.
        Space(*line, height, pads);
        Align(*line, pads);
        status = OrderVisually(*line);
        if (status != kTextSuccess)
        {
            Objects::ObjModel::Error(u"Error in LayoutManager::CalculateLayoutForLines: out of memory.");
            return status;
        }
        PlaceRuns(*line);
        status = PlaceLine(*line, mLineIndex, pads, fit.Length, height);
        if (status != kTextSuccess)
            return status;
        ++mLineIndex;
        // In the last column a column break has no effect, and the lines go on below it.
        if (columnBreak && mColumnIndex + 1 < mText.TextBlockCount())
        {
            CloseColumn();
            if (!OpenColumn(mColumnIndex + 1))
                break;
        }
    }
    CloseColumn();
    FinishLines();
    // The text is fully laid out in both cases; the status only tells that some run had no extent.
    return mMetricsMissing ? kTextNoMetrics : kTextSuccess;
}

uint64_t LineLayout::PositionsExamined()
{
    return gPositionsExamined.load(std::memory_order_relaxed);
}

uint64_t LineLayout::RunsCollected()
{
    return gRunsCollected.load(std::memory_order_relaxed);
}

} // namespace Vyx::Text
