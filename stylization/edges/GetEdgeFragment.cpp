/*
 * Turns the items of a render node into line items showing feature edges, contours or glyph
 * outlines. RunInternal marks the node as pending; ProcessAttribute clears the previous results at
 * the first item, then sends text to TextContourItem and triangle meshes to MeshEdges. MeshEdges
 * takes the topology from the EdgeContainer, lets it fill positions and colours, and wraps them
 * with EdgeItem. Finished items go to the node's attribute cache when a separate output data type
 * is named, else to the output container. The pending mark is per thread, while the containers
 * stay attached to the node between runs.
 */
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
#include "platform/devices/buffers/IndexBuffer.h"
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
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "stylization/edges/DepthPull.h"
#include "stylization/edges/EdgeContainer.h"
#include "stylization/edges/ITextContour.h"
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

// A line item drawn with the stock solid effect; null when memory is short.
Objects::AutoPtr<Devices::EffectInstance> SolidInstance(Devices::AVirtualDevice* device, bool coloured)
{
    Devices::ARenderEffect* effect = Devices::AcquireEffect(device, Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
    if (auto* solid = instance ? static_cast<Devices::SolidEffectInstance*>(
                                     instance->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                               : nullptr)
    {
        solid->ColorSource(coloured ? Devices::eColorSourceVertices : Devices::eColorSourceInstance);
        solid->OpacityOverrideable(false);
        solid->VertexColorAlphaFlag(true);
    }
    return instance;
}

// Builds the drawable for one set of edge lines: a vertex buffer, a line mesh over it in which two
// consecutive positions make one line, a solid effect and a pulled matrix. The result is null when
// one of these cannot be made. Positions must not be empty, because the uncoloured path takes the
// address of the first one; publish checks this before calling.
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
            // Stride and offsets are counted in floats here, not bytes. With a stride of 4,
            // position at 0 and colour at 3, vertex 2 starts at float 8 and its colour goes into
            // float 11.
            float* v = &data[size_t(i) * size_t(stride)];
            v[pos] = positions[size_t(i)].x, v[pos + 1] = positions[size_t(i)].y, v[pos + 2] = positions[size_t(i)].z;
            // The packed colour is copied bit for bit; assigning it to the float slot would
            // convert the integer to a number and change its bytes.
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
    Objects::AutoPtr<Devices::EffectInstance> instance = SolidInstance(device, coloured);
    if (!lines || !instance)
        return nullptr;
    // At a point with w = 5 a bias of 0.01 lowers clip-space z by 0.05, which is 0.01 after the
    // division by w, so the pull in normalised depth is the same at each distance. The world
    // matrix must lead into the view locale, since that is the frame the projection starts from.
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        new (std::nothrow) Objects::SharedMatrix(PulledTowardsViewer(dc, world, bias)));
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem(source));
    if (!matrix || !item)
        return nullptr;
    item->RenderGeometry(lines.Get());
    item->EffectInst(instance.Get());
    item->WorldMatrix(matrix.Get());
    // The matrix set above is already the complete placement, so a parent transform applied on top
    // would move the lines twice.
    item->IgnoreParentTransform(true);
    item->Unselectable(true);
    return item;
}

