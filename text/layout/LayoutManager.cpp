/*
 * Prepares parsed text for drawing by cutting its runs until each can be shaped on its own,
 * acquiring glyphs, and giving each run a position. VisualConformation does this for text with
 * lines and columns and leaves the placement to LineLayout; GeneratePlainLayout does it for a
 * single strip of text and places the runs itself. Both share the static dividers, which shorten a
 * run in place and hand its tail back as new runs for DivideTextRun to link in. The
 * GenerateAbsolutePositions methods read the offsets this leaves in the run metrics, so they
 * belong after a layout. Apart from the singleton pointer, the state lives in the text passed in.
 */
#include "text/layout/LayoutManager.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "text/fulltext/CommonFullText.h"
#include "text/fulltext/SingleFullText.h"
#include "text/fonts/system/TextSystem.h"
#include "text/layout/LineLayout.h"
#include "text/layout/LayoutSupport.h"
#include "text/layout/ParagraphLevels.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
namespace
{
constexpr wchar kTab = 0x0009;
constexpr wchar kSpace = 0x0020;
constexpr double kPi = 3.1415927;

// Read without the lock, but written only while gInstanceMutex is held.
std::atomic<LayoutManager*> gInstance{nullptr};
std::mutex gInstanceMutex;

// A new run holding `count` characters of `run` from `start`, with its style.
ATextRun* Piece(const ATextRun& run, uint32_t start, uint32_t count)
{
    ATextRun* piece = new (std::nothrow) ATextRun();
    if (!piece)
        return nullptr;
    // A failed copy gives null just like a failed allocation, so the callers report either one as
    // kTextOutOfMemory. A piece that is returned belongs to the caller.
    if (piece->CopyPartOfRun(run, start, count) != kTextSuccess)
    {
        delete piece;
        return nullptr;
    }
    return piece;
}
} // namespace

LayoutManager* LayoutManager::Instance()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the constructed object, and skips the mutex.
    LayoutManager* m = gInstance.load(std::memory_order_acquire);
    if (m)
        return m;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // Another thread may have created the instance while this one waited for the lock, so the
    // pointer is read again.
    m = gInstance.load(std::memory_order_acquire);
    if (!m)
    {
        // When the allocation fails, null is stored and returned, and the next call tries again.
        // The release hook is registered only for an instance that exists. It is registered with
        // the mutex held, so it must not run Release on the spot: Release takes the same mutex.
        m = new (std::nothrow) LayoutManager();
        gInstance.store(m, std::memory_order_release);
        if (m)
            TextSystem::ReleaseAtShutDown(&LayoutManager::Release);
    }
    return m;
}

// Pointers handed out by Instance are dead after this. The exchange leaves null behind, so a
// second call deletes nothing and a later Instance call builds a new object.
void LayoutManager::Release()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    delete gInstance.exchange(nullptr, std::memory_order_acq_rel);
}

// Cuts before each tab that is not already first, so a tab can only be the first character of a
// run, which then has a tab count of 1. "a\tb\tc" becomes "a", "\tb" and "\tc"; two tabs in a row
// become two runs of one character each.
Vyx_Text_Status LayoutManager::DivideTextRunByTabs(ATextRun* run, TextRunList& out)
{
    if (!run)
        return kTextFailure;
    ATextRun* current = run;
    if (current->StringLength() > 0 && current->TextStringStart()[0] == kTab)
        current->TabCount(1);
    // Index 0 is settled already: it is either plain text or the tab just counted. Starting there
    // would cut off a piece in front of nothing.
    uint32_t i = 1;
    while (i < current->StringLength())
    {
        if (current->TextStringStart()[i] != kTab)
        {
            ++i;
            continue;
        }
        ATextRun* piece = Piece(*current, i, current->StringLength() - i);
        if (!piece)
        {
            out.ReleaseAll();
            return kTextOutOfMemory;
        }
        // The piece is copied before the run is shortened, because the copy reads the characters
        // that the shortening takes away. The search then goes on inside the piece, again from its
        // second character.
        piece->TabCount(1);
        current->StringLength(i);
        out.Add(piece);
        current = piece;
        i = 1;
    }
    return kTextSuccess;
}

