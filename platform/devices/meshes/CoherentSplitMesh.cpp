/*
 * Does all its work in the constructor: a temporary SimpleMesh turns strips into lists and yields
 * the draw order, then a loop deals whole primitives into a vertex and an index builder. When the
 * next primitive might not fit, the gathered part becomes a SimpleMesh of its own and goes to
 * AddMesh, and the builders start over. A map from old to new vertex numbers lets primitives
 * within one part share vertices; a vertex used by several parts is copied into each.
 */
#include "platform/devices/meshes/CoherentSplitMesh.h"

#include "platform/objects/model/AutoPtr.h"
#include <cstring>
#include <unordered_map>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Masks off whatever else the type value carries before comparing. 0 stands for a type that cannot
// be cut into independent primitives, and the constructor tests for it.
int VerticesPerPrimitive(int type)
{
    switch (type & Vyx::Objects::kPrimitiveTypeMask)
    {
    case Vyx::Objects::EPRIMITIVE_POINTLIST:
    case Vyx::Objects::EPRIMITIVE_POINTSPRITE:
        return 1;
    case Vyx::Objects::EPRIMITIVE_LINELIST:
        return 2;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST:
        return 3;
    default:
        return 0;
    }
}
} // namespace

CoherentSplitMesh::CoherentSplitMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                                     AIndexBuffer* indices, int maxVertices)
{
    // Without vertices or a format the split mesh simply stays without parts.
    if (!vertices || !vertices->VertexFormat())
        return;
    Vyx::Objects::AutoPtr<SimpleMesh> whole =
        Vyx::Objects::MakeShared<SimpleMesh>(primitiveType, vertices, indices);
    if (!whole)
        return;
    // Strips become lists, so that every part can hold whole primitives.
    const int type = primitiveType & Vyx::Objects::kPrimitiveTypeMask;
    if (type == Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP)
        whole->ConvertPrimitiveType(Vyx::Objects::EPRIMITIVE_TRIANGLELIST);
    else if (type == Vyx::Objects::EPRIMITIVE_LINESTRIP)
        whole->ConvertPrimitiveType(Vyx::Objects::EPRIMITIVE_LINELIST);
    // Read from the converted mesh, so a strip counts here as a list.
    const int per = VerticesPerPrimitive(whole->PrimitiveType());
    // Three cases keep the mesh in one piece: a type with no list form, a limit too small for even
    // one primitive (2 for triangles), and a mesh that already fits, a count equal to the limit
    // included. Past this point a single primitive fits into an empty part.
    if (per == 0 || maxVertices < per || whole->VertexCount() <= maxVertices)
    {
        if (per == 0)
            Sys::Error("Invalid primitive type", "CoherentSplitMesh");
        AddMesh(whole);
        return;
    }
    AVertexFormat* format = vertices->VertexFormat();
    const std::vector<uint32_t> order = whole->DrawIndices();
    std::vector<const uint8_t*> streams;
    std::vector<size_t> strides;
    for (int s = 0; s < vertices->StreamCount(); ++s)
    {
        streams.push_back(vertices->StreamData(s));
        strides.push_back(static_cast<size_t>(format->Stride(s)));
    }
    VertexBufferBuilder vb(format);
    IndexBufferBuilder ib(maxVertices);
    std::unordered_map<uint32_t, uint32_t> remap;
    auto flush = [&]()
    {
        if (ib.Count() == 0)
            return;
        // Held while the part is made: a part that cannot be made or added takes
        // its buffers with it.
        Vyx::Objects::AutoPtr<AVertexBuffer> partVertices = vb.ToVertexBuffer(
            vertices->VirtualDevice(), vertices->Usage(), vertices->Access(), vertices->State());
        Vyx::Objects::AutoPtr<AIndexBuffer> partIndices = ib.ToIndexBuffer(vertices->VirtualDevice(), true);
        if (partVertices && partIndices)
            AddMesh(Vyx::Objects::MakeShared<SimpleMesh>(whole->PrimitiveType(), partVertices, partIndices)
                        .Get());
        // The three are emptied together: remap holds positions in vb, so entries kept from the
        // finished part would point at vertices the next one does not have.
        vb.Clear();
        ib.Clear();
        remap.clear();
    };
    std::lock_guard guard(vertices->Lock());
    try
    {
        // Trailing indices that do not fill a primitive are dropped: with 8 indices and 3 per
        // primitive, those at 0 and 3 are taken and the last two ignored.
        for (size_t first = 0; first + static_cast<size_t>(per) <= order.size();
             first += static_cast<size_t>(per))
        {
            int fresh = 0;
            bool inside = true;
            for (int k = 0; k < per; ++k)
            {
                const uint32_t v = order[first + static_cast<size_t>(k)];
                inside = inside && v < static_cast<uint32_t>(vertices->VertexCount());
                // A vertex repeated within the primitive counts twice here, so the number may be
                // too high but not too low; at worst a part closes early.
                fresh += remap.count(v) ? 0 : 1;
            }
            // A primitive naming a vertex that does not exist is left out.
            if (!inside)
                continue;
            // With a limit of 4, triangles 0 1 2 and 2 1 3 share a part (3 + 1 = 4). Triangle 2 3
            // 4 would make 5, so the part is flushed, and 2, 3 and 4 are copied anew as 0, 1 and
            // 2.
            if (vb.VertexCount() + fresh > maxVertices)
                flush();
            for (int k = 0; k < per; ++k)
            {
                const uint32_t v = order[first + static_cast<size_t>(k)];
                auto it = remap.find(v);
                if (it == remap.end())
                {
                    const int at = vb.AddVertices(1, nullptr);
                    if (at < 0)
                        break;
                    // Strides count units of four bytes: with a stride of 6, vertex 10 starts at
                    // byte 240 of the source and 24 bytes are copied.
                    for (size_t s = 0; s < streams.size(); ++s)
                        std::memcpy(vb.Stream(static_cast<int>(s)) + static_cast<size_t>(at) * strides[s],
                                    streams[s] + static_cast<size_t>(v) * strides[s] * 4, strides[s] * 4);
                    it = remap.emplace(v, static_cast<uint32_t>(at)).first;
                }
                ib.AddIndex(it->second);
            }
        }
    }
    catch (...)
    {
        Sys::Error("Out of memory while splitting a mesh.", "CoherentSplitMesh");
    }
    // The loop flushes only to make room, so the last part is still waiting here.
    flush();
}

Vyx::Objects::UString* CoherentSplitMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.CoherentSplitMesh");
    return id;
}

void* CoherentSplitMesh::GetInterface(Vyx::Objects::UString* id)
{
    // Ids are interned, so comparing pointers is enough.
    if (id == InterfaceID())
        return this;
    return ASplitMesh::GetInterface(id);
}

Vyx::Objects::UString* CoherentSplitMesh::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
