#pragma once

#include <string>
#include <vector>

#include "platform/stylization/SE_LineStroke.h"

namespace Vyx::Symbols
{
enum SE_RenderPrimitiveKind : int
{
    SE_RenderPrimitive_Polyline = 0,
    SE_RenderPrimitive_Text = 2,
};

// A corner of a bounds rectangle.
struct SE_Point
{
    double x = 0.0, y = 0.0;
};

// An evaluated polyline of a line style, in screen units: x along the line,
// y across it (left of the line's direction positive).
struct SE_RenderPolyline
{
    std::vector<double> xy;
    SE_LineStroke stroke;
    int flags = 0;
};

// An evaluated text of a line style, in screen units.
struct SE_RenderText
{
    std::wstring text;
    double x = 0.0, y = 0.0;
    int color[4] = {0, 0, 0, 255}; // red, green, blue, alpha
    double height = 0.0;
    std::wstring font;
    int styleFlags = 0; // bit 0 bold, 1 italic, 2 underline, 3 overline
    double angleDegrees = 0.0;
    double obliqueDegrees = 0.0;
    double verticalCentring = 0.0; // filled by the renderer's RealizeStyleBounds
    SE_Point bounds[4];
};

// An evaluated line style: the primitives of one repetition, laid out along
// x, with the repeat and the two offsets in screen units.
struct SE_RenderLineStyle
{
    std::vector<SE_RenderPolyline> polylines;
    std::vector<SE_RenderText> texts;
    double repeat = 0.0;
    double startOffset = 0.0;
    double endOffset = 0.0;
    int wrapMode = 0;
    SE_Point bounds[4]; // min-min, max-min, max-max, min-max
    bool boundsRealized = false;

    int PrimitiveCount() const { return static_cast<int>(polylines.size() + texts.size()); }
};
} // namespace Vyx::Symbols
