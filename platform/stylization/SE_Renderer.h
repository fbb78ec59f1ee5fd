#pragma once

#include "platform/stylization/SE_LineStroke.h"
#include "platform/stylization/SE_Matrix.h"
#include "platform/stylization/SE_RenderPrimitives.h"
#include "platform/stylization/StylizationExport.h"

namespace Vyx::Symbols
{
class LineBuffer;
class StylizationParameter;

// What a line style asks of whoever draws it. Points handed over are in the
// renderer's screen units, y pointing up when YPointsUp says so.
class VYX_STYLIZATION_API SE_Renderer
{
public:
    SE_Renderer() = default;
    virtual ~SE_Renderer() = default;

    // Copies the contours of `lines` (mapped by `transform` when given) into
    // the parameter's output buffer of the stroke; `append` continues that
    // buffer's current contour with the first contour.
    virtual void DrawScreenPolyline(LineBuffer* lines, StylizationParameter* parameter, const SE_Matrix* transform,
                                    const SE_LineStroke& stroke, bool append) = 0;
    // The same for the stretch of each contour whose x lies in [startX, endX].
    virtual void DrawScreenPolylineWithBounds(LineBuffer* lines, StylizationParameter* parameter,
                                              const SE_Matrix* transform, const SE_LineStroke& stroke,
                                              double startX, double endX) = 0;
    // A text placed at (x, y, z), mapped by `transform` when `transformPoint`.
    virtual void DrawScreenText(SE_RenderText& text, const SE_Matrix* transform, double x, double y, double z,
                                bool transformPoint, StylizationParameter* parameter) = 0;
    // Fills in the bounds of the style's texts and of the style.
    virtual void RealizeStyleBounds(SE_RenderLineStyle* style) = 0;

    virtual bool YPointsUp() = 0;
    virtual double GetScreenUnitsPerMillimeterDevice() = 0;
    virtual double GetScreenUnitsPerMillimeterWorld() = 0;
    virtual double GetScreenUnitsPerPixel() = 0;
    virtual void SetScreenUnitsPerPixel(double units) = 0;
    // The font engine texts are measured with; none here.
    virtual void* GetRSFontEngine() { return nullptr; }
};
} // namespace Vyx::Symbols
