#include "symbolization/fragments/LineWeightFragment.h"

#include <algorithm>
#include <memory>

#include "core/nodes/AttributeLODList.h"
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
#include "symbolization/resources/LineBufferWrapper.h"

namespace Vyx::Graphics
{
LineWeightFragment::LineWeightFragment()
{
    NameAs(u"LineWeightFragment");
    FirstInputCacheID(SymbolizationFragment::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    Objects::AutoPtr<Devices::InParameter> engine =
        new Devices::InParameter(this, SymbolizationFragment::SymbolEngineName(), Devices::AParameter::ePointer);
    Inputs().Add(engine.Get());
}

Devices::RenderItem* LineWeightFragment::Hairlines(Devices::ADrawContext& context, LineBufferWrapper& wrapper,
                                                   Objects::SharedMatrix* matrix)
{
    Symbols::LineBuffer* lines = wrapper.GetLineBuffer();
    if (!lines || lines->PointCount() == 0)
        return nullptr;
    Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition);
    // With mapping integers on the lines, the source item's other channels
    // follow each hairline vertex from the source segment it names.
    auto* stylized = wrapper.GetRenderItem()
                         ? static_cast<StylizedLineItem<float>*>(wrapper.GetRenderItem()->GetInterface(
                               StylizedLineItem<float>::InterfaceID()))
                         : nullptr;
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
        if (channels->IncludeChannels(fields.data(), int(fields.size())) &&
            channels->IncludeChannels(&position, 1, StyleChannelHelper::eSkip))
            carried = channels->AcquireFormat(context.VirtualDevice());
        if (carried && channels->MappedCount() > 0)
            format = carried;
        else
            channels.reset();
    }
    Objects::AutoPtr<Devices::LineMappings> mappings(new Devices::LineMappings());
    Devices::VertexBufferBuilder vertices(lines->PointCount(), format);
    Devices::IndexBufferBuilder indices(2 * lines->PointCount(), false);
    for (int c = 0; c < lines->ContourCount(); ++c)
    {
        const Symbols::LineBuffer::Contour& contour = lines->ContourAt(c);
        for (int i = 0; i < contour.count; ++i)
        {
            const Symbols::LineBuffer::Point& p = lines->PointAt(contour.first + i);
            const int v = vertices.AddPosition(p.x, p.y, lines->TwoD() ? 0.0 : p.z);
            if (channels)
            {
                // The segment ending at the vertex (the first one for a
                // contour's start), by the renderer's running index.
                const size_t k = perContour ? size_t(c) : size_t(contour.first - c + std::max(0, i - 1));
                const auto& triples = perContour ? lines->ContourTriples() : lines->SegmentTriples();
                if (k < triples.size())
                {
                    Devices::LineMappings::Record r;
                    r.firstOutput = r.lastOutput = v;
                    r.sourceVertex0 = triples[k].a;
                    r.sourceVertex1 = triples[k].b;
                    r.lineIndex = triples[k].c;
                    mappings->Add(r);
                }
            }
            if (i > 0)
            {
                indices.AddIndex(static_cast<uint32_t>(v - 1));
                indices.AddIndex(static_cast<uint32_t>(v));
            }
        }
    }
    if (indices.Count() == 0)
        return nullptr;
    if (channels)
        channels->ProcessChannels(vertices, *mappings);
    indices.SetPrimitiveType(Objects::EPRIMITIVE_LINELIST);
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device));
    Objects::AutoPtr<Devices::AIndexBuffer> ib(indices.ToIndexBuffer(device, false));
    if (!vb || !ib)
        return nullptr;
    Objects::AutoPtr<Devices::IRenderGeom> mesh(MakeMesh(device, Objects::EPRIMITIVE_LINELIST, vb.Get(), ib.Get()));
    if (!mesh)
        return nullptr;
    if (channels && mappings->Count() > 0)
        mesh->LineIndexMapping(mappings.Get());
    auto* item = new Devices::RenderItem();
    item->AddRef();
    if (Devices::RenderItem* source = wrapper.GetRenderItem())
        item->Copy(*source);
    item->RenderGeometry(mesh.Get());
    item->EffectInst(wrapper.EffectInst());
    item->WorldMatrix(matrix);
    item->IgnoreParentTransform(true);
    return item;
}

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
    const int limit = device ? device->Caps().maxPrimitiveCount : 0x7FFFFFFF;
    if (PrimitiveCountOf(type, count) > limit)
        return new Devices::CoherentSplitMesh(type, vertices, indices, kSplitVertices);
    return new Devices::SimpleMesh(type, vertices, indices);
}

bool LineWeightFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                          CacheContainer& output)
{
    auto* wrapper =
        entry ? static_cast<LineBufferWrapper*>(entry->GetInterface(LineBufferWrapper::InterfaceID())) : nullptr;
    if (!wrapper || !context.drawContext)
    {
        output.AddAttribute(entry);
        return true;
    }
    Devices::ADrawContext& dc = *context.drawContext;
    // Screen-space lines: pixels back to the world.
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        wrapper->Matrix() ? new Objects::SharedMatrix(*wrapper->Matrix()) : new Objects::SharedMatrix());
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
    // A line of at most one pixel is a hairline unless antialiased.
    if (weight > 1.0 || antialiased)
    {
        Devices::AParameter* p = EffectiveInput(SymbolizationFragment::SymbolEngineName());
        auto* bound = p ? static_cast<Objects::IBaseInterface*>(p->AsPointer()) : nullptr;
        StylizationEngine* engine =
            bound ? static_cast<StylizationEngine*>(bound->GetInterface(StylizationEngine::InterfaceID()))
                  : StylizationEngine::FromSystem();
        if (engine)
            engine->Render(dc, wrapper, matrix.Get(), item, context.isScreenSpace, nullptr);
    }
    else
        item = Hairlines(dc, *wrapper, matrix.Get());
    if (item)
    {
        output.AddAttribute(item);
        item->ReleaseRef();
    }
    return true;
}
} // namespace Vyx::Graphics
