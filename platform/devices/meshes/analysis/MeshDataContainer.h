#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class MeshData;
class SimpleMesh;

// The mesh analyses of a node's meshes, attached to the node under
// "MeshDataContainer". It holds a reference to every mesh and its analysis;
// an analysis whose buffers the mesh no longer has (or that changed) is stale
// and is dropped when asked for.
class VYX_DEVICES_API MeshDataContainer : public Objects::ARefCounted
{
public:
    MeshDataContainer() = default;
    ~MeshDataContainer() override;

    VYX_CLASS_IDENTITY(MeshDataContainer, u"MeshDataContainer", ARefCounted)

    // The analysis of the mesh while it still describes the mesh's buffers;
    // null otherwise (a stale one is removed).
    MeshData* Get(SimpleMesh* mesh);
    // Stores an analysis for the mesh, in place of an earlier one; false
    // (nothing stored) when memory runs out.
    bool Add(SimpleMesh* mesh, MeshData* data);
    void Remove(SimpleMesh* mesh);
    int Count() const { return static_cast<int>(mEntries.size()); }

private:
    struct Entry
    {
        Objects::AutoPtr<SimpleMesh> mesh;
        Objects::AutoPtr<MeshData> data;
    };
    std::vector<Entry> mEntries;
};
} // namespace Vyx::Devices
