#pragma once

#include <memory>
#include <vector>

#include "platform/stylization/SE_LineStroke.h"
#include "platform/stylization/SE_RenderPrimitives.h"
#include "platform/stylization/StylizationExport.h"

namespace Vyx::Symbols
{
class LineBuffer;

// A text a line style placed: what to write and the row-vector 4x4 matrix
// (M11 .. M44, row by row) that puts the text's own frame on the screen.
struct SE_TextPlacement
{
    SE_RenderText text;
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// What one application of styles to a line gathers: one output line buffer
// per distinct stroke (in the order first asked for) and the texts placed,
// until the caller detaches them; and the settings the styles read.
class VYX_STYLIZATION_API StylizationParameter
{
public:
    StylizationParameter();
    ~StylizationParameter();
    StylizationParameter(const StylizationParameter&) = delete;
    StylizationParameter& operator=(const StylizationParameter&) = delete;

    // The output buffer of a stroke; with `create` a new empty one is made
    // when the stroke has none (null otherwise).
    LineBuffer* OutputBuffer(const SE_LineStroke& stroke, bool create);

    int LineBufferCount() const { return static_cast<int>(mOutputs.size()); }
    // The first output buffer and its stroke, handed to the caller: call
    // DetachLineStroke first, then DetachLineBuffer, which removes the pair.
    SE_LineStroke* DetachLineStroke();
    LineBuffer* DetachLineBuffer();

    void AddTextPlacement(const SE_TextPlacement& placement) { mTexts.push_back(placement); }
    int TextNodeCount() const { return static_cast<int>(mTexts.size()); }
    // The first placed text, removed.
    SE_TextPlacement DetachTextNode();

    // Set when the source buffer carries mapping integers: every output
    // contour starts with these three.
    bool mappingFlag = false;
    int mapping[3] = {0, 0, 0};
    bool screenSpace = false;
    // The most repetitions of a style along one contour.
    int symbolLimit = 50000;

private:
    struct Output
    {
        SE_LineStroke stroke;
        std::unique_ptr<SE_LineStroke> detachedStroke;
        std::unique_ptr<LineBuffer> buffer;
    };
    std::vector<Output> mOutputs;
    std::vector<SE_TextPlacement> mTexts;
};
} // namespace Vyx::Symbols
