#pragma once

#include <atomic>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class SimpleMesh;
}

namespace Vyx::Graphics
{
class TempEdge;

// The edge topologies of a node's meshes, attached to the node under
// "EdgeContainer". Each record holds a reference to its mesh, so a mesh
// freed and another made at its address is never taken for it, and a
// topology whose mesh changed its buffers is rebuilt when asked for.
class VYX_GRAPHICS_API EdgeContainer : public Objects::ARefCounted
{
public:
    struct MeshEdgePair
    {
        Objects::AutoPtr<Devices::SimpleMesh> mesh;
        TempEdge* edges = nullptr; // owned
    };

    EdgeContainer();
    EdgeContainer(const EdgeContainer&) = delete;
    EdgeContainer& operator=(const EdgeContainer&) = delete;
    ~EdgeContainer() override;

    VYX_CLASS_IDENTITY(EdgeContainer, u"EdgeContainer", ARefCounted)
    static int CurObjectCount() { return sLive.load(); }

    // Deletes every topology and empties the list.
    void Clear();
    // The topology of the mesh, built (or rebuilt, when the mesh's buffers
    // are no longer those it was built from) on demand; null without memory.
    TempEdge* Edges(Devices::SimpleMesh& mesh);
    int Count() const { return static_cast<int>(mPairs.size()); }
    const MeshEdgePair& At(int i) const { return mPairs[size_t(i)]; }

private:
    std::vector<MeshEdgePair> mPairs;
    static std::atomic<int> sLive;
};
} // namespace Vyx::Graphics
