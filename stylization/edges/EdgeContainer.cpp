/*
 * Finds a mesh's topology by its address and creates, rebuilds or returns it. While Describes
 * accepts the mesh's buffers the found record is returned as it is; otherwise the same TempEdge is
 * initialised again in place, so its pointer stays valid until Clear.
 */
#include "stylization/edges/EdgeContainer.h"

#include <new>

#include "platform/devices/meshes/SimpleMesh.h"
#include "stylization/edges/TempEdge.h"

namespace Vyx::Graphics
{
std::atomic<int> EdgeContainer::sLive{0};

EdgeContainer::EdgeContainer()
{
    ++sLive;
}

EdgeContainer::~EdgeContainer()
{
    Clear();
    --sLive;
}

void EdgeContainer::Clear()
{
    for (MeshEdgePair& pair : mPairs)
    {
        delete pair.edges;
        pair.edges = nullptr;
        pair.mesh = nullptr;
    }
    mPairs.clear();
}

TempEdge* EdgeContainer::Edges(Devices::SimpleMesh& mesh)
{
    TempEdge* edges = nullptr;
    for (MeshEdgePair& pair : mPairs)
        if (pair.mesh.Get() == &mesh && pair.edges)
        {
            edges = pair.edges;
            if (edges->Describes(mesh.VertexBuffer(), mesh.IndexBuffer()))
                return edges;
            // Leaves `edges` set, so no second record is added for the mesh and the code below
            // only rebuilds.
            break;
        }
    if (!edges)
    {
        edges = new (std::nothrow) TempEdge;
        if (!edges)
            return nullptr;
        try
        {
            mPairs.push_back(MeshEdgePair{&mesh, edges});
        }
        catch (const std::bad_alloc&)
        {
            delete edges;
            return nullptr;
        }
    }
    edges->Initialize(mesh.VertexBuffer(), mesh.IndexBuffer(), mesh.PrimitiveType());
    return edges;
}
} // namespace Vyx::Graphics
