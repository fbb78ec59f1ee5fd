/*
 * Turns incoming line-buffer wrappers into render items by one of two routes. ProcessAttribute
 * settles the matrix and then chooses: thin lines without antialiasing go to Hairlines, which
 * builds the geometry here, and the others go to the stylization engine, which widens them.
 * Hairlines fills two builders side by side, one for segments and one for dots, and HairlineItem
 * makes buffers, a mesh and an item from each. GetStyleLOD yields the key bit that
 * ProcessAttribute later looks up in the traversal state, so a change to one has to be matched in
 * the other.
 */
#include "symbolization/fragments/LineWeightFragment.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/StyleChannelHelper.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/renderers/SymbolRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"

namespace Vyx::Graphics
{
LineWeightFragment::LineWeightFragment()
{
    NameAs(u"LineWeightFragment");
    // The fragment takes its input from what SymbolizationFragment puts out and stores its result
    // under its own interface ID; these two IDs chain the stages.
    FirstInputCacheID(SymbolizationFragment::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    Objects::AutoPtr<Devices::InParameter> engine =
        new Devices::InParameter(this, SymbolizationFragment::SymbolEngineName(), Devices::AParameter::ePointer);
    Inputs().Add(engine.Get());
}

namespace
{
// True when a two-point contour is one point: within 0.01 pixels in x and y
// for screen-space lines, 0.0001 in x, y and z for model-space ones.
bool Coincide(const Symbols::LineBuffer::Point& p, const Symbols::LineBuffer::Point& q, bool screenSpace)
{
    // The tests are strict and made per axis: screen-space points 0.009 pixels apart in both x and
    // y coincide, while a gap of 0.02 in either one keeps the line. Screen-space points that
    // differ in depth alone count as one.
    const double limit = screenSpace ? 0.01 : 0.0001;
    return std::fabs(p.x - q.x) < limit && std::fabs(p.y - q.y) < limit &&
           (screenSpace || std::fabs(p.z - q.z) < limit);
}

// One hairline builder: vertices, their line mappings and, for the lines,
// the index pairs.
struct HairlineBuilder
{
    Devices::VertexBufferBuilder vertices;
    Devices::IndexBufferBuilder indices;
    Objects::AutoPtr<Devices::LineMappings> mappings;
    // The capacity passed in is the point count of the whole line buffer. A contour of n points
    // has n - 1 segments with two indices each, so twice the point count suffices: one contour of
    // 10 points uses 18 of the 20 indices reserved.
    HairlineBuilder(int capacity, Devices::AVertexFormat* format, uint64_t source)
        : vertices(capacity, format), indices(2 * capacity, false), mappings(new Devices::LineMappings(source))
    {
    }
};

// The item of one builder: its mesh (split past the device's primitive
// limit, with its line mappings attached) in a copy of the wrapper's source
// item, with the matrix and the wrapper's effect; null without vertices.
Objects::AutoPtr<Devices::RenderItem> HairlineItem(Devices::ADrawContext& context, LineBufferWrapper& wrapper,
                                                   Objects::SharedMatrix* matrix, HairlineBuilder& builder,
                                                   Objects::EPrimitiveType type, StyleChannelHelper* channels)
{
    Objects::AutoPtr<Devices::RenderItem> none;
    const bool indexed = type == Objects::EPRIMITIVE_LINELIST;
    if (builder.vertices.VertexCount() == 0 || (indexed && builder.indices.Count() == 0))
        return none;
    // The channels are written into the builder's vertices by way of the mappings, so this has to
    // happen before the vertices are turned into a device buffer.
    if (channels)
        channels->ProcessChannels(builder.vertices, *builder.mappings);
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> vb(builder.vertices.ToVertexBuffer(device));
    Objects::AutoPtr<Devices::AIndexBuffer> ib;
    if (indexed)
    {
        builder.indices.SetPrimitiveType(type);
        ib = builder.indices.ToIndexBuffer(device, false);
    }
    if (!vb || (indexed && !ib))
        return none;
    Objects::AutoPtr<Devices::IRenderGeom> mesh(LineWeightFragment::MakeMesh(device, type, vb.Get(), ib.Get()));
    if (!mesh)
        return none;
    if (builder.mappings->Count() > 0)
        mesh->LineIndexMapping(builder.mappings.Get());
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem());
    // Copy goes first, so that the mesh, effect and matrix set below it are the ones the item ends
    // up with.
    if (Devices::RenderItem* source = wrapper.GetRenderItem())
        item->Copy(*source);
    item->RenderGeometry(mesh.Get());
    item->EffectInst(wrapper.EffectInst());
    item->WorldMatrix(matrix);
    item->IgnoreParentTransform(true);
    return item;
}
} // namespace

LineWeightFragment::HairlineItems LineWeightFragment::Hairlines(Devices::ADrawContext& context,
                                                                LineBufferWrapper& wrapper,
                                                                Objects::SharedMatrix* matrix, bool screenSpace)
{
    HairlineItems made;
    Symbols::LineBuffer* lines = wrapper.GetLineBuffer();
    if (!lines || lines->PointCount() == 0)
        return made;
    auto* solid = wrapper.EffectInst() ? static_cast<Devices::SolidEffectInstance*>(wrapper.EffectInst()->GetInterface(
                                             Devices::SolidEffectInstance::InterfaceID()))
                                       : nullptr;
    const bool lineLength = solid && solid->LineLengthLODEnabled();
    const Devices::VertexField lengthField(Devices::eFieldFloat1, GeometryRenderer::kLineLengthUsage, -1,
                                           GeometryRenderer::kLineLengthIndex);
    Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition);
    if (lineLength && format)
    {
        // The length field is added to a local copy, which leaves the cached format as it is for
        // its other users; the cache is then asked for the extended format.
        Devices::AVertexFormat withLength(*format);
        withLength.AddField(lengthField);
        format = Devices::FormatCache::Acquire(withLength);
    }
    if (!format)
        return made;
    // With mapping integers on the lines, the source item's other channels
    // follow each hairline vertex from the source segment it names.
    auto* stylized = wrapper.GetRenderItem()
                         ? static_cast<StylizedLineItem<float>*>(wrapper.GetRenderItem()->GetInterface(
                               StylizedLineItem<float>::InterfaceID()))
                         : nullptr;
    // Contour triples win over segment triples when the buffer has both. The choice also decides
    // how the index k is computed for each vertex below.
    const bool perContour = lines->HasContourTriples();
    const bool perSegment = !perContour && lines->HasSegmentTriples();
    std::unique_ptr<StyleChannelHelper> channels;
    if (stylized && (perContour || perSegment) && stylized->GetEditableLineBuffer().VertexCount() > 0)
    {
        EditableLineBuffer& source = stylized->GetEditableLineBuffer();
        channels = std::make_unique<StyleChannelHelper>(source);
        const auto& fields = source.GetVertexFormat().Fields();
        const Devices::VertexField position(Devices::eFieldFloat3, Devices::eUsagePosition);
        Devices::AVertexFormat* carried = nullptr;
        // Position and line length are marked as skipped because this method writes them itself;
        // the other source fields are filled in later from the mappings. The carried format is
        // used only if at least one channel is mapped, else the helper is dropped and the vertices
        // keep the format chosen above.
        if (channels->IncludeChannels(fields.data(), int(fields.size())) &&
            channels->IncludeChannels(&position, 1, StyleChannelHelper::eSkip) &&
            (!lineLength || channels->IncludeChannels(&lengthField, 1, StyleChannelHelper::eSkip)))
            carried = channels->AcquireFormat(context.VirtualDevice());
        if (carried && channels->MappedCount() > 0)
            format = carried;
        else
            channels.reset();
    }
    const uint64_t source = reinterpret_cast<uintptr_t>(lines);
    HairlineBuilder segments(lines->PointCount(), format, source);
    HairlineBuilder dots(lines->PointCount(), format, source);
    const bool extraDots = wrapper.ExtraDots();
    const auto& triples = perContour ? lines->ContourTriples() : lines->SegmentTriples();
    for (int c = 0; c < lines->ContourCount(); ++c)
    {
        const Symbols::LineBuffer::Contour& contour = lines->ContourAt(c);
        // A contour with fewer than two points yields neither a segment nor a dot, even when extra
        // dots are on.
        if (contour.count < 2)
            continue;
        const float length = lineLength ? static_cast<float>(lines->ContourLength(c, screenSpace)) : 0.0f;
        // Adds a vertex, its contour's length and its mapping: segment i of
        // the contour (by the renderer's running index).
        auto add = [&](HairlineBuilder& to, const Symbols::LineBuffer::Point& p, int segment)
        {
            const int v = to.vertices.AddPosition(p.x, p.y, lines->TwoD() ? 0.0 : p.z);
            if (lineLength)
                to.vertices.SetField(v, GeometryRenderer::kLineLengthUsage, GeometryRenderer::kLineLengthIndex,
                                     &length, 1);
            // A contour of n points has n - 1 segments, so the running segment index is the point
            // index less one for each earlier contour. With contours of 3 and 4 points, the second
            // has first = 3 and c = 1, and its segment 0 gets index 2, just after segments 0 and 1
            // of the first contour.
            const size_t k = perContour ? size_t(c) : size_t(contour.first - c + segment);
            if ((perContour || perSegment) && k < triples.size())
            {
                Devices::LineMappings::Record r;
                r.firstOutput = r.lastOutput = v;
                r.sourceVertex0 = triples[k].a;
                r.sourceVertex1 = triples[k].b;
                r.lineIndex = triples[k].c;
                to.mappings->Add(r);
            }
            return v;
        };
        const Symbols::LineBuffer::Point& first = lines->PointAt(contour.first);
        // This dot is made whether or not extra dots are asked for, since a line of no length may
        // leave no pixel lit.
        if (contour.count == 2 && Coincide(first, lines->PointAt(contour.first + 1), screenSpace))
        {
            add(dots, first, 0);
            continue;
        }
        // The first vertex names segment 0, and each later one names the segment that ends at it.
        // A dot names the segment that starts at it, except the last dot, which has only the
        // segment before it. For three points the line vertices name segments 0, 0, 1 and the dots
        // 0, 1, 1.
        int previous = add(segments, first, 0);
        for (int i = 1; i < contour.count; ++i)
        {
            const Symbols::LineBuffer::Point& p = lines->PointAt(contour.first + i - 1);
            if (extraDots)
                add(dots, p, i - 1);
            const int current = add(segments, lines->PointAt(contour.first + i), i - 1);
            // Neighbouring segments share a vertex through the index pairs: three points in the
            // first contour give 0, 1, 1, 2. Each contour starts with a new vertex, so no pair
            // joins two contours.
            segments.indices.AddIndex(static_cast<uint32_t>(previous));
            segments.indices.AddIndex(static_cast<uint32_t>(current));
            previous = current;
        }
        if (extraDots)
            add(dots, lines->PointAt(contour.first + contour.count - 1), contour.count - 2);
    }
    made.lines = HairlineItem(context, wrapper, matrix, segments, Objects::EPRIMITIVE_LINELIST, channels.get());
    made.points = HairlineItem(context, wrapper, matrix, dots, Objects::EPRIMITIVE_POINTLIST, channels.get());
    return made;
}

