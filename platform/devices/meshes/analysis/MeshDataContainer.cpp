/*
 * Looks analyses up by mesh pointer in a linear search; Add removes the old entry before
 * appending, so a mesh has at most one and each search can stop at its first match.
 */
#include "platform/devices/meshes/analysis/MeshDataContainer.h"

#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/analysis/MeshData.h"

namespace Vyx::Devices
{
MeshDataContainer::~MeshDataContainer() = default;

MeshData* MeshDataContainer::Get(SimpleMesh* mesh)
{
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        if (mEntries[i].mesh.Get() != mesh)
            continue;
        // Add refuses null meshes, so a null argument matches no entry and is not dereferenced
        // here.
        if (mEntries[i].data && mEntries[i].data->RefersTo(mesh->VertexBuffer(), mesh->IndexBuffer()))
            return mEntries[i].data.Get();
        mEntries.erase(mEntries.begin() + long(i));
        return nullptr;
    }
    return nullptr;
}

bool MeshDataContainer::Add(SimpleMesh* mesh, MeshData* data)
{
    if (!mesh || !data)
        return false;
    // Erasing keeps the vector's capacity, so replacing an entry needs no growth; only a new mesh
    // can make push_back allocate.
    Remove(mesh);
    try
    {
        mEntries.push_back(Entry{mesh, data});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void MeshDataContainer::Remove(SimpleMesh* mesh)
{
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mesh.Get() == mesh)
        {
            mEntries.erase(mEntries.begin() + long(i));
            return;
        }
}
} // namespace Vyx::Devices
