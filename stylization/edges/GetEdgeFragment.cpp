#include "stylization/edges/GetEdgeFragment.h"

#include <cstring>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/edges/DepthPull.h"
#include "stylization/edges/EdgeContainer.h"
#include "stylization/edges/TempEdge.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
namespace
{
// The node whose run of this fragment regenerates its output on this thread:
// its connectivity container is emptied at the first item of the run.
thread_local ARenderNode* tClearPending = nullptr;

Objects::UString* OutputDataTypeName()
{
    static Objects::UString* const id = Objects::Intern(u"outputDataType");
    return id;
}

// A bool or float input with its value, flagged set and changed, not sharable.
void AddInput(StyleFragment& fragment, const char16_t* name, int type, float value)
{
    auto* p = new (std::nothrow) Devices::InParameter(&fragment, Objects::Intern(name), type);
    if (!p)
        return;
    Objects::AutoPtr<Devices::InParameter> holder(p);
    if (type == Devices::AParameter::eBool)
        p->AsBool(value != 0.0f);
    else
        p->AsFloat(value);
    p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    p->IsNotSharableParam(true);
    fragment.Inputs().Add(p);
}

Objects::AutoPtr<Devices::RenderItem> EdgeItem(StyleGraphContext& context, Devices::RenderItem& source,
                                               Devices::SimpleMesh& mesh, const std::vector<vec3<float>>& positions,
                                               const std::vector<uint32_t>& colors, float bias,
                                               const Objects::ADevMatrix& world)
{
    Devices::ADrawContext& dc = *context.drawContext;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    const int count = int(positions.size());
    const bool coloured = !colors.empty() && colors.size() == positions.size();
    Objects::AutoPtr<Devices::AVertexBuffer> vertices;
    if (coloured)
    {
        Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColor);
        const int stride = format->Stride(0);
        const int pos = format->OffsetOfSemantic(Devices::eUsagePosition);
        const int col = format->OffsetOfSemantic(Devices::eUsageColor);
        std::vector<float> data;
        try
        {
            data.resize(size_t(count) * size_t(stride));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        for (int i = 0; i < count; ++i)
        {
            float* v = &data[size_t(i) * size_t(stride)];
            v[pos] = positions[size_t(i)].x, v[pos + 1] = positions[size_t(i)].y, v[pos + 2] = positions[size_t(i)].z;
            std::memcpy(&v[col], &colors[size_t(i)], 4);
        }
        vertices = Devices::BufferCache::CreateVertexBuffer(format, count, data.data(), 0, 3, 2, device);
    }
    else
        vertices = Devices::BufferCache::CreatePositionBuffer(count, &positions[0].x, device);
    if (!vertices)
        return nullptr;
    Objects::AutoPtr<Devices::SimpleMesh> lines(
        new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices.Get(), nullptr, &mesh.ModelBox()));
    Devices::ARenderEffect* effect = Devices::AcquireEffect(device, Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
    if (!lines || !instance)
        return nullptr;
    if (auto* solid = static_cast<Devices::SolidEffectInstance*>(
            instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
    {
        solid->ColorSource(coloured ? Devices::eColorSourceVertices : Devices::eColorSourceInstance);
        solid->OpacityOverrideable(false);
        solid->VertexColorAlphaFlag(true);
    }
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        new (std::nothrow) Objects::SharedMatrix(PulledTowardsViewer(dc, world, bias)));
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem(source));
    if (!matrix || !item)
        return nullptr;
    item->RenderGeometry(lines.Get());
    item->EffectInst(instance.Get());
    item->WorldMatrix(matrix.Get());
    item->IgnoreParentTransform(true);
    item->Unselectable(true);
    return item;
}
} // namespace

