#pragma once

#include <cstdint>

#include "platform/objects/geometry/Box2.h"
#include "text/styles/TextStatus.h"

// Helpers the layout steps share: splicing pieces of a run into a text's
// run list and its line, and moving boxes.

namespace Vyx::Text
{
class AFullText;
class ATextRun;
class ATextRunMetrics;
class TextLine;
class TextRunList;

// Puts `pieces` after `run` in `runs`. When `run` has a line that is not
// vacated, the pieces join it: the line's span ends at the last piece when
// it ended at `run`, and an empty line given characters holds text.
void SpliceAfter(TextRunList& runs, ATextRun* run, const TextRunList& pieces);

// Puts `replacement` in place of `old` in `runs`, moving `old`'s line span
// onto the replacement, and destroys `old`.
void ReplaceRun(TextRunList& runs, ATextRun* old, const TextRunList& replacement);

// The pieces of a run whose font lacks glyphs, with substitute faces
// (empty when the run stays as it is), through the text system's language
// handler.
Vyx_Text_Status SubstituteFonts(uint32_t styleKey, ATextRun* run, TextRunList& out);

// The run cut into pieces of one script each (the pieces after the first
// go to `out`), through the text system's language handler; a run the
// handler finds no complex script in stays whole.
Vyx_Text_Status DivideByScripts(ATextRun* run, TextRunList& out);

// Reports a run laid out without metrics (status 3): an error when its
// style's height is no positive number, else the warning "metrics missing"
// with its face. `where` names the layout step ("LayoutManager::...").
// True when it reported the error: such a text cannot be laid out.
bool ReportMissingMetrics(const ATextRunMetrics& metrics, const char16_t* where);

// Reports a run whose metrics cannot be made because its style's height is
// beyond the largest a face is opened at; false (nothing told) for any
// other run. `where` names the layout step.
bool ReportHeightTooLarge(uint32_t styleKey, const char16_t* where);

// Reports, once a parse of `text`, the characters that the faces of its runs
// from `first` up to `end` have no glyph for (they show as the face's
// missing glyph): one warning for each face, with its name and how many
// characters it lacks (a surrogate pair is one). `where` names the layout
// step.
void ReportMissingGlyphs(AFullText& text, ATextRun* first, const ATextRun* end, const char16_t* where);

// `line` holds the runs from `first` to `last` (their parent line).
void AdoptRuns(TextLine& line, ATextRun* first, ATextRun* last);
// An empty `line` becomes a text line when a run from `first` to `last`
// holds characters (the runs' parent line is left as it is).
void MarkTextLine(TextLine& line, const ATextRun* first, const ATextRun* last);

// The box moved by (dx, dy); an empty box becomes the single point.
Objects::_Box2 Moved(const Objects::_Box2& box, float dx, float dy);

} // namespace Vyx::Text
