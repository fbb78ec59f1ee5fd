#pragma once

#include "core/style/StyleFragment.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class AIndexBuffer;
class AVertexBuffer;
class AVirtualDevice;
class IRenderGeom;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class LineBufferWrapper;

// Turns line-buffer wrappers into drawable items: thick lines widened by the
// stylization engine's renderer, lines of at most one pixel (without
// antialiasing) as hairline line lists. Screen-space wrappers get the matrix
// that maps pixels back to the world. Input "SymbolEngine" (the system's
// engine when empty).
class VYX_GRAPHICS_API LineWeightFragment : public StyleFragment
{
public:
    LineWeightFragment();
    LineWeightFragment(const LineWeightFragment& other) = default;

    VYX_CLASS_IDENTITY(LineWeightFragment, u"LineWeightFragment", StyleFragment)
    VYX_CLONE_COPY(LineWeightFragment)

    bool IsViewDependent() override { return true; }

    // Line-list geometry of the wrapper's buffer, as an item copied from its
    // source item with its matrix and effect (a new reference), or null.
    // Past the device's primitive limit the lines are split into parts.
    static Devices::RenderItem* Hairlines(Devices::ADrawContext& context, LineBufferWrapper& wrapper,
                                          Objects::SharedMatrix* matrix);

    // Vertices of each part of a split mesh.
    static constexpr int kSplitVertices = 65536;
    // The primitives that `count` indices (or vertices) make in the type.
    static int PrimitiveCountOf(Objects::EPrimitiveType type, int count);
    // A mesh over the buffers (a new object, no reference yet): split into
    // parts of kSplitVertices vertices when its primitives exceed the
    // device's limit, else one simple mesh. Null without vertices.
    static Devices::IRenderGeom* MakeMesh(Devices::AVirtualDevice* device, Objects::EPrimitiveType type,
                                          Devices::AVertexBuffer* vertices, Devices::AIndexBuffer* indices);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