// Integer division drops an incomplete primitive: 7 indices make 3 lines of a line list. A strip
// gains one primitive per further vertex, so 5 vertices make 4 lines or 3 triangles. Other types
// count as 0, for which MakeMesh does not split unless the device limit is negative.
int LineWeightFragment::PrimitiveCountOf(Objects::EPrimitiveType type, int count)
{
    switch (type)
    {
    case Objects::EPRIMITIVE_POINTLIST:
        return count;
    case Objects::EPRIMITIVE_LINELIST:
        return count / 2;
    case Objects::EPRIMITIVE_LINESTRIP:
        return count > 0 ? count - 1 : 0;
    case Objects::EPRIMITIVE_TRIANGLELIST:
        return count / 3;
    case Objects::EPRIMITIVE_TRIANGLESTRIP:
        return count > 1 ? count - 2 : 0;
    default:
        return 0;
    }
}

Devices::IRenderGeom* LineWeightFragment::MakeMesh(Devices::AVirtualDevice* device, Objects::EPrimitiveType type,
                                                    Devices::AVertexBuffer* vertices, Devices::AIndexBuffer* indices)
{
    if (!vertices)
        return nullptr;
    const int count = indices ? indices->ElementCount() : vertices->VertexCount();
    // Without a device the limit is the largest 32-bit int, which no primitive count can exceed,
    // so the result is a simple mesh.
    const int limit = device ? device->Caps().maxPrimitiveCount : 0x7FFFFFFF;
    if (PrimitiveCountOf(type, count) > limit)
        return new Devices::CoherentSplitMesh(type, vertices, indices, kSplitVertices);
    return new Devices::SimpleMesh(type, vertices, indices);
}