// Takes pieces off the end until the rest fits; a leading tab does not count towards the limit.
// For a limit M, a run of 2M + 10 characters without tabs, spaces or surrogates leaves 10
// characters in the run and gives two pieces of M.
Vyx_Text_Status LayoutManager::DivideTextRunByLength(ATextRun* run, TextRunList& out)
{
    if (!run)
        return kTextFailure;
    while (run->StringLength() - run->TabCount() > kMaximumRunLength)
    {
        const wchar* text = run->TextStringStart();
        // The loop condition makes this at least 1, so text[start - 1] below is a valid read and
        // the run keeps at least one character.
        uint32_t start = run->StringLength() - kMaximumRunLength;
        // A surrogate pair stays whole: the piece starts one later.
        if (IsHighSurrogate(text[start - 1]) && IsLowSurrogate(text[start]))
            ++start;
        // A word stays whole where the piece holds a space: shaping joins
        // and ligates across a cut inside a word as it would not across the
        // two pieces.
        for (uint32_t i = start - 1; i + 1 < run->StringLength(); ++i)
            if (text[i] == kSpace)
            {
                // Cuts behind the first space at or after start - 1, which makes the piece
                // shorter, never longer. A space that is the run's last character is not
                // considered, since the piece behind it would be empty. Without a space the cut
                // stays where it was.
                start = i + 1;
                break;
            }
        ATextRun* piece = Piece(*run, start, run->StringLength() - start);
        if (!piece)
        {
            out.ReleaseAll();
            return kTextOutOfMemory;
        }
        // The cut lies behind a leading tab, so the tab stays with the head of the run and no
        // piece may count it.
        piece->TabCount(0);
        run->StringLength(start);
        // Pieces are cut from last to first, so each new one has to go in front of those already
        // in the list to keep the text order.
        out.Insert(nullptr, piece);
    }
    return kTextSuccess;
}

Vyx_Text_Status LayoutManager::DivideTextRunByScripts(ATextRun* run, TextRunList& out)
{
    if (!run)
        return kTextFailure;
    // An empty run, or one that holds just its tab, has no text to itemize.
    if (run->StringLength() <= run->TabCount())
        return kTextSuccess;
    return DivideByScripts(run, out);
}

// Applies the divider to the runs the list had at the start. The pieces of a run are linked in
// behind it and stepped over, so one pass does not divide its own output.
Vyx_Text_Status LayoutManager::DivideTextRun(CommonFullText& text, Divider divider)
{
    TextRunList* runs = text.GetTextRunList();
    if (!runs || runs->IsEmpty())
        return kTextSuccess;
    if (text.TextLineCount() == 0)
        return kTextFailure;
    for (ATextRun* run = runs->Begin(); run && run != runs->End();)
    {
        TextRunList pieces;
        const Vyx_Text_Status status = divider(run, pieces);
        if (status != kTextSuccess)
            return status;
        ATextRun* last = run;
        if (!pieces.IsEmpty())
        {
            last = pieces.Last();
            SpliceAfter(*runs, run, pieces);
        }
        // Read after the splice, when the last piece is linked to the run that followed the
        // divided one.
        run = last->NextTextRun();
    }
    return kTextSuccess;
}

// The text holds either one run or a list of runs. A single run stays as it is when the divider
// returns no pieces; otherwise a list is built around it and the pieces, and later passes take the
// list branch.
Vyx_Text_Status LayoutManager::DivideTextRun(SingleFullText& text, Divider divider)
{
    if (!text.GetTextRunList())
    {
        ATextRun* single = text.GetTextRun();
        if (!single)
            return kTextSuccess;
        TextRunList pieces;
        const Vyx_Text_Status status = divider(single, pieces);
        if (status != kTextSuccess || pieces.IsEmpty())
            return status;
        TextRunList* list = new (std::nothrow) TextRunList(single);
        if (!list)
        {
            pieces.ReleaseAll();
            return kTextOutOfMemory;
        }
        list->Insert(single, &pieces);
        text.SetTextRunList(list);
        return kTextSuccess;
    }
    TextRunList* runs = text.GetTextRunList();
    for (ATextRun* run = runs->Begin(); run && run != runs->End();)
    {
        TextRunList pieces;
        const Vyx_Text_Status status = divider(run, pieces);
        if (status != kTextSuccess)
            return status;
        ATextRun* last = run;
        if (!pieces.IsEmpty())
        {
            last = pieces.Last();
            runs->Insert(run, &pieces);
        }
        run = last->NextTextRun();
    }
    return kTextSuccess;
}

