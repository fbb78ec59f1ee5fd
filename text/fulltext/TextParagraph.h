#pragma once

#include <cstdint>

#include "platform/objects/model/AutoPtr.h"
#include "text/model/ParagraphStyle.h"

namespace Vyx::Text
{

// A paragraph of a multi-line text: its first line (-1 when none), its line
// count and its own style (may be null).
struct TextParagraph
{
    int32_t FirstLine = -1;
    int32_t LineCount = 0;
    Objects::AutoPtr<ParagraphStyle> Style;
};

} // namespace Vyx::Text
