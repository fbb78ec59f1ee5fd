#pragma once

#include <memory>
#include <vector>

#include "platform/stylization/SE_LineStroke.h"
#include "platform/stylization/SE_RenderPrimitives.h"
#include "platform/stylization/StylizationExport.h"

namespace Vyx::Objects
{
class ARefCounted;
}

namespace Vyx::Symbols
{
class LineBuffer;

// What one application of styles to a line gathers: one output line buffer
// per distinct stroke (in the order first asked for) and the text nodes the
// renderer made of the styles' texts, until the caller detaches them; and
// the settings the styles read.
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

    // Keeps a text node (one reference, taken here; null is ignored).
    void AddTextNode(Objects::ARefCounted* node);
    int TextNodeCount() const { return static_cast<int>(mTexts.size()); }
    // The first text node, removed; the caller takes over its reference.
    // Null when there is none.
    Objects::ARefCounted* DetachTextNode();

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
    // Each holds one reference, released by the destructor unless detached.
    std::vector<Objects::ARefCounted*> mTexts;
};
} // namespace Vyx::Symbols
