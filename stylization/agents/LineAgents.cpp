/*
 * Holds two agents that go through the render items of a visited node: one writes line ids into
 * the vertices' texture coordinates, the other prints polylines to the debug output. Both get the
 * node and the mesh from the same helpers and look up connectivity in a container attached to the
 * node. For the numbering agent, BeginPass resets the counters, Visit hands line-list meshes to
 * NumberLines, and EndPass copies the segment count into an input parameter, which is therefore
 * current only after EndPass.
 */
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/OS.h"
#include "stylization/agents/ConnectivityTestAgent.h"
#include "stylization/agents/LineIDAgent.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
namespace
{
// The node of a state both agents work on: none for an occluded state, a
// state without node or a spatial cell.
ARenderNode* VisitedNode(TraversalState* state)
{
    if (!state || (state->CullingState() & CullState::Occluded))
        return nullptr;
    ARenderNode* node = state->RenderNode();
    return node && !node->SpatialCell() ? node : nullptr;
}

// Finds the SimpleMesh behind an item: the geometry itself, or else the level an LODMesh gives for
// the state's LOD. The result is null when the item, geometry, level or interface is missing, so
// callers must test it.
Devices::SimpleMesh* MeshOf(Devices::IRenderItem* item, TraversalState& state)
{
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (!geometry)
        return nullptr;
    if (auto* mesh = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID())))
        return mesh;
    auto* lod = static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID()));
    Devices::IRenderGeom* level = lod ? lod->MeshByLOD(float(state.LOD())) : nullptr;
    return level ? static_cast<Devices::SimpleMesh*>(level->GetInterface(Devices::SimpleMesh::InterfaceID()))
                 : nullptr;
}

// Null when the node has no such attachment: numbering then falls back to single segments, and the
// diagnostic agent prints nothing for the node.
LineConnectivityContainer* ConnectivitiesOf(ARenderNode& node)
{
    return static_cast<LineConnectivityContainer*>(
        node.GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
}
} // namespace

LineIDAgent::LineIDAgent()
{
    // A parameter the input set refuses is still owned here and has to be deleted. Numbering works
    // without it, since EndPass looks it up again and skips it when absent.
    if (auto* p = new (std::nothrow) Devices::AParameter(LineCountName(), Devices::AParameter::eInt))
        if (!Inputs().Add(p))
            p->Delete();
}

Objects::UString* LineIDAgent::LineCountName()
{
    static Objects::UString* const id = Objects::Intern(u"LineCount");
    return id;
}

bool LineIDAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mSegmentCount = 0;
    mNextID = 1;
    return false;
}

void LineIDAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    if (Devices::AParameter* p = Inputs()[LineCountName()])
    {
        p->AsInt(mSegmentCount);
        p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    }
}

EAgentControl LineIDAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = VisitedNode(state);
    if (!node)
        return eContinue;
    LineConnectivityContainer* container = ConnectivitiesOf(*node);
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::SimpleMesh* mesh = MeshOf(item, *state);
        // Only the low 12 bits of the type are compared, so higher bits cannot hide a line list.
        // Strips are passed over because NumberLines takes positions in pairs.
        if (!mesh || (int(mesh->PrimitiveType()) & 0xfff) != Objects::EPRIMITIVE_LINELIST)
            continue;
        NumberLines(*mesh, container ? container->GetConnectivity(item) : nullptr);
    }
    return eContinue;
}