// Gets the glyphs of each run, creating metrics where a run has none. A run whose font lacks
// glyphs is exchanged for the runs that SubstituteFonts offers.
Vyx_Text_Status LayoutManager::AcquireIndices(CommonFullText& text)
{
    TextRunList* runs = text.GetTextRunList();
    if (!runs)
        return kTextSuccess;
    const uint32_t key = text.DefaultTextStyleKey();
    for (ATextRun* run = runs->Begin(); run && run != runs->End();)
    {
        ATextRunMetrics* metrics = run->TextRunMetrics();
        if (!metrics && !(metrics = run->CreateTextRunMetrics(key)))
        {
            ReportHeightTooLarge(run->GetTextStyleKey(key), u"LayoutManager::VisualConformation");
            return kTextFailure;
        }
        const Vyx_Text_Status status = metrics->AcquireIndices();
        if (status == kTextSuccess)
        {
            run = run->NextTextRun();
            continue;
        }
        if (status != kTextGlyphsMissing)
            return status;
        TextRunList replacement;
        const Vyx_Text_Status substituted = SubstituteFonts(key, run, replacement);
        if (substituted != kTextSuccess)
            return substituted;
        // No substitute was found: the run stays with its missing glyphs and layout goes on.
        if (replacement.IsEmpty())
        {
            run = run->NextTextRun();
            continue;
        }
        ATextRun* last = replacement.Last();
        ReplaceRun(*runs, run, replacement);
        // Continues behind the replacements, so a glyph that is still missing in them cannot start
        // another substitution. The replaced run is not touched again.
        run = last->NextTextRun();
    }
    // Runs after the walk, so the report covers the runs that remain after substitution.
    ReportMissingGlyphs(text, runs->Begin(), runs->End(), u"LayoutManager::VisualConformation");
    return kTextSuccess;
}

Vyx_Text_Status LayoutManager::AcquireIndices(SingleFullText& text)
{
    const uint32_t key = text.DefaultTextStyleKey();
    TextRunList* runs = text.GetTextRunList();
    ATextRun* run = runs ? runs->Begin() : text.GetTextRun();
    // A single run is walked like a list of one, ending at whatever follows it.
    const ATextRun* end = runs ? runs->End() : (run ? run->NextTextRun() : nullptr);
    while (run && run != end)
    {
        ATextRunMetrics* metrics = run->TextRunMetrics();
        if (!metrics && !(metrics = run->CreateTextRunMetrics(key)))
        {
            ReportHeightTooLarge(run->GetTextStyleKey(key), u"LayoutManager::GeneratePlainLayout");
            return kTextFailure;
        }
        const Vyx_Text_Status status = metrics->AcquireIndices();
        if (status == kTextSuccess)
        {
            run = run->NextTextRun();
            continue;
        }
        if (status != kTextGlyphsMissing)
            return status;
        TextRunList replacement;
        const Vyx_Text_Status substituted = SubstituteFonts(key, run, replacement);
        if (substituted != kTextSuccess)
            return substituted;
        if (replacement.IsEmpty())
        {
            run = run->NextTextRun();
            continue;
        }
        ATextRun* last = replacement.Last();
        if (!runs)
        {
            // The single run gives way to the pieces, which become the list.
            TextRunList* list = new (std::nothrow) TextRunList(replacement.Begin(), last);
            if (!list)
            {
                replacement.ReleaseAll();
                return kTextOutOfMemory;
            }
            text.SetTextRun(nullptr);
            text.SetTextRunList(list);
            runs = list;
            // The old end was taken from the run that has just been given up; the walk now stops
            // at null behind the last piece.
            end = nullptr;
        }
        else
            ReplaceRun(*runs, run, replacement);
        run = last->NextTextRun();
    }
    ReportMissingGlyphs(text, text.BeginTextRun(), text.EndTextRun(), u"LayoutManager::GeneratePlainLayout");
    return kTextSuccess;
}

