#pragma once

#include <memory>

#include "platform/stylization/SE_Matrix.h"
#include "platform/stylization/SE_RenderPrimitives.h"
#include "platform/stylization/StylizationExport.h"
#include "platform/symbols/SymbolDefinition.h"

namespace Vyx::Symbols
{
class LineBuffer;
class SE_Renderer;
class StylizationParameter;

enum SE_RenderStyleType : int
{
    SE_RenderStyle_Line = 1,
};

// What evaluating a style needs: the scale of the symbol, the millimetre
// factor its sizes take (device or world, by the symbolization's size
// context), both factors, the pixel factor and the font engine.
struct SE_EvalContext
{
    SE_Matrix xform;
    double mm2su = 1.0;
    double mm2suDevice = 1.0;
    double mm2suWorld = 1.0;
    double px2su = 1.0;
    void* fontEngine = nullptr;
};

// What applying a style needs: the line (screen units), the renderer, and
// the parameter that gathers the output.
struct SE_ApplyContext
{
    LineBuffer* geometry = nullptr;
    SE_Renderer* renderer = nullptr;
    void* reserved = nullptr;
    StylizationParameter* parameter = nullptr;
};

// A line style of a symbol: its definition (millimetres) and, once
// evaluated, its render style (screen units). Apply lays the render style's
// primitives out along every contour of the line, one repetition every
// `repeat` screen units from `startOffset`, no repetition starting within
// `endOffset` of the end, at most the parameter's symbol limit per contour,
// and cuts each polyline piece that lies on the line (y = 0) out of the
// line itself, so that it follows the line's turns.
class VYX_STYLIZATION_API SE_Style
{
public:
    explicit SE_Style(const JexaModel::LineStyleDefinition& definition);
    SE_Style(const SE_Style& other) = default;
    SE_Style& operator=(const SE_Style&) = delete;
    ~SE_Style();

    SE_Style* Clone() const { return new SE_Style(*this); }
    int RenderStyleType() const { return SE_RenderStyle_Line; }
    const JexaModel::LineStyleDefinition& Definition() const { return mDefinition; }
    SE_RenderLineStyle* GetRenderStyle() { return &mRender; }
    const SE_RenderLineStyle* GetRenderStyle() const { return &mRender; }
    // The widest stroke of the evaluated polylines (screen units).
    double LineWidth() const;

    void Evaluate(const SE_EvalContext& context);
    void Apply(SE_ApplyContext* context);

private:
    JexaModel::LineStyleDefinition mDefinition;
    SE_RenderLineStyle mRender;
};
} // namespace Vyx::Symbols
