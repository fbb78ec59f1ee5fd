#pragma once

#include "symbolization/renderers/GeometryRenderer.h"

namespace Vyx::Graphics
{
// Widens with the geometry renderer's driver but emits few, large
// triangles: round caps, joins and dots become squares or fans carrying UV
// (the position over the half-width in the piece's frame, whose unit
// circle is the round outline) and TriInfo (x 1 on triangles to cut), from
// which the line-style effect cuts the circle in the pixel stage. Vertex
// format 0x30001: position, UV (set 0), TriInfo (set 1).
class VYX_GRAPHICS_API ShaderRenderer : public GeometryRenderer
{
public:
    ShaderRenderer() = default;
    ShaderRenderer(const ShaderRenderer& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    SymbolRenderer* CloneRenderer() const override;

    Devices::AVertexFormat* AcquireVertexFormat(Devices::ADrawContext& context) override;
    // A new line-style effect instance of the stroke's colour and opacity
    // (its own per stroke, so that lines keep their colours); null when the
    // device cannot compile the effect.
    Devices::EffectInstance* AcquireEffectInst(Devices::AVirtualDevice& device,
                                                const Symbols::SE_LineStroke& stroke) override;

    void EmitCap(const vec3<float>& point, const vec3<float>& offset, float halfWidth, float factor,
                 const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                 Devices::IndexBufferBuilder& indices, bool isStart, bool antialias, bool lineLength,
                 float contourLength) override;
    void EmitSegment(const vec3<float>& start, const vec3<float>& end, const vec3<float>& offset,
                     const vec3<float>& direction, float factor, bool hasPrevious, bool hasNext,
                     const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                     Devices::IndexBufferBuilder& indices, bool antialias, bool nearAxis, bool hairline,
                     bool lineLength, float contourLength) override;
    void EmitJoin(const vec3<float>& point, float halfWidth, float factor, const vec3<float>& previousOffset,
                  const vec3<float>& nextOffset, const Symbols::SE_LineStroke& stroke,
                  Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices, bool antialias,
                  bool lineLength, float contourLength) override;
    void EmitDot(const vec3<float>& point, const vec3<float>& offset, float halfWidth,
                 const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                 Devices::IndexBufferBuilder& indices) override;
};
} // namespace Vyx::Graphics