Vyx_Text_Status LayoutManager::VisualConformation(CommonFullText* text, bool kerning)
{
    // Only parsed text has runs and lines to lay out, and only with the
    // line-break ranges and the language handler of a started text system.
    if (!text || text->State() == AFullText::kNotParsed ||
        !TextSystem::Started(u"LayoutManager::VisualConformation"))
        return kTextFailure;
    // Tabs go first because the length limit relies on the tab counts set here. Glyphs come last,
    // since they are acquired for whole runs and each cut changes what a run holds.
    Vyx_Text_Status status = DivideTextRun(*text, &DivideTextRunByTabs);
    if (status == kTextSuccess)
        status = DivideTextRun(*text, &DivideTextRunByLength);
    // Runs are cut where the bidirectional level changes before they are
    // itemized by script: a run's level decides its shaping direction.
    if (status == kTextSuccess)
        status = ParagraphLevels::Divide(*text);
    if (status == kTextSuccess)
        status = DivideTextRun(*text, &DivideTextRunByScripts);
    if (status == kTextSuccess)
        status = AcquireIndices(*text);
    if (status != kTextSuccess)
        return status;
    status = LineLayout(*text, kerning).Run();
    // Missing metrics do not fail the layout here, whereas GeneratePlainLayout returns that status
    // to its caller.
    if (status == kTextSuccess || status == kTextNoMetrics)
    {
        text->SetFlags(AFullText::kExtentSet, true);
        text->State(AFullText::kLaidOut);
        return kTextSuccess;
    }
    return status;
}

Vyx_Text_Status LayoutManager::GeneratePlainLayout(SingleFullText* text, bool onBaseline, bool markRuns, bool kerning)
{
    if (!text || text->State() == AFullText::kNotParsed ||
        !TextSystem::Started(u"LayoutManager::GeneratePlainLayout"))
        return kTextFailure;
    Vyx_Text_Status status = DivideTextRun(*text, &DivideTextRunByTabs);
    if (status == kTextSuccess)
        status = DivideTextRun(*text, &DivideTextRunByLength);
    if (status == kTextSuccess)
        status = DivideTextRun(*text, &ParagraphLevels::DivideRun);
    if (status == kTextSuccess)
        status = DivideTextRun(*text, &DivideTextRunByScripts);
    if (status == kTextSuccess)
        status = AcquireIndices(*text);
    if (status != kTextSuccess)
        return status;
    const float tabSpace = TextGlobalSetting::DefaultLayoutManagerSetting().DefaultTabSpace();
    // The extent is built up by Include at the end, so boxes from an earlier layout must go first.
    text->Extent().Clear();
    float x = 0.0f;
    for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
    {
        ATextRunMetrics* metrics = run->TextRunMetrics();
        if (!metrics)
            return kTextFailure;
        if (markRuns)
            metrics->SetFlags(ATextRunMetrics::PositionsFixed, true);
        status = metrics->CalculateMetrics(text->IsFixedSize(), kerning, text->IsFusionEqualDistribution());
        if (status == kTextNoMetrics)
            ReportMissingMetrics(*metrics, u"LayoutManager::GeneratePlainLayout");
        if (status != kTextSuccess)
            return status;
        metrics->SetJustification(0.0f, 0.0f, false, false);
        if (!metrics->CalculateJustifiedExtents())
            return kTextFailure;
        // A tab adds a fixed width in front of its run and does not seek a tab stop. With a tab
        // space of 40, "a" 10 wide and "\tb" 12 wide, the runs start at 0 and 50 and x ends at 62.
        if (run->TabCount() != 0)
            x += tabSpace;
        metrics->InlineOffset(x);
        // Either the baseline lies at 0, or each run is lowered by its own ascent so that its top
        // lies at 0; y grows upwards.
        metrics->CrossOffset(onBaseline ? 0.0f : -metrics->Ascent());
        x += metrics->Advance();
    }
    // Right-to-left runs in visual order, then the extent where they stand.
    if (ATextRun* first = text->BeginTextRun(); first && first != text->EndTextRun())
    {
        // PlaceInVisualOrder is given the last run itself, while EndTextRun is the position behind
        // it, so the walk stops one run earlier.
        ATextRun* last = first;
        while (last->NextTextRun() && last->NextTextRun() != text->EndTextRun())
            last = last->NextTextRun();
        status = ParagraphLevels::PlaceInVisualOrder(first, last, false);
        if (status != kTextSuccess)
            return status;
    }
    for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
    {
        const ATextRunMetrics* metrics = run->TextRunMetrics();
        Objects::_Box2 box = metrics->ExtentBox();
        if (!onBaseline)
            box = Moved(box, metrics->InlineOffset(), metrics->CrossOffset());
        if (!box.IsEmpty())
            text->Extent().Include(box);
    }
    text->State(AFullText::kLaidOut);
    text->SetFlags(AFullText::kExtentSet, true);
    return kTextSuccess;
}

