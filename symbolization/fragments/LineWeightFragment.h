#pragma once

#include "core/style/StyleFragment.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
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
    // One style-LOD bit: the lines are at most one pixel wide (the context's
    // bounds modifier at most 1 for screen-space lines, at most the engine
    // renderer's pixel size for model-space ones).
    int GetStyleLODbitCount() override { return 1; }
    unsigned GetStyleLOD(StyleGraphContext& context) override;
    // Marks the selection state: the node's lines carry line-index mappings.
    void LineProcessed(StyleGraphContext& context) override { MarkLineIndices(context); }

    // The hairline items of a wrapper, each copied from its source item with
    // the matrix and the wrapper's effect; either may be null.
    struct HairlineItems
    {
        Objects::AutoPtr<Devices::RenderItem> lines;  // the segments, a line list
        Objects::AutoPtr<Devices::RenderItem> points; // the dots, a point list
    };
    // Hairline geometry of the wrapper's buffer: its segments as a line list
    // and, when the wrapper asks for extra dots, a dot at every vertex (each
    // segment's start and each contour's end), so that line ends are lit
    // whatever the rasterizer leaves out. A contour of two coincident points
    // is a dot (within 0.01 pixels in x and y for screen-space lines, 0.0001
    // in x, y and z for model-space ones). With the effect's line-length
    // mode every vertex carries its contour's length (GeometryRenderer's
    // line-length field). Where the lines carry mapping integers, each mesh
    // gets its line mappings ("LineIndexMapping") and the source item's
    // channels. Past the device's primitive limit a mesh is split into parts.
    static HairlineItems Hairlines(Devices::ADrawContext& context, LineBufferWrapper& wrapper,
                                   Objects::SharedMatrix* matrix, bool screenSpace);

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
