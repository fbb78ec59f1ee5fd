#pragma once

#include <memory>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/fragments/ISymbolLines.h"
#include "symbolization/resources/LineStroke.h"

namespace Vyx::Graphics
{
// One polyline buffer of the stylization library with its stroke, effect
// instance, matrix and source render item: what the symbolization
// fragments pass on and the engine renders. The wrapper owns its buffer; a
// copy gets a copy of the buffer (never one buffer deleted twice) and
// references on the other parts. The stylization fragments reach it through
// its ISymbolLines part.
class VYX_GRAPHICS_API LineBufferWrapper : public Objects::ARefCounted,
                                           public Objects::NetObjectCountImpl<LineBufferWrapper>,
                                           public ISymbolLines
{
    VYX_NET_OBJECT_COUNT(LineBufferWrapper);

public:
    LineBufferWrapper(Symbols::LineBuffer* buffer, LineStroke* stroke, Devices::EffectInstance* effect,
                      Objects::SharedMatrix* matrix, Devices::RenderItem* item);
    LineBufferWrapper(const LineBufferWrapper& other);
    LineBufferWrapper& operator=(const LineBufferWrapper& other);
    ~LineBufferWrapper() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Symbols::LineBuffer* GetLineBuffer() const { return mBuffer.get(); }
    // Takes the buffer over, deleting the previous one unless it is the same.
    void SetLineBuffer(Symbols::LineBuffer* buffer);
    LineStroke* GetLineStroke() const { return mStroke.Get(); }
    Devices::EffectInstance* EffectInst() const { return mEffect.Get(); }
    Objects::SharedMatrix* Matrix() const { return mMatrix.Get(); }
    void Matrix(Objects::SharedMatrix* matrix) { mMatrix = matrix; }
    Devices::RenderItem* GetRenderItem() const { return mItem.Get(); }
    // Whether its hairlines get a dot at every vertex (the "GenerateExtraDots"
    // input of the step that made the wrapper; true by default).
    bool ExtraDots() const { return mExtraDots; }
    void ExtraDots(bool dots) { mExtraDots = dots; }

    Symbols::LineBuffer* SymbolLineBuffer() const override { return GetLineBuffer(); }
    Objects::SharedMatrix* SymbolMatrix() const override { return Matrix(); }
    Objects::ARefCounted* WithLines(Symbols::LineBuffer* lines, Objects::SharedMatrix* matrix) const override;

private:
    unsigned mId;
    std::unique_ptr<Symbols::LineBuffer> mBuffer;
    Objects::AutoPtr<LineStroke> mStroke;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::AutoPtr<Objects::SharedMatrix> mMatrix;
    Objects::AutoPtr<Devices::RenderItem> mItem;
    bool mExtraDots = true;
};
} // namespace Vyx::Graphics
