/*
 * Gathers line output by stroke and text nodes by reference until the caller detaches them from
 * the front, oldest first. Whatever is left is freed with the object.
 */
#include "platform/stylization/StylizationParameter.h"

#include "platform/objects/model/ARefCounted.h"
#include "platform/stylization/LineBuffer.h"

namespace Vyx::Symbols
{
namespace
{
bool SameStroke(const SE_LineStroke& a, const SE_LineStroke& b)
{
    // Weights are compared exactly, so even a tiny difference opens another output.
    return a.color == b.color && a.weight == b.weight && a.startCap == b.startCap && a.join == b.join &&
           a.miterLimit == b.miterLimit && a.endCap == b.endCap;
}
} // namespace

StylizationParameter::StylizationParameter() = default;
StylizationParameter::~StylizationParameter()
{
    for (Objects::ARefCounted* node : mTexts)
        node->ReleaseRef();
}

// The returned pointer stays valid as outputs are added, because each buffer is held on the heap.
LineBuffer* StylizationParameter::OutputBuffer(const SE_LineStroke& stroke, bool create)
{
    for (Output& o : mOutputs)
        if (o.buffer && SameStroke(o.stroke, stroke))
            return o.buffer.get();
    if (!create)
        return nullptr;
    Output o;
    o.stroke = stroke;
    o.buffer = std::make_unique<LineBuffer>(16, 3, true);
    mOutputs.push_back(std::move(o));
    return mOutputs.back().buffer.get();
}

SE_LineStroke* StylizationParameter::DetachLineStroke()
{
    if (mOutputs.empty())
        return nullptr;
    Output& o = mOutputs.front();
    if (!o.detachedStroke)
        o.detachedStroke = std::make_unique<SE_LineStroke>(o.stroke);
    // The output keeps its own stroke, so detaching leaves later matching intact. The caller owns
    // the copy.
    return o.detachedStroke.release();
}

LineBuffer* StylizationParameter::DetachLineBuffer()
{
    if (mOutputs.empty())
        return nullptr;
    LineBuffer* buffer = mOutputs.front().buffer.release();
    // Erasing also drops the stroke, which is why it must be detached first.
    mOutputs.erase(mOutputs.begin());
    return buffer;
}

void StylizationParameter::AddTextNode(Objects::ARefCounted* node)
{
    if (!node)
        return;
    mTexts.push_back(node);
    node->AddRef();
}

Objects::ARefCounted* StylizationParameter::DetachTextNode()
{
    if (mTexts.empty())
        return nullptr;
    // The reference taken by AddTextNode passes to the caller, so no release happens here.
    Objects::ARefCounted* first = mTexts.front();
    mTexts.erase(mTexts.begin());
    return first;
}
} // namespace Vyx::Symbols
