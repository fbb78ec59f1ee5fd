#pragma once

#include <cstdint>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"
#include "text/model/LayoutElement.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class ATextRun;
class CommonFullText;
class TextColumn;
class MultiLanguageHandler;
struct ComplexScriptClusters;
class TextLine;
struct BlockStyle;
struct LineBreakRange;
struct ParagraphStyle;
struct TextParagraph;

// What a line has measured so far: the last tab resolved, its length with
// and without trailing spaces, where the current run starts, its ascent and
// descent.
struct LineMeasure
{
    int32_t TabType = 0;
    float TabWidth = 0.0f;
    float Length = 0.0f;
    float NoEndSpaceLength = 0.0f;
    float RunStart = 0.0f;
    float Ascent = 0.0f;
    float Descent = 0.0f;
};
// A run of the line being fitted: its first character within the line,
// how many characters it gives the line, the measure before it and
// where it starts.
struct LineRunRecord
{
    ATextRun* Run = nullptr;
    uint32_t Start = 0;
    uint32_t Count = 0;
    LineMeasure Before;
};

// A line of a column without a fixed width that aligns to the end (2) or
// the centre (3) of the column's widest line.
struct LineAlignment
{
    int Line = 0;
    int32_t Mode = 0;
};

// The line step of a multi-line layout: every line is measured, fitted to
// its column's width (broken at word boundaries, soft breaks of an earlier
// layout re-joined first), indented, spaced, aligned and placed, columns
// are closed with their block alignment and the text's extent is
// computed. One object serves one layout on one thread.
class LineLayout
{
public:
    LineLayout(CommonFullText& text, bool kerning);
    ~LineLayout();
    LineLayout(const LineLayout&) = delete;
    LineLayout& operator=(const LineLayout&) = delete;

    // 1, or 3 when metrics were missing for some run; other statuses stop.
    Vyx_Text_Status Run();

    // The break positions the layouts of this process have examined, all
    // threads together: the work of finding breaks, which grows with the
    // length of the text laid out, not with the square of a word's.
    static uint64_t PositionsExamined();
    // The runs the fits of this process have collected, all threads
    // together: each run of a paragraph is collected about once, however
    // many lines the paragraph takes.
    static uint64_t RunsCollected();

private:
    using Accumulator = LineMeasure;
    using RunRecord = LineRunRecord;
    struct Fit
    {
        bool Broken = false;
        // The run the line ends in and its characters kept on the line;
        // null when the line keeps its whole span.
        ATextRun* BreakRun = nullptr;
        uint32_t BreakIndex = 0;
        float Length = 0.0f;
        float NoEndSpaceLength = 0.0f;
        float Ascent = 0.0f;
        float Descent = 0.0f;
    };
    struct Paddings
    {
        float Left = 0.0f, Right = 0.0f, Top = 0.0f, Bottom = 0.0f;
        float Inline(bool horizontal) const { return horizontal ? Left + Right : Top + Bottom; }
    };

    // Columns.
    bool OpenColumn(int index);
    void CloseColumn();
    // Lines aligned to the end or centre of a column without a fixed width
    // move by the widest line's length.
    void AlignToWidest();
    void UpdateLimits();
    bool Horizontal() const;