GetEdgeFragment::GetEdgeFragment()
{
    NameAs(u"GetEdgeFragment");
    FirstOutputCacheID(InterfaceID());
    if (auto* type = new (std::nothrow) Devices::InParameter(this, OutputDataTypeName(), Devices::AParameter::eString))
    {
        Objects::AutoPtr<Devices::InParameter> holder(type);
        type->AsString(u"");
        Inputs().Add(type);
    }
    using P = Devices::AParameter;
    AddInput(*this, u"getContours", P::eBool, 1);
    AddInput(*this, u"getFeatureEdges", P::eBool, 1);
    AddInput(*this, u"includeHangingEdges", P::eBool, 1);
    AddInput(*this, u"excludeContourCreviceEdges", P::eBool, 0);
    AddInput(*this, u"flipParity", P::eBool, 0);
    AddInput(*this, u"onlyCareOpaque", P::eBool, 0);
    AddInput(*this, u"shadingNormalAngle", P::eFloat, 44.0f);
    AddInput(*this, u"creaseAngle", P::eFloat, 44.0f);
    AddInput(*this, u"contourDepthBias", P::eFloat, kEdgeDepthBias);
    AddInput(*this, u"doClipping", P::eBool, 1);
    AddInput(*this, u"joinStrokeAngle", P::eFloat, 45.0f);
    AddInput(*this, u"joinEdges", P::eBool, 0);
}

// Inputs are found by position: a graph gives its fragments' parameters
// names of their own.
Devices::AParameter* GetEdgeFragment::Parameter(int index) const
{
    const int i = kFirstParameter + index;
    return i < InputCount() ? EffectiveInput(i) : nullptr;
}

bool GetEdgeFragment::Flag(int index) const
{
    Devices::AParameter* p = Parameter(index);
    return p && p->AsBool();
}

float GetEdgeFragment::Number(int index) const
{
    Devices::AParameter* p = Parameter(index);
    return p ? p->AsFloat() : 0.0f;
}

bool GetEdgeFragment::RunInternal(StyleGraphContext& context)
{
    ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr;
    ARenderNode* outer = tClearPending;
    tClearPending = node;
    const bool result = StyleFragment::RunInternal(context);
    tClearPending = outer;
    return result;
}

bool GetEdgeFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry, CacheContainer& output)
{
    ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr;
    if (node && node->SpatialCell())
        node = nullptr;
    // Without a node the containers live for this call only.
    Objects::AutoPtr<EdgeContainer> edges;
    Objects::AutoPtr<LineConnectivityContainer> connectivities;
    if (node)
    {
        edges = static_cast<EdgeContainer*>(node->GetAttachmentRefCountedData(EdgeContainer::InterfaceID()));
        connectivities = static_cast<LineConnectivityContainer*>(
            node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
    }
    if (!edges)
    {
        edges = new (std::nothrow) EdgeContainer;
        if (edges && node)
            node->AddRefCountedAttachment(EdgeContainer::InterfaceID(), edges.Get());
    }
    if (!connectivities)
    {
        connectivities = new (std::nothrow) LineConnectivityContainer;
        if (connectivities && node)
            node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(),
                                          connectivities.Get());
    }
    else if (node && tClearPending == node)
        connectivities->Clear(eAllConnectivity);
    if (node && tClearPending == node)
        tClearPending = nullptr;

    auto* item = entry ? static_cast<Devices::RenderItem*>(entry->GetInterface(Devices::RenderItem::InterfaceID()))
                       : nullptr;
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (auto* lod = geometry ? static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID()))
                             : nullptr)
        geometry = lod->BestMesh();
    auto* mesh = geometry
                     ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                     : nullptr;
    const int type = mesh ? (int(mesh->PrimitiveType()) & 0xfff) : 0;
    if (!mesh || mesh->VertexCount() <= 0 ||
        (type != Objects::EPRIMITIVE_TRIANGLELIST && type != Objects::EPRIMITIVE_TRIANGLESTRIP))
    {
        output.AddAttribute(entry);
        return true;
    }
    if (Flag(eOnlyCareOpaque) && item->EffectInst() && context.drawContext &&
        item->EffectInst()->IsTransparent(*context.drawContext))
        return true;
    if (!edges || !connectivities || !context.drawContext)
        return true;
    std::vector<Objects::AutoPtr<Devices::RenderItem>> produced;
    MeshEdges(context, *item, *mesh, *edges, *connectivities, produced);

    Devices::AParameter* dataType = InputCount() > 1 ? EffectiveInput(1) : nullptr;
    const wchar* typeName = dataType ? dataType->AsString() : nullptr;
    AttributeCache* cache = node ? node->Attributes() : nullptr;
    for (auto& made : produced)
    {
        if (typeName && typeName[0] && cache)
            cache->AddCache(Objects::Intern(typeName), AttributeLODList::UnstylizedID(), made.Get(), 15, false, 1);
        else
            output.AddAttribute(made.Get());
    }
    return true;
}

