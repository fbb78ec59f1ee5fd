#pragma once

#include "symbolization/renderers/GeometryRenderer.h"

namespace Vyx::Graphics
{
// Widens like the geometry renderer (the same pieces, counts, triangles and
// stream-6 coordinates) but leaves every vertex of a cap, segment or join
// at the piece's anchor (the cap or join point, the segment's ends) and
// writes its offset over the half-width into stream 7 in every mode; the
// solid effect extrudes by it. Dots stay widened; no line-length channel.
class VYX_GRAPHICS_API HybridRenderer : public GeometryRenderer
{
public:
    HybridRenderer() = default;
    HybridRenderer(const HybridRenderer& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    SymbolRenderer* CloneRenderer() const override;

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
};
} // namespace Vyx::Graphics
