/*
 * Answers questions about a laid-out text: how many lines, blocks and characters it has and where
 * they lie. LinePosition finds a line's origin through its column, and the start, end and extent
 * queries add their own offsets to it. For characters, RunOfCharacter turns an index in a line
 * into a run and an index in that run, GlyphOfCharacter maps this to a glyph, and the glyph's
 * positions give the place. Nothing is cached, so each call walks the runs again.
 */
#include "text/nodes/TextMetrics.h"

#include <algorithm>
#include <cmath>

#include "text/fulltext/CommonFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/model/ComplexScriptClusters.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"

namespace Vyx::Text
{

CommonFullText* TextMetrics::Common() const
{
    // The type is tested before the cast. Any other kind of text gives null, which the line and
    // block queries report as 0 or false.
    return mText && mText->Type() == 1 ? static_cast<CommonFullText*>(mText) : nullptr;
}

int TextMetrics::LineCount() const
{
    CommonFullText* text = Common();
    return text ? text->TextLineCount() : 0;
}

int TextMetrics::BlockCount() const
{
    CommonFullText* text = Common();
    return text ? text->TextBlockCount() : 0;
}

uint32_t TextMetrics::CharacterCount() const
{
    if (!mText)
        return 0;
    uint32_t count = 0;
    // The end run is exclusive here, unlike the EndRun of a line's span, which still belongs to
    // the line.
    for (ATextRun* run = mText->BeginTextRun(); run && run != mText->EndTextRun(); run = run->NextTextRun())
        count += run->StringLength();
    return count;
}

uint32_t TextMetrics::CharacterCountInLine(int line) const
{
    CommonFullText* text = Common();
    if (!text || line < 0 || line >= text->TextLineCount())
        return 0;
    const TextLine* l = text->GetLine(line);
    if (!l || !l->Span().StartRun)
        return 0;
    uint32_t count = 0;
    for (ATextRun* run = l->Span().StartRun; run; run = run->NextTextRun())
    {
        count += run->StringLength();
        // The end run is counted before the loop stops. A span without an end run consists of its
        // start run alone.
        if (run == l->Span().EndRun || !l->Span().EndRun)
            break;
    }
    return count;
}

bool TextMetrics::Extent(Objects::_Box2& box) const
{
    if (mText)
        box = mText->Extent();
    return true;
}

bool TextMetrics::BlockBox(int block, Objects::_Box2& box) const
{
    CommonFullText* text = Common();
    if (!text || block < 0 || !text->GetLayoutElementArray() || block >= text->GetLayoutElementArray()->Count())
        return false;
    const LayoutElement* e = text->GetBlockElement(block);
    if (!e)
        return false;
    // Only ever widens the box, so the caller must pass an empty one to get a single block, or can
    // reuse one box to unite several.
    auto include = [&box](float x, float y) {
        box.mMin.x = std::min(box.mMin.x, x), box.mMin.y = std::min(box.mMin.y, y);
        box.mMax.x = std::max(box.mMax.x, x), box.mMax.y = std::max(box.mMax.y, y);
    };
    include(e->Position.x, e->Position.y);
    // The position is the top left corner and y grows upwards: a block at (10, 100), 50 wide and
    // 20 high, adds the corners (10, 100) and (60, 80).
    include(e->Position.x + e->Width, e->Position.y - e->Height);
    return true;
}

bool TextMetrics::LinePosition(int line, vec2<float>& position) const
{
    CommonFullText* text = Common();
    if (!text || line < 0)
        return false;
    // In a text without blocks each line has a layout element of its own, found by the line's
    // index.
    if (!text->GetTextBlockArray())
    {
        const LayoutElement* own = text->GetBlockElement(line);
        if (!own)
            return false;
        position = own->Position;
        return true;
    }
    // The column holding the line: columns follow each other without gaps.
    int next = 0;
    int found = -1;
    for (int b = 0; b < text->TextBlockCount(); ++b)
    {
        ATextBlock* block = text->GetBlock(b);
        if (!block)
            return false;
        // Blocks of other types are passed over without moving the expected next line.
        if (block->BlockType() != 1)
        {
            if (next > line)
                return false;
            continue;
        }
        if (block->FirstLine() != next)
            return false;
        next = block->FirstLine() + block->LineCount();
        if (next > line)
        {
            found = b;
            break;
        }
    }
    if (found < 0 || !text->GetLayoutElementArray())
        return false;
    const LayoutElement* e = text->GetBlockElement(found);
    auto* column = static_cast<TextColumn*>(text->GetBlock(found));
    const LayoutElement* p = e ? column->GetLayoutElement(line - column->FirstLine()) : nullptr;
    if (!p)
        return false;
    // Padding leads right and down from the column's corner: a column at (10, 100) with left
    // padding 2 and top padding 3 puts a line at (0, -12) in it to (12, 85).
    position = {e->Position.x + e->LeftPadding + p->Position.x, e->Position.y - e->TopPadding + p->Position.y};
    return true;
}

bool TextMetrics::LineStartPosition(int line, vec2<float>& position) const
{
    CommonFullText* text = Common();
    const TextLine* l = text && line >= 0 && line < text->TextLineCount() ? text->GetLine(line) : nullptr;
    if (!l || !LinePosition(line, position))
        return false;
    const vec2<float> start = l->StartPosition();
    position = {position.x + start.x, position.y + start.y};
    return true;
}

bool TextMetrics::LineEndPosition(int line, vec2<float>& position) const
{
    CommonFullText* text = Common();
    const TextLine* l = text && line >= 0 && line < text->TextLineCount() ? text->GetLine(line) : nullptr;
    if (!l)
        return false;
    ATextRun* last = l->Span().EndRun;
    // A line without an end run ends where it starts.
    if (!last)
        return LineStartPosition(line, position);
    ATextRunMetrics* m = last->TextRunMetrics();
    if (!m || !LinePosition(line, position))
        return false;
    // Only horizontal right-to-left lines take this branch; vertical ones use the glyph positions
    // below.
    if (l->BaselineDirection() != 0 && l->IsHorizontalBaseline())
    {
        // A right-to-left line ends at its left: the left end of the run
        // that stands leftmost (its runs stand in visual order).
        float left = m->InlineOffset();
        for (const ATextRun* r = l->Span().StartRun; r; r = r->NextTextRun())
        {
            // Runs without metrics do not take part in the search for the left end.
            if (const ATextRunMetrics* rm = r->TextRunMetrics())
                left = std::fmin(left, rm->InlineOffset());
            if (r == last)
                break;
        }
        position = {position.x + left, position.y + m->CrossOffset()};
        return true;
    }
    // The last entry is the end of the run's last glyph: with positions 0, 5, 11 and an inline
    // offset of 20, the line ends 31 to the right of its origin.
    const Objects::_ArrayList<float>& glyphs = m->Positions();
    const float end = glyphs.Count() > 0 ? glyphs[glyphs.Count() - 1] : 0.0f;
    position = {position.x + m->InlineOffset() + end, position.y + m->CrossOffset()};
    return true;
}

bool TextMetrics::LineExtent(int line, Objects::_Box2& box) const
{
    CommonFullText* text = Common();
    vec2<float> p;
    if (!LinePosition(line, p))
        return false;
    // LinePosition has already refused a missing text and a negative index, so only the upper
    // bound is left to test.
    const TextLine* l = line < text->TextLineCount() ? text->GetLine(line) : nullptr;
    if (!l)
        return false;
    // The box is replaced here, whereas BlockBox grows the one it is given.
    box = Objects::_Box2();
    const Objects::_Box2& own = l->Extent();
    // An empty line box stays empty rather than moving its sentinels.
    if (own.mMin.x > own.mMax.x || own.mMin.y > own.mMax.y)
        return true;
    box.Include(vec2<float>{own.mMin.x + p.x, own.mMin.y + p.y});
    box.Include(vec2<float>{own.mMax.x + p.x, own.mMax.y + p.y});
    return true;
}

ATextRun* TextMetrics::RunOfCharacter(int line, uint32_t& c) const
{
    CommonFullText* text = Common();
    if (!text || line < 0 || line >= text->TextLineCount())
        return nullptr;
    const TextLine* l = text->GetLine(line);
    if (!l)
        return nullptr;
    for (ATextRun* run = l->Span().StartRun; run; run = run->NextTextRun())
    {
        // A run without metrics ends the search even if the character lies further on, so callers
        // may use the metrics of the returned run unchecked.
        if (!run->TextRunMetrics())
            return nullptr;
        if (c < run->StringLength())
            return run;
        // Makes the index relative to the next run: with runs of 4 and 6 characters, character 7
        // becomes character 3 of the second. The caller's index is changed even when no run is
        // found.
        c -= run->StringLength();
        if (run == l->Span().EndRun || !l->Span().EndRun)
            break;
    }
    return nullptr;
}

int TextMetrics::GlyphOfCharacter(ATextRun& run, uint32_t c)
{
    // Plain runs hold one glyph per character, their tab's (without an
    // advance) included; the cluster map of a shaped run covers the
    // characters after its tab.
    if (ComplexScriptClusters* clusters = run.TextRunMetrics()->ComplexScript())
    {
        // With one tab, character 3 reads map entry 2. For a tab slot the unsigned subtraction
        // wraps to a huge index, which fails the bound and gives -1.
        const uint32_t index = c - run.TabCount();
        return index < clusters->ClusterMap.size() ? int(clusters->ClusterMap[index]) : -1;
    }
    return int(c);
}

bool TextMetrics::CharacterPositionInLine(int line, uint32_t c, float& x) const
{
    ATextRun* run = RunOfCharacter(line, c);
    if (!run)
        return false;
    ATextRunMetrics& m = *run->TextRunMetrics();
    float a = 0.0f;
    // A tab slot keeps an advance of 0 and so reports the run's own offset.
    if (c >= run->TabCount())
    {
        const int g = GlyphOfCharacter(*run, c);
        if (g < 0 || g >= m.Positions().Count())
            return false;
        a = m.Positions()[g];
    }
    const TextLine* l = Common()->GetLine(line);
    const bool lineHorizontal = l->IsHorizontalBaseline();
    // Advances add along a horizontal run and subtract down a vertical one. The line's ascent is
    // added only when run and line differ in direction, because only then does the result lie on
    // the axis of the ascent.
    if (run->IsHorizontalBaseline())
        x = m.InlineOffset() + a + (lineHorizontal ? 0.0f : l->Ascent());
    else
        x = m.CrossOffset() - a + (lineHorizontal ? l->Ascent() : 0.0f);
    return true;
}

bool TextMetrics::CharacterBoxInLine(int line, uint32_t c, Objects::_Box2& box) const
{
    ATextRun* run = RunOfCharacter(line, c);
    if (!run)
        return false;
    ATextRunMetrics& m = *run->TextRunMetrics();
    const float d = m.Descent(), u = m.Ascent();
    const bool horizontal = run->IsHorizontalBaseline();
    if (c < run->TabCount())
    {
        // The tab's gap lies before the run's origin: left of it, from -w to 0, in a horizontal
        // run, and above it, from 0 to w, in a vertical one.
        const float w = m.TabWidth();
        box.mMin = horizontal ? vec2<float>{-w, d} : vec2<float>{d, 0.0f};
        box.mMax = horizontal ? vec2<float>{0.0f, u} : vec2<float>{u, w};
    }
    else
    {
        const int g = GlyphOfCharacter(*run, c);
        const Objects::_ArrayList<float>& p = m.Positions();
        // A box needs the glyph's start and the next entry as its end: positions 0, 5, 11 serve
        // glyphs 0 and 1, and glyph 2 fails.
        if (g < 0 || g + 1 >= p.Count())
            return false;
        // In a vertical run the negated end is the lower edge, so the two positions change places
        // to keep the minimum below the maximum.
        box.mMin = horizontal ? vec2<float>{p[g], d} : vec2<float>{d, -p[g + 1]};
        box.mMax = horizontal ? vec2<float>{p[g + 1], u} : vec2<float>{u, -p[g]};
    }
    const TextLine* l = Common()->GetLine(line);
    // Moves the box by the run's offset and adds the line's ascent across the baseline: to y in a
    // horizontal line, to x in a vertical one.
    const vec2<float> by = l->IsHorizontalBaseline() ? vec2<float>{m.InlineOffset(), m.CrossOffset() + l->Ascent()}
                                                     : vec2<float>{m.InlineOffset() + l->Ascent(), m.CrossOffset()};
    box.mMin = {box.mMin.x + by.x, box.mMin.y + by.y};
    box.mMax = {box.mMax.x + by.x, box.mMax.y + by.y};
    return true;
}

bool TextMetrics::CharacterBox(uint32_t c, Objects::_Box2& box) const
{
    const int lines = LineCount();
    for (int line = 0; line < lines; ++line)
    {
        const uint32_t count = CharacterCountInLine(line);
        if (count == 0)
            continue;
        if (c >= count)
        {
            // Takes off the characters of the lines passed: with lines of 10, 0 and 5 characters,
            // character 12 is character 2 of the third line.
            c -= count;
            continue;
        }
        vec2<float> start;
        if (!CharacterBoxInLine(line, c, box) || !LineStartPosition(line, start))
            return false;
        // The box is still relative to the line's start, so adding that start places it in the
        // text.
        box.mMin = {box.mMin.x + start.x, box.mMin.y + start.y};
        box.mMax = {box.mMax.x + start.x, box.mMax.y + start.y};
        return true;
    }
    return false;
}

} // namespace Vyx::Text