void GetEdgeFragment::MeshEdges(StyleGraphContext& context, Devices::RenderItem& item, Devices::SimpleMesh& mesh,
                                EdgeContainer& edges, LineConnectivityContainer& connectivities,
                                std::vector<Objects::AutoPtr<Devices::RenderItem>>& produced)
{
    if (!mesh.VertexBuffer())
        return;
    TempEdge* topology = edges.Edges(mesh);
    if (!topology)
        return;
    Devices::ADrawContext& dc = *context.drawContext;
    Objects::ADevMatrix world;
    if (context.traversalState)
    {
        Objects::AutoPtr<Objects::SharedMatrix> matrix = context.traversalState->GetItemMatrix(item, dc.ViewLocale());
        if (matrix)
            world = matrix->Matrix();
    }
    else if (Objects::SharedMatrix* own = item.WorldMatrix())
        world = own->Matrix();

    std::vector<vec3<float>> positions;
    std::vector<uint32_t> colors;
    auto publish = [&](Objects::AutoPtr<LineConnectivity>& connectivity, float bias)
    {
        if (positions.empty())
            return;
        Objects::AutoPtr<Devices::RenderItem> made = EdgeItem(context, item, mesh, positions, colors, bias, world);
                if (!made)
            return;
        if (connectivity->PolylineCount() > 0)
        {
            connectivity->RenderItem(made.Get());
            connectivity->SetAttachment(*static_cast<Devices::SimpleMesh*>(made->RenderGeometry()));
            connectivities.AddConnectivity(connectivity.Get());
        }
        try
        {
            produced.push_back(made);
        }
        catch (const std::bad_alloc&)
        {
            connectivities.RemoveConnectivity(made.Get());
        }
    };
    const bool features = Flag(eGetFeatureEdges);
    if (features)
    {
        Objects::AutoPtr<LineConnectivity> connectivity(new (std::nothrow) LineConnectivity(nullptr, eEdgeConnectivity));
        if (connectivity)
        {
            topology->GetFeatureEdges(dc, world, Flag(eIncludeHangingEdges), Number(eCreaseAngle),
                                      Number(eShadingNormalAngle), positions, colors, *connectivity,
                                      Flag(eDoClipping), Number(eJoinStrokeAngle));
            publish(connectivity, 0.0f);
        }
    }
    positions.clear();
    colors.clear();
    if (Flag(eGetContours))
    {
        Objects::AutoPtr<LineConnectivity> connectivity(new (std::nothrow) LineConnectivity(nullptr, eEdgeConnectivity));
        if (connectivity)
        {
            topology->GetContour(dc, world, features, Flag(eIncludeHangingEdges),
                                 Flag(eExcludeContourCreviceEdges), Flag(eFlipParity), positions, *connectivity,
                                 Flag(eDoClipping), 180.0f, Flag(eJoinEdges));
            publish(connectivity, Number(eContourDepthBias));
        }
    }
}
} // namespace Vyx::Graphics