// Every two consecutive positions form one segment, and the segments of a polyline share an id.
// Without connectivity, 6 positions get the ids n, n, n+1, n+1, n+2, n+2 and raise the segment
// count by 3.
void LineIDAgent::NumberLines(Devices::SimpleMesh& mesh, LineConnectivity* connectivity)
{
    Devices::AVertexBuffer* vertices = mesh.VertexBuffer();
    Devices::AVertexFormat* format = vertices ? vertices->VertexFormat() : nullptr;
    if (!format)
        return;
    if (!format->Contains(Devices::eUsageTexCoord))
    {
        Devices::AVertexBuffer* wider =
            Devices::MeshSupplement::AddField(vertices, Devices::eUsageTexCoord, Devices::eFieldFloat2, true, false);
        if (!wider)
            return;
        // The format must be read again from the new buffer, because the field's index, stream and
        // offset below have to describe the new layout.
        mesh.VertexBuffer(wider);
        vertices = wider;
        format = wider->VertexFormat();
    }
    const int field = format->IndexOf(Devices::eUsageTexCoord);
    if (field < 0 || format->Field(field).SizeInWords() < 2)
        return;
    const int stream = format->Field(field).stream;
    const int offset = format->Field(field).offset;
    const int stride = vertices->Stride(stream);
    const int count = vertices->VertexCount();
    Devices::AIndexBuffer* indices = mesh.IndexBuffer();
    // A line-list position names a vertex directly, or through the indices.
    const int positions = indices ? indices->ElementCount() : count;
    // The guard holds the buffer's lock while it is mapped, written and unmapped, and also
    // releases it on the early return when mapping fails.
    std::lock_guard guard(vertices->Lock());
    auto* data = static_cast<float*>(vertices->Map(stream, Devices::eMapWrite));
    if (!data)
        return;
    auto write = [&](int position, float id)
    {
        if (position < 0 || position >= positions)
            return;
        const uint32_t v = indices ? indices->Index(position) : uint32_t(position);
        if (v >= uint32_t(count))
            return;
        // Stride and offset count floats here, as they are added to a float pointer. A vertex that
        // several lines share through the indices keeps the id written last.
        float* p = data + size_t(v) * size_t(stride) + size_t(offset);
        p[0] = p[1] = id;
    };
    if (connectivity)
    {
        for (int i = 0; i < connectivity->PolylineCount(); ++i)
        {
            const int s = connectivity->GetPolyline(i)[0], e = connectivity->GetPolyline(i)[1];
            // For an open line, s = 0 and e = 5 visits 0, 2 and 4. The extra step of a closed line
            // matters when e - s is even: s = 0 and e = 6 then visits 6 as well and writes
            // positions 6 and 7.
            const int end = e + (connectivity->IsClosed(i) ? 1 : 0);
            for (int v = s; v < end; v += 2)
            {
                write(v, float(mNextID));
                write(v + 1, float(mNextID));
                ++mSegmentCount;
            }
            ++mNextID;
        }
    }
    else
        for (int k = 0; k < positions / 2; ++k)
        {
            write(2 * k, float(mNextID));
            write(2 * k + 1, float(mNextID));
            ++mSegmentCount;
            ++mNextID;
        }
    vertices->UnMap(stream);
}

bool ConnectivityTestAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    return false;
}

void ConnectivityTestAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
}

EAgentControl ConnectivityTestAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = VisitedNode(state);
    LineConnectivityContainer* container = node ? ConnectivitiesOf(*node) : nullptr;
    if (!container)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
        const int type = geometry ? (int(geometry->PrimitiveType()) & 0xfff) : 0;
        if (type != Objects::EPRIMITIVE_LINELIST && type != Objects::EPRIMITIVE_LINESTRIP)
            continue;
        Devices::SimpleMesh* mesh = MeshOf(item, *state);
        LineConnectivity* connectivity = mesh ? container->GetConnectivity(item) : nullptr;
        if (!connectivity || connectivity->PolylineCount() == 0)
            continue;
        wchar text[1000];
        OS::swprintf_s(text, u"\nStart Connectivity %d", mesh->VertexBuffer() ? mesh->VertexBuffer()->VertexCount() : 0);
        OutputDebugStringW(text);
        for (int p = 0; p < connectivity->PolylineCount(); ++p)
        {
            // Only the low 32 bits of the item's address are printed, as a tag to tell the items
            // apart.
            OS::swprintf_s(text, u"\nCI: s: %d e: %d ri %x", connectivity->GetPolyline(p)[0],
                           connectivity->GetPolyline(p)[1], unsigned(reinterpret_cast<uintptr_t>(item)));
            OutputDebugStringW(text);
        }
    }
    return eContinue;
}
} // namespace Vyx::Graphics
