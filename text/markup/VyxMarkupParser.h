#pragma once

#include "foundation/Export.h"
#include "text/richtext/Interfaces.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class CommonFullText;
class SingleFullText;

// Builds a full text's runs, lines and paragraphs from its markup. A
// multi-line text is parsed by a rich-text parser into the "VYXTEXT"
// generator's sink; a single-line text takes its markup as one plain run.
class VYX_GRAPHICS_API VyxMarkupParser
{
public:
    // 1, or 0 with a report when the sink cannot be made or the markup is
    // malformed (the text is then left unparsed, with no runs or lines). A
    // null text is 1; a null parser reads multi-line-text markup.
    static Vyx_Text_Status ParseInternalRepresentation(CommonFullText* text, RichText::Plexa::IParser* parser);
    // One run over the markup's characters (not a copy); parsed.
    static Vyx_Text_Status ParsePlainText(SingleFullText* text);
    // Each line's end break and paragraph end from the next line's start;
    // the first line starts the text, the last ends it.
    static Vyx_Text_Status PostProcess(CommonFullText* text);
};

} // namespace Vyx::Text