// The glyph outlines of a text node as one line item: the curves sampled
// relative to their geometry offset, placed by the node's world matrix moved
// to that offset (computed in double precision) and pulled towards the
// viewer by `bias`. Null when the text has no outlines.
Objects::AutoPtr<Devices::RenderItem> TextContourItem(StyleGraphContext& context, ITextContour& text, float bias)
{
    ARenderNode* node = text.ContourNode();
    Objects::AutoPtr<Objects::ListOfCurves<float>> curves(node ? text.ContourCurves() : nullptr);
    if (!curves)
        return nullptr;
    Devices::ADrawContext& dc = *context.drawContext;
    Objects::APrimitiveContext sampling;
    sampling.ActivePrimitive(curves.Get());
    // Far from the origin floats are coarse: near 1,000,000 neighbouring values lie 0.0625 apart.
    // Sampled relative to an offset of 1,000,000, a point at 1,000,000.01 is written as about 0.01
    // and keeps its detail; the offset returns through the matrix below.
    sampling.Offset(curves->GeometryOffset());
    sampling.OffsetFlag(true);
    sampling.GeomLOD(context.traversalState ? context.traversalState->GeomLOD() : 15);
    Objects::ListOfInts counts;
    if (!sampling.ActiveSamplingCount(counts))
        return nullptr;
    const Objects::EPrimitiveType type = sampling.PrimitiveType();
    Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
    Devices::IndexBufferBuilder indices(64);
    if (!sampling.SamplePoints(&vertices, &indices, counts) || vertices.VertexCount() == 0)
        return nullptr;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device, 0, 3, 2, true));
    Objects::AutoPtr<Devices::AIndexBuffer> ib(indices.Count() > 0 ? indices.ToIndexBuffer(device, false, 0, 3, 2, true)
                                                                   : nullptr);
    if (!vb)
        return nullptr;
    // The mesh's box is that of its samples, in the frame they are written in.
    Objects::AutoPtr<Devices::SimpleMesh> mesh(new (std::nothrow) Devices::SimpleMesh(type, vb.Get(), ib.Get()));

    // The node's matrix, its translation replaced by the offset placed by it.
    Objects::SharedMatrix* own = node->WorldMatrix();
    Objects::ADevMatrix world = own ? own->Matrix() : Objects::ADevMatrix();
    const vec3<double> o = curves->GeometryOffset();
    // Translation sits in row 3. With a scale of 2 and a translation of 5 along x, an offset of 10
    // gives 10 x 2 + 5 = 25; a sample at 1 then lands at 1 x 2 + 25 = 27, just as the full point
    // 11 does under the unchanged matrix. Rows 0 to 2 stay as they are, so rotation and scale
    // still act on the samples.
    for (int c = 0; c < 3; ++c)
        world(3, c) = float(o.x * double(world(0, c)) + o.y * double(world(1, c)) + o.z * double(world(2, c)) +
                            double(world(3, c)));
    // PulledTowardsViewer multiplies by the view locale's projection, so a matrix that leads into
    // another locale has to be carried over before the pull.
    if (context.traversalState && context.traversalState->WorldLocale() != dc.ViewLocale())
        world = Objects::ALocaleStrategy::CalculateTransform(world, context.traversalState->WorldLocale(),
                                                             dc.ViewLocale());
    Objects::AutoPtr<Objects::SharedMatrix> matrix(
        new (std::nothrow) Objects::SharedMatrix(PulledTowardsViewer(dc, world, bias)));
    Objects::AutoPtr<Devices::EffectInstance> instance = SolidInstance(device, false);
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!mesh || !matrix || !instance || !item)
        return nullptr;
    item->RenderGeometry(mesh.Get());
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
    // The order of these calls is a contract: Flag and Number reach an input by its position from
    // kFirstParameter on, so inserting or moving a line makes later lookups read the wrong value.
    // New inputs belong at the end.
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

// A missing input reads as false, including those whose default is true, such as getContours.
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

// Marks the node for the length of the base class's run, in which ProcessAttribute picks the mark
// up. The earlier mark is put back afterwards, so that a run nested in another on the same thread
// leaves the outer one's state as it was. If no item was processed, the mark still goes and cannot
// reach a later run.
bool GetEdgeFragment::RunInternal(StyleGraphContext& context)
{
    ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr;
    ARenderNode* outer = tClearPending;
    tClearPending = node;
    const bool result = StyleFragment::RunInternal(context);
    tClearPending = outer;
    return result;
}