// Adds up the offsets from column to line. As y grows upwards, top paddings are subtracted: a
// column at (10, 100) with left padding 5 and top padding 4, and an unpadded line at (2, -20),
// give (17, 76). For a vacated line, position is left unset.
Vyx_Text_Status LayoutManager::GetLineStartPosition(const LayoutElement& column, const TextLine& line,
                                                    const LayoutElement& lineElement, vec2<float>& position)
{
    if (line.GetLineType() == TextLine::kVacatedLine)
        return kTextFailure;
    position.x = column.Position.x + column.LeftPadding + lineElement.Position.x + lineElement.LeftPadding;
    position.y = column.Position.y - column.TopPadding + lineElement.Position.y - lineElement.TopPadding;
    return kTextSuccess;
}

// Appends the content of other to line, and other must directly follow it in the text. A line over
// runs A to B that borrows C to D covers A to D, keeping its own start, start break and paragraph
// start. A line without a start run takes over everything. The end properties and the line type
// come from other in both cases.
void LayoutManager::BorrowLine(TextLine& line, const TextLine& other)
{
    if (!line.Span().StartRun)
    {
        line.Span(other.Span());
        line.StartBreak(other.StartBreak());
        line.ParagraphStart(other.ParagraphStart());
    }
    else
    {
        line.Span().EndRun = other.Span().EndRun;
        line.Span().EndIndex = other.Span().EndIndex;
    }
    line.EndBreak(other.EndBreak());
    line.ParagraphEnd(other.ParagraphEnd());
    line.SetLineType(other.GetLineType());
}

// Turns the line-relative run offsets into positions in the text's coordinates, rotated by the
// column's angle. Blocks that are not text columns are skipped, but a missing line or a vacated
// one inside a column ends the call with a failure, before kPositionsDone is set.
Vyx_Text_Status LayoutManager::GenerateAbsolutePositionsForTextRun(CommonFullText* text)
{
    if (!text)
        return kTextSuccess;
    for (int c = 0; c < text->TextBlockCount(); ++c)
    {
        auto* column = dynamic_cast<TextColumn*>(text->GetBlock(c));
        const LayoutElement* columnElement = text->GetBlockElement(c);
        if (!column || !columnElement)
            continue;
        const BlockStyle* style = column->Style();
        const double r = (style ? style->Rotation : 0.0f) * kPi / 180.0;
        const float cr = float(std::cos(r)), sr = float(std::sin(r));
        for (int k = 0; k < column->LineCount(); ++k)
        {
            // Lines are numbered through the whole text, layout elements within their column,
            // hence the two different indices.
            TextLine* line = text->GetLine(column->FirstLine() + k);
            const LayoutElement* lineElement = column->GetLayoutElement(k);
            if (!line || !lineElement)
                return kTextFailure;
            vec2<float> origin;
            if (GetLineStartPosition(*columnElement, *line, *lineElement, origin) != kTextSuccess)
                return kTextFailure;
            const TextSpan& span = line->Span();
            for (ATextRun* run = span.StartRun; run; run = run->NextTextRun())
            {
                if (ATextRunMetrics* metrics = run->TextRunMetrics())
                {
                    const float x = origin.x + metrics->InlineOffset();
                    const float y = origin.y + metrics->CrossOffset();
                    // Rotates about the origin of the text's coordinates, not about the column's
                    // corner. At 90 degrees the point (10, -20) moves to (20, 10).
                    metrics->OutlineOffset(vec2<float>{x * cr - y * sr, y * cr + x * sr});
                }
                // EndRun belongs to the line, so the test comes after the run has been placed.
                if (run == span.EndRun)
                    break;
            }
        }
    }
    text->SetFlags(AFullText::kPositionsDone, true);
    return kTextSuccess;
}

// Plain text has no column, line offset or rotation, so the offsets from GeneratePlainLayout
// already are the final positions.
Vyx_Text_Status LayoutManager::GenerateAbsolutePositionsForPlainTextRun(SingleFullText* text)
{
    if (!text)
        return kTextSuccess;
    for (ATextRun* run = text->BeginTextRun(); run && run != text->EndTextRun(); run = run->NextTextRun())
        if (ATextRunMetrics* metrics = run->TextRunMetrics())
            metrics->OutlineOffset(vec2<float>{metrics->InlineOffset(), metrics->CrossOffset()});
    text->SetFlags(AFullText::kPositionsDone, true);
    return kTextSuccess;
}

} // namespace Vyx::Text
