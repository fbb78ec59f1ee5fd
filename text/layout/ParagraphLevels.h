#pragma once

#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class CommonFullText;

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
    // Whether a column lays its paragraphs out right to left.
    static bool RightToLeft(const CommonFullText& text, int column);
};

} // namespace Vyx::Text
