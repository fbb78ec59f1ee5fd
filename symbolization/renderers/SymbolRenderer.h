#pragma once

#include <atomic>

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/stylization/SE_Renderer.h"

namespace Vyx::Symbols
{
class LineBuffer;
}

namespace Vyx::Devices
{
class ADrawContext;
class AVertexFormat;
class AVirtualDevice;
class EffectInstance;
class IndexBufferBuilder;
class LineMappings;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// The base of the renderers through which line styles are drawn: the
// stylization library's renderer interface, plus what turns the gathered
// lines into device geometry (the vertex format, the widening, an effect
// instance per stroke) and the triangle winding. Reference counted.
//
// A renderer keeps per-widening state (the reverse flag, the units per
// pixel): one renderer serves one widening at a time. The engine hands each
// call its own copy (CloneRenderer) so that traversal threads never share
// one.
class VYX_GRAPHICS_API SymbolRenderer : public Symbols::SE_Renderer, public Objects::ARefCounted
{
public:
    SymbolRenderer();
    SymbolRenderer(const SymbolRenderer& other);
    SymbolRenderer& operator=(const SymbolRenderer&) = delete;
    ~SymbolRenderer() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // The number of live symbol renderers of every kind.
    static int CurObjectCount();

    // A new renderer of the same kind and settings (one reference held by
    // the caller's holder).
    virtual SymbolRenderer* CloneRenderer() const = 0;

    bool OnlyLineBody() const { return mOnlyLineBody; }
    void OnlyLineBody(bool only) { mOnlyLineBody = only; }
    bool NeedReverse() const { return mNeedReverse; }

    double GetDpi() const { return mDpi; }
    void SetDpi(double dpi) { mDpi = dpi; }
    virtual double GetMapScale() = 0;
    virtual double GetDrawingScale() = 0;
    virtual double GetMetersPerUnit() = 0;

    // The format of the renderer's vertices, from the device's format cache.
    virtual Devices::AVertexFormat* AcquireVertexFormat(Devices::ADrawContext& context) = 0;
    // Widens the contours of `lines` (screen units, y up) into triangles.
    virtual void ApplyLineWidth(Devices::ADrawContext& context, Symbols::LineBuffer* lines,
                                const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                                Devices::IndexBufferBuilder& indices, bool antialias, bool lineLength,
                                Devices::LineMappings* mappings, bool roundWeight) = 0;
    // The effect instance that draws a stroke (a new reference), or null.
    virtual Devices::EffectInstance* AcquireEffectInst(Devices::AVirtualDevice& device,
                                                        const Symbols::SE_LineStroke& stroke) = 0;

    // Recomputes the reverse flag from the device's cull mode and answers it.
    bool UpdateNeedReverse(Devices::ADrawContext& context);
    // The rule: cull mode 1 (none) never reverses; otherwise reverse when
    // front faces counter-clockwise differs from (cull mode equals 3).
    static bool ReverseFor(int cullMode, bool frontIsCounterClockwise);

protected:
    bool mOnlyLineBody = false;
    double mDpi = 48.0;
    bool mNeedReverse = false;

private:
    static std::atomic<int> sLive;
};
} // namespace Vyx::Graphics
