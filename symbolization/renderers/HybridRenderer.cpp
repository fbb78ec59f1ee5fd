/*
 * Emits the caps, segments and joins of widened lines in anchored mode, by raising the inherited
 * mAnchored flag around the base class's own emitters. The geometry itself is still built by
 * GeometryRenderer; the flag is the one thing passed to it beyond the arguments. EmitDot is not
 * among the wrapped emitters here. Because the flag is a plain member, one instance must not emit
 * pieces from two threads at once.
 */
#include "symbolization/renderers/HybridRenderer.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
Objects::UString* HybridRenderer::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.HybridRenderer");
    return id;
}

void* HybridRenderer::GetInterface(Objects::UString* id)
{
    // Compares pointers, not text: an equal string that is a different object does not match and
    // falls through to the base class.
    if (id == InterfaceID())
        return this;
    return GeometryRenderer::GetInterface(id);
}

Objects::UString* HybridRenderer::ClassName()
{
    return InterfaceID();
}

SymbolRenderer* HybridRenderer::CloneRenderer() const
{
    // The copy is a raw heap object that the caller has to take over.
    return new HybridRenderer(*this);
}

void HybridRenderer::EmitCap(const vec3<float>& point, const vec3<float>& offset, float halfWidth, float factor,
                             const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                             Devices::IndexBufferBuilder& indices, bool isStart, bool antialias, bool lineLength,
                             float contourLength)
{
    // Must be set before the base call, which takes no anchoring argument.
    mAnchored = true;
    GeometryRenderer::EmitCap(point, offset, halfWidth, factor, stroke, vertices, indices, isStart, antialias,
                              lineLength, contourLength);
    // Lowered again so that a piece emitted outside these wrappers, such as a dot, does not
    // inherit anchored mode.
    mAnchored = false;
}

void HybridRenderer::EmitSegment(const vec3<float>& start, const vec3<float>& end, const vec3<float>& offset,
                                 const vec3<float>& direction, float factor, bool hasPrevious, bool hasNext,
                                 const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                                 Devices::IndexBufferBuilder& indices, bool antialias, bool nearAxis, bool hairline,
                                 bool lineLength, float contourLength)
{
    mAnchored = true;
    GeometryRenderer::EmitSegment(start, end, offset, direction, factor, hasPrevious, hasNext, stroke, vertices,
                                  indices, antialias, nearAxis, hairline, lineLength, contourLength);
    mAnchored = false;
}

void HybridRenderer::EmitJoin(const vec3<float>& point, float halfWidth, float factor,
                              const vec3<float>& previousOffset, const vec3<float>& nextOffset,
                              const Symbols::SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                              Devices::IndexBufferBuilder& indices, bool antialias, bool lineLength,
                              float contourLength)
{
    mAnchored = true;
    // The qualified name bypasses virtual dispatch; an unqualified call would re-enter this
    // override without end.
    GeometryRenderer::EmitJoin(point, halfWidth, factor, previousOffset, nextOffset, stroke, vertices, indices,
                               antialias, lineLength, contourLength);
    mAnchored = false;
}
} // namespace Vyx::Graphics
