#pragma once

#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class ATextRun;
class CommonFullText;
class TextRunList;

// The bidirectional step of a multi-line layout: each paragraph's text (its
// runs from the line that starts it to the line that ends it) is resolved
// by the Unicode Bidirectional Algorithm, through the text system's
// language handler, in the direction of its column (right to left when the
// column's block style has InlineReversed and horizontal lines), and its
// runs are cut where the level changes; every run learns its level
// (ATextRun::BidiLevel). Runs at an odd level are then shaped right to left
// and the line step orders each line's runs visually.
class ParagraphLevels
{
public:
    static Vyx_Text_Status Divide(CommonFullText& text);
    // A run of a single-line text cut where the levels of its characters,
    // resolved as a left-to-right paragraph of their own, change (a
    // divider of the layout manager).
    static Vyx_Text_Status DivideRun(ATextRun* run, TextRunList& out);
    // Whether a column lays its paragraphs out right to left.
    static bool RightToLeft(const CommonFullText& text, int column);
    // The runs from `first` to `last`, one line measured left to right in
    // logical order (their inline offsets), placed in visual order: white
    // space at the line's end and before a tab takes the paragraph's level
    // (rule L1), runs are reversed from the highest level down (L2), and
    // each run gets the inline offset of its left end; a right-to-left line
    // ends at offset 0. A left-to-right line of level-0 runs stays as it is.
    static Vyx_Text_Status PlaceInVisualOrder(ATextRun* first, ATextRun* last, bool rightToLeft);
};

} // namespace Vyx::Text