// Compares the line width with one pixel in the units of the lines. For model-space lines that
// size comes from the renderer, where SymbolizationFragment::GetStyleLOD stores it, so the value
// must be current by then; without an engine or renderer it is taken as 1. A width of 2 units at
// 2.5 units per pixel gives 1, at 0.5 units per pixel 0.
unsigned LineWeightFragment::GetStyleLOD(StyleGraphContext& context)
{
    double pixel = 1.0;
    if (!context.isScreenSpace)
    {
        StylizationEngine* engine = SymbolizationFragment::EngineOf(*this);
        SymbolRenderer* renderer = engine ? engine->Renderer() : nullptr;
        pixel = renderer ? renderer->GetScreenUnitsPerPixel() : 1.0;
    }
    return context.boundsModifier <= pixel ? 1u : 0u;
}

bool LineWeightFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                          CacheContainer& output)
{
    auto* wrapper =
        entry ? static_cast<LineBufferWrapper*>(entry->GetInterface(LineBufferWrapper::InterfaceID())) : nullptr;
    // Entries of other kinds, and wrappers met without a draw context, are passed on as they came.
    if (!wrapper || !context.drawContext)
    {
        output.AddAttribute(entry);
        return true;
    }
    Devices::ADrawContext& dc = *context.drawContext;
    // Screen-space lines: pixels back to the world.
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        wrapper->Matrix() ? new Objects::SharedMatrix(*wrapper->Matrix()) : new Objects::SharedMatrix());
    // The matrix is a new object, so overwriting it here leaves the wrapper's own matrix alone.
    // The inverse view-projection is set first and the pixel-to-device step is then combined with
    // it.
    if (context.isScreenSpace)
    {
        matrix->Set(dc.ViewLocaleProjInverse());
        StylizationEngine::AddScreenToNDCTransform(dc, matrix.Get());
    }
    auto* solid = wrapper->EffectInst() ? static_cast<Devices::SolidEffectInstance*>(wrapper->EffectInst()->GetInterface(
                                              Devices::SolidEffectInstance::InterfaceID()))
                                        : nullptr;
    const bool antialiased = solid && solid->AntialiasEnabled();
    LineStroke* stroke = wrapper->GetLineStroke();
    const double weight = stroke && stroke->Stroke() ? stroke->Stroke()->weight : 0.0;
    Devices::RenderItem* item = nullptr;
    // A line of at most one pixel is a hairline unless antialiased: its own
    // stroke says so, or the key bit of the widest stroke the graph knows.
    const bool thinKey = context.traversalState && (context.traversalState->StyleLOD() & 1u) != 0 &&
                         context.boundsModifier > 0.0;
    // A wrapper without a stroke has weight 0 and so counts as thin. The key bit counts only with
    // a positive bounds modifier, because an unset one of -1 also compares as at most one pixel in
    // GetStyleLOD.
    if (!antialiased && (weight <= 1.0 || thinKey))
    {
        HairlineItems hairlines = Hairlines(dc, *wrapper, matrix.Get(), context.isScreenSpace);
        for (Devices::RenderItem* made : {hairlines.lines.Get(), hairlines.points.Get()})
            if (made)
                output.AddAttribute(made);
    }
    else
    {
        // The renderer returns its result through item, which stays null without an engine; the
        // wrapper then yields no output. The width given to the state is rounded half up: 2.5
        // becomes 3 and 2.4 becomes 2.
        StylizationEngine* engine = SymbolizationFragment::EngineOf(*this);
        if (engine)
            engine->Render(dc, wrapper, matrix.Get(), item, context.isScreenSpace, nullptr);
        // The widened line is drawn at its stroke's whole pixel width.
        if (engine && stroke && stroke->Stroke() && context.traversalState)
            context.traversalState->LineWeight(static_cast<float>(std::floor(weight + 0.5)));
    }
    if (item)
    {
        // The reference that came with the item is given up only after the output has received it.
        output.AddAttribute(item);
        item->ReleaseRef();
    }
    return true;
}
} // namespace Vyx::Graphics
