#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/math/Vector.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class ATextRun;
class CommonFullText;
class SingleFullText;
class TextLine;
class TextRunList;
struct LayoutElement;

// Lays full texts out. A multi-line text (its runs, lines, paragraphs and
// columns built by the markup bridge) has its runs cut into measurable
// pieces (at tabs, every 200 characters, at script changes), its glyph
// indices acquired with font substitution, its lines broken at word
// boundaries to the widths of its columns, indented, spaced, tabbed,
// aligned and placed; a single-line text is measured along one baseline.
// A second pass gives every run its absolute position, turned by its
// column's rotation. Soft breaks made by an earlier layout are re-joined
// and broken again, so a text can be laid out again after a change.
//
// One process-wide instance; it keeps no state of a text, so several
// threads may lay out different texts at once.
class VYX_GRAPHICS_API LayoutManager : public Objects::NetObjectCountImpl<LayoutManager>
{
    VYX_NET_OBJECT_COUNT(LayoutManager);

public:
    // Runs hold at most this many characters after their tab.
    static constexpr uint32_t kMaximumRunLength = 200;

    // The instance, made once (also when threads race on the first call);
    // the text system's last shut-down destroys it.
    static LayoutManager* Instance();
    // Destroys the instance; only when no thread lays out.
    static void Release();

    // The layout of a multi-line text: dividing, indices, lines. 1 (or 3,
    // metrics missing) sets the text laid out; any other status is returned
    // and leaves the text below that state. `kerning` is the node's
    // kerning switch.
    Vyx_Text_Status VisualConformation(CommonFullText* text, bool kerning);
    // The layout of a single-line text. `onBaseline`: runs sit on the
    // baseline instead of hanging from the top; `markRuns`: the runs'
    // glyph positions are fixed (supplied by the node).
    Vyx_Text_Status GeneratePlainLayout(SingleFullText* text, bool onBaseline, bool markRuns, bool kerning);
    // Absolute positions of every run of a laid-out multi-line text (0 for
    // a vacated line); a null text is 1.
    Vyx_Text_Status GenerateAbsolutePositionsForTextRun(CommonFullText* text);
    Vyx_Text_Status GenerateAbsolutePositionsForPlainTextRun(SingleFullText* text);

    // The dividers: each shortens `run` and puts the pieces cut off it, in
    // text order, into the empty list `out`.
    // Every piece holds at most one TAB, at its start (TabCount 1).
    static Vyx_Text_Status DivideTextRunByTabs(ATextRun* run, TextRunList& out);
    // Pieces of at most 200 characters after the tab, from the end; a cut
    // never separates a surrogate pair (the piece then holds 199), and
    // falls after the first space of the piece when it holds one, so that
    // words are shaped whole.
    static Vyx_Text_Status DivideTextRunByLength(ATextRun* run, TextRunList& out);
    // Pieces of one script each, through the text system's language handler.
    static Vyx_Text_Status DivideTextRunByScripts(ATextRun* run, TextRunList& out);

    // Where a line starts in its text: 0 for a vacated line.
    static Vyx_Text_Status GetLineStartPosition(const LayoutElement& column, const TextLine& line,
                                                const LayoutElement& lineElement, vec2<float>& position);
    // `line` takes the end of `other`'s span, its end break, paragraph end
    // and line type; with no start run of its own the whole span, the start
    // break and the paragraph start too.
    static void BorrowLine(TextLine& line, const TextLine& other);

private:
    using Divider = Vyx_Text_Status (*)(ATextRun*, TextRunList&);

    LayoutManager() = default;
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    static Vyx_Text_Status DivideTextRun(CommonFullText& text, Divider divider);
    static Vyx_Text_Status DivideTextRun(SingleFullText& text, Divider divider);
    static Vyx_Text_Status AcquireIndices(CommonFullText& text);
    static Vyx_Text_Status AcquireIndices(SingleFullText& text);
};

} // namespace Vyx::Text
