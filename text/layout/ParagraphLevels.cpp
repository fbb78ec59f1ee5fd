#include "text/layout/ParagraphLevels.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/devices/fonts/BidiResolver.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/layout/LayoutSupport.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"

namespace Vyx::Text
{
namespace
{
// Gives a run its level; a run whose level changes is shaped and measured
// anew.
void SetLevel(ATextRun& run, uint8_t level)
{
    if (run.BidiLevel() == level)
        return;
    run.BidiLevel(level);
    run.ComplexScriptInformation(nullptr);
    run.DropTextRunMetrics();
}

// Cuts a run where the levels of its characters (`at`, one per character)
// change: the pieces after the first cut go to `pieces`, each with its
// level; the run keeps the first. Pieces are made first, so that a failure
// leaves the run as it was.
Vyx_Text_Status CutAtLevels(ATextRun& run, const uint8_t* at, TextRunList& pieces)
{
    const uint32_t length = run.StringLength();
    if (length == 0)
        return kTextSuccess;
    uint32_t firstCut = length;
    for (uint32_t start = 1; start < length; ++start)
    {
        if (at[start] == at[start - 1])
            continue;
        uint32_t end = start + 1;
        while (end < length && at[end] == at[start])
            ++end;
        ATextRun* piece = new (std::nothrow) ATextRun();
        if (!piece || piece->CopyPartOfRun(run, start, end - start) != kTextSuccess)
        {
            delete piece;
            pieces.ReleaseAll();
            return kTextOutOfMemory;
        }
        piece->TabCount(0);
        piece->BidiLevel(at[start]);
        piece->ComplexScriptInformation(nullptr);
        pieces.Add(piece);
        if (firstCut == length)
            firstCut = start;
        start = end - 1;
    }
    if (firstCut < length)
    {
        run.StringLength(firstCut);
        run.ComplexScriptInformation(nullptr);
        run.DropTextRunMetrics();
    }
    SetLevel(run, at[0]);
    return kTextSuccess;
}

// The runs of one paragraph cut at level changes, each given its level;
// `splice(run, pieces)` puts a run's pieces after it.
template <class Splice>
Vyx_Text_Status Resolve(const std::vector<ATextRun*>& runs, bool rightToLeft, Splice splice)
{
    size_t total = 0;
    bool needed = rightToLeft;
    for (const ATextRun* r : runs)
    {
        total += r->StringLength();
        needed = needed || Devices::BidiResolver::NeedsResolution(r->TextStringStart(), r->StringLength());
    }
    if (!needed || total == 0)
    {
        // Left-to-right text of a left-to-right paragraph: all at level 0.
        for (ATextRun* r : runs)
            SetLevel(*r, 0);
        return kTextSuccess;
    }
    MultiLanguageHandler* handler = TextSystem::Instance()->GetMultiLanguageHandler();
    if (!handler)
        return kTextFailure;
    std::vector<char16_t> characters;
    std::vector<uint8_t> levels;
    try
    {
        characters.reserve(total);
        for (const ATextRun* r : runs)
            characters.insert(characters.end(), r->TextStringStart(), r->TextStringStart() + r->StringLength());
        levels.resize(total);
    }
    catch (const std::bad_alloc&)
    {
        return kTextOutOfMemory;
    }
    if (!handler->ResolveLevels(characters.data(), uint32_t(total), rightToLeft, levels.data()))
        return kTextFailure;

    size_t offset = 0;
    for (ATextRun* run : runs)
    {
        TextRunList pieces;
        const uint8_t* at = levels.data() + offset;
        offset += run->StringLength();
        const Vyx_Text_Status status = CutAtLevels(*run, at, pieces);
        if (status != kTextSuccess)
            return status;
        splice(run, pieces);
    }
    return kTextSuccess;
}
// White space that rule L1 of the bidirectional algorithm moves to the
// paragraph's level at a line's end.
bool IsLineEndWhiteSpace(wchar c)
{
    return c == u' ' || Devices::BidiResolver::IsTrailingWhiteSpace(c);
}
} // namespace

Vyx_Text_Status ParagraphLevels::DivideRun(ATextRun* run, TextRunList& out)
{
    if (!run)
        return kTextFailure;
    try
    {
        const std::vector<ATextRun*> one{run};
        return Resolve(one, false, [&](ATextRun*, const TextRunList& pieces) { out = pieces; });
    }
    catch (const std::bad_alloc&)
    {
        return kTextOutOfMemory;
    }
}

bool ParagraphLevels::RightToLeft(const CommonFullText& text, int column)
{
    const int count = text.TextBlockCount();
    if (count == 0)
        return false;
    const ATextBlock* block = text.GetBlock(column < count ? column : count - 1);
    const BlockStyle* style = block ? block->Style() : nullptr;
    return style && style->InlineReversed != 0 && style->IsHorizontal;
}

Vyx_Text_Status ParagraphLevels::Divide(CommonFullText& text)
{
    TextRunList* list = text.GetTextRunList();
    if (!list || list->IsEmpty())
        return kTextSuccess;
    std::vector<ATextRun*> paragraph;
    int column = 0;
    const int lines = text.TextLineCount();
    for (int i = 0; i < lines; ++i)
    {
        const TextLine* line = text.GetLine(i);
        if (!line)
            continue;
        const TextSpan& span = line->Span();
        if (line->GetLineType() != TextLine::kVacatedLine && span.StartRun)
        {
            try
            {
                for (ATextRun* r = span.StartRun; r; r = r->NextTextRun())
                {
                    paragraph.push_back(r);
                    if (r == span.EndRun)
                        break;
                }
            }
            catch (const std::bad_alloc&)
            {
                return kTextOutOfMemory;
            }
        }
        if (line->ParagraphEnd() || i + 1 == lines)
        {
            const Vyx_Text_Status status =
                Resolve(paragraph, RightToLeft(text, column),
                        [&](ATextRun* run, const TextRunList& pieces) { SpliceAfter(*list, run, pieces); });
            if (status != kTextSuccess)
                return status;
            paragraph.clear();
        }
        if (line->EndBreak() == kColumnBreak)
            ++column;
    }
    return kTextSuccess;
}

Vyx_Text_Status ParagraphLevels::PlaceInVisualOrder(ATextRun* first, ATextRun* last, bool rightToLeft)
{
    const uint8_t base = rightToLeft ? 1 : 0;
    // The line's runs (with metrics) in logical order: where each starts
    // (its tab's gap included), its tab's gap and its level.
    struct Placed
    {
        ATextRunMetrics* Metrics;
        const ATextRun* Run;
        float Start, Tab, Width, Hang;
        uint8_t Level;
    };
    Objects::_ArrayList<Placed> runs;
    bool mixed = rightToLeft;
    for (ATextRun* r = first; r; r = r->NextTextRun())
    {
        if (ATextRunMetrics* m = r->TextRunMetrics())
        {
            const float tab = r->TabCount() != 0 ? m->TabWidth() : 0.0f;
            const uint8_t level = r->BidiLevel() == ATextRun::kUnresolvedLevel ? base : r->BidiLevel();
            if (!runs.Add(Placed{m, r, m->InlineOffset() - tab, tab, 0.0f, 0.0f, level}))
                return kTextOutOfMemory;
            mixed = mixed || level != 0;
        }
        if (r == last)
            break;
    }
    const int n = runs.Count();
    if (!mixed || n == 0)
        return kTextSuccess;
    // A run's width reaches to where the next starts (the alignment's
    // spacing included); the last one's is its advance.
    for (int k = 0; k < n; ++k)
    {
        Placed& p = runs[k];
        const float end = k + 1 < n ? runs[k + 1].Start : p.Metrics->InlineOffset() + p.Metrics->Advance();
        p.Width = std::fmax(end - p.Start - p.Tab, 0.0f);
    }
    // L1: white space at the line's end and before a tab takes the
    // paragraph's level. A run of white space only is moved whole; the
    // white space a run ends in hangs beyond its text on the paragraph's
    // side (it draws nothing where it stands).
    auto whiteSpace = [](const ATextRun& r, uint32_t& trailing) {
        trailing = 0;
        const wchar* text = r.TextStringStart();
        for (uint32_t i = r.StringLength(); i > r.TabCount() && IsLineEndWhiteSpace(text[i - 1]); --i)
            ++trailing;
        return trailing == r.StringLength() - r.TabCount();
    };
    auto resetBefore = [&](int k) {
        for (; k >= 0; --k)
        {
            Placed& p = runs[k];
            uint32_t trailing = 0;
            if (whiteSpace(*p.Run, trailing) && p.Run->TabCount() == 0)
            {
                p.Level = base;
                continue;
            }
            if (trailing != 0 && p.Level != base)
                p.Hang = std::fmax(
                    p.Metrics->Advance() - p.Metrics->AdvanceOf(p.Run->StringLength() - trailing), 0.0f);
            return;
        }
    };
    resetBefore(n - 1);
    for (int k = 1; k < n; ++k)
        if (runs[k].Run->TabCount() != 0)
            resetBefore(k - 1);
    // L2 over the runs and their hanging white space (at the paragraph's
    // level, after the run).
    Objects::_ArrayList<uint8_t> levels;
    Objects::_ArrayList<int> items; // run index, or -1 - index for a run's hanging white space
    for (int k = 0; k < n; ++k)
    {
        if (!levels.Add(runs[k].Level) || !items.Add(k))
            return kTextOutOfMemory;
        if (runs[k].Hang > 0.0f && (!levels.Add(base) || !items.Add(-1 - k)))
            return kTextOutOfMemory;
    }
    std::vector<uint32_t> order;
    if (!Devices::BidiResolver::VisualOrder(levels.Data(), uint32_t(levels.Count()), order))
        return kTextOutOfMemory;
    // From the left end: a right-to-left line ends at the column's start
    // edge, its origin.
    const float begin = runs[0].Start;
    const float end = runs[n - 1].Start + runs[n - 1].Tab + runs[n - 1].Width;
    float x = rightToLeft ? -end : begin;
    for (uint32_t i : order)
    {
        const int item = items[int(i)];
        if (item < 0)
        {
            x += runs[-1 - item].Hang;
            continue;
        }
        const Placed& p = runs[item];
        const float text = p.Width - p.Hang;
        // A right-to-left run's glyphs hold its hanging white space at
        // their left.
        const float origin = (p.Level & 1) ? x - p.Hang : x;
        if (rightToLeft)
            p.Metrics->InlineOffset(origin);
        else
            p.Metrics->InlineOffset(origin + p.Tab);
        x += text + p.Tab;
    }
    return kTextSuccess;
}

} // namespace Vyx::Text