    // Lines.
    // Gives the span's first run the line and measures it.
    Vyx_Text_Status MeasureSpan(TextLine& line);
    Vyx_Text_Status MeasureRun(ATextRun* run);
    Paddings LinePaddings(const TextLine& line) const;
    float LeadingProgressionPadding(const Paddings& p) const;
    // The line's runs are collected as the fit reaches them, so that a
    // paragraph of many lines is walked once, not once per line: StartRuns
    // begins at the span's first run, CollectThrough collects record `k` and
    // the records up to one holding the position after its end (what the
    // break search looks at), CollectAll the whole span. Collected runs get
    // the line as their parent; each is false when out of memory.
    void StartRuns(TextLine& line);
    bool CollectNext();
    bool CollectThrough(int k);
    bool CollectAll();
    // Break opportunities, found where the fit asks (positions count the
    // line's characters; a line may break before position 0 and at its
    // end): the record holding a position, whether a script item starts at
    // a run's character, whether the line may break before a position, the
    // last break at or before one, examining only the positions above
    // `floor` (`known` is the last break at or before `floor`), and the
    // first at or after one, examining none past `limit`.
    int RecordOf(uint32_t position) const;
    bool ScriptStartsAt(int record, uint32_t index) const;
    bool BreakBefore(uint32_t position) const;
    uint32_t PreviousBreak(uint32_t position, uint32_t floor, uint32_t known) const;
    uint32_t NextBreak(uint32_t position, uint32_t limit) const;
    // In a run the line overflows in: the last break before the first
    // character past the limit (and the spaces after it); no later break
    // fits. `startBreak` is the last break at or before the run's start.
    uint32_t LastCandidateBreak(const RunRecord& record, uint32_t startBreak, const Paddings& pads) const;
    Vyx_Text_Status FitLine(TextLine& line, const Paddings& pads, Fit& fit);
    void MeasurePrefix(const RunRecord& record, uint32_t count, const Paddings& pads, Accumulator& acc) const;
    void ResolveTab(float x, float ownAdvance, const Paddings& pads, int32_t& type, float& width) const;
    void SetRunOffsets(ATextRun* run, const Accumulator& acc) const;
    Vyx_Text_Status BreakAt(uint32_t position, const Paddings& pads, Fit& fit);
    Vyx_Text_Status Absorb(TextLine& line, int lineIndex);
    Vyx_Text_Status Split(TextLine& line, int lineIndex, const Fit& fit);
    // The line at `index` made ready to receive text: null when the index
    // lies beyond the array. `continuation` tells a soft-break line reused
    // with its own span end.
    TextLine* InsertLine(int index, bool& continuation, Vyx_Text_Status& status);
    void Space(const TextLine& line, float height, Paddings& pads) const;
    void Align(TextLine& line, const Paddings& pads);
    // Horizontal lines holding right-to-left text, or of a right-to-left
    // column: the runs placed in visual order (rules L1 and L2 of the
    // bidirectional algorithm), each at the inline offset of its left end.
    Vyx_Text_Status OrderVisually(TextLine& line);
    void PlaceRuns(TextLine& line);
    Vyx_Text_Status PlaceLine(TextLine& line, int lineIndex, const Paddings& pads, float length, float height);
    Vyx_Text_Status LayOutLines();
    void FinishLines();
    // Every run's parent line is the line whose span holds it, or none.
    void AssignRunsToLines();

    bool IsJustifiable(uint16_t c) const;
    bool BreakAfter(const ATextRun& run, uint32_t index, const ComplexScriptClusters* clusters) const;

    CommonFullText& mText;
    bool mKerning;
    uint32_t mDefaultKey;
    bool mBreakInWord = false;
    bool mBreakBetweenScripts = true;
    float mTabSpace = 100.0f;
    MultiLanguageHandler* mHandler = nullptr;
    const LineBreakRange* mRanges = nullptr;
    const LineBreakRange* mCommonRange = nullptr;
    uint32_t mCommonLimit = 0;
    int mRangeCount = 0;
    bool mMetricsMissing = false;

    // Position in the text.
    int mLineIndex = 0;
    int mColumnIndex = 0;
    int mParagraphIndex = 0;
    int mNextUnabsorbed = 1;
    int mLastPlaced = -1;
    TextParagraph* mParagraph = nullptr;
    const ParagraphStyle* mParagraphStyle = nullptr;

    // The open column.
    TextColumn* mColumn = nullptr;
    LayoutElement* mColumnElement = nullptr;
    const BlockStyle* mBlockStyle = nullptr;
    vec2<float> mCursor{0.0f, 0.0f};
    float mLargestAcross = 0.0f;
    float mInlineLimit = 0.0f;
    float mProgressionLimit = 0.0f;
    Objects::_ArrayList<LineAlignment> mWidestAligned;

    // The line being fitted: its runs collected so far, their length in
    // characters, the next run to collect and whether the span is all in.
    Objects::_ArrayList<RunRecord> mRecords;
    uint32_t mLineLength = 0;
    TextLine* mFitted = nullptr;
    ATextRun* mNextRun = nullptr;
    bool mAllCollected = true;
    mutable uint64_t mPositionsExamined = 0;
    uint64_t mRunsCollected = 0;
};

} // namespace Vyx::Text