// Handles one entry and returns true on every path, so an entry that yields no lines is not
// reported as a failure. Text and triangle meshes are replaced by their lines, other geometry is
// passed on unchanged, and some entries are dropped, such as transparent items under
// onlyCareOpaque.
bool GetEdgeFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry, CacheContainer& output)
{
    ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr;
    // A node with a spatial cell is treated as no node: nothing is attached to it, its cache is
    // not used, and results go to the output container.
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
    // The first item of a run that regenerates the output: what the last
    // such run published goes.
    const bool firstOfRun = node && tClearPending == node;
    // Taken down at once, so that only the first item clears. Were it left, the second item would
    // erase the lines the first had just published.
    if (firstOfRun)
        tClearPending = nullptr;
    if (!connectivities)
    {
        connectivities = new (std::nothrow) LineConnectivityContainer;
        if (connectivities && node)
            node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(),
                                          connectivities.Get());
    }
    else if (firstOfRun)
        connectivities->Clear(eAllConnectivity);
    Objects::UString* dataType =
        OutputDataType(context.traversalState ? context.traversalState->InputType() : nullptr);
    AttributeCache* cache = node ? node->Attributes() : nullptr;
    // Clearing comes before the text and mesh checks, so old lines vanish even if this item
    // produces none.
    if (firstOfRun && dataType && cache)
        cache->ClearIDs(dataType, AttributeLODList::UnstylizedID(), kOutputDataLOD, 1);

    std::vector<Objects::AutoPtr<Devices::RenderItem>> produced;
    auto store = [&]()
    {
        for (auto& made : produced)
        {
            if (dataType && cache)
                cache->AddCache(dataType, AttributeLODList::UnstylizedID(), made.Get(), kOutputDataLOD, false, 1);
            else
                output.AddAttribute(made.Get());
        }
        return true;
    };

    // Text: the glyph outlines stand for the node; its other items go.
    if (auto* text = entry ? static_cast<ITextContour*>(entry->GetInterface(ITextContour::InterfaceID())) : nullptr)
    {
        if (Flag(eGetContours) && context.drawContext)
            if (Objects::AutoPtr<Devices::RenderItem> made = TextContourItem(context, *text, Number(eContourDepthBias)))
                produced.push_back(made);
        return store();
    }
    static Objects::UString* const textNode = Objects::Intern(u"ATextNode");
    if (node && node->GetInterface(textNode))
        return true;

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
    MeshEdges(context, *item, *mesh, *edges, *connectivities, produced);
    return store();
}

// The named data type of "outputDataType", or null when it is empty, names
// the node's own base data or the data type the run reads: this fragment
// never writes into (or clears) the node's own data or what it is reading.
Objects::UString* GetEdgeFragment::OutputDataType(Objects::UString* reading) const
{
    Devices::AParameter* p = InputCount() > 1 ? EffectiveInput(1) : nullptr;
    const wchar* name = p ? p->AsString() : nullptr;
    Objects::UString* type = name && name[0] ? Objects::Intern(name) : nullptr;
    // Names are compared as pointers, which relies on their being interned. A null result sends
    // the items to the output container instead of the cache.
    return type == AttributeLODList::BaseDataID() || type == reading ? nullptr : type;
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
        // The matrix is asked for in the view locale because EdgeItem later combines it with that
        // locale's projection. Without a traversal state the item's own matrix is used as it is.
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
            // The connectivity is given its item and attached to the line mesh before it is
            // registered; without polylines the item is still produced, only with no connectivity.
            // EdgeItem puts a SimpleMesh into each item it returns, which is what makes the cast
            // valid.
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
            // If the list cannot grow, the registration is undone, so the container keeps no
            // polylines for an item that is not handed on.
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
    // The contour pass is given only positions to fill. Colours left from the feature pass would
    // tint the contours whenever both counts happened to match, since EdgeItem goes by size alone.
    positions.clear();
    colors.clear();
    if (Flag(eGetContours))
    {
        Objects::AutoPtr<LineConnectivity> connectivity(new (std::nothrow) LineConnectivity(nullptr, eEdgeConnectivity));
        if (connectivity)
        {
            // The call is told whether feature edges were requested this time. The topology can
            // outlive a run, and an edge's feature bit stands for the last such request, so the
            // bit alone could be left over from an earlier run.
            topology->GetContour(dc, world, features, Flag(eIncludeHangingEdges),
                                 Flag(eExcludeContourCreviceEdges), Flag(eFlipParity), positions, *connectivity,
                                 Flag(eDoClipping), 180.0f, Flag(eJoinEdges));
            publish(connectivity, Number(eContourDepthBias));
        }
    }
}
} // namespace Vyx::Graphics
