/*
 * Lets a LODMesh gain levels while other threads read it, by extending a copy and then swapping
 * one atomic pointer.
 */
#include "consolidation/world/ConsolidationLodMesh.h"

#include "platform/objects/strings/UString.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
ConsolidationLodMesh::ConsolidationLodMesh(Devices::LODMesh* first) : mCurrent(first)
{
    mHeld[mHeldCount++] = first;
}

Objects::UString* ConsolidationLodMesh::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationLodMesh");
    return id;
}

void* ConsolidationLodMesh::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The caller gets the LODMesh of this moment and must ask again to see a level added later.
    if (id == Devices::LODMesh::InterfaceID())
        return Current();
    return IRenderGeom::GetInterface(id);
}

Objects::UString* ConsolidationLodMesh::ClassName()
{
    return InterfaceID();
}

bool ConsolidationLodMesh::AddLevel(float lod, Devices::IRenderGeom* mesh)
{
    if (mHeldCount >= kCapacity)
        return false;
    Objects::AutoPtr<Devices::LODMesh> next = new (std::nothrow) Devices::LODMesh(*Current());
    if (!next.Get() || !next->AddMesh(lod, mesh, nullptr))
        return false;
    // Held before it is published, so the raw pointer that readers load is already owned. The
    // release store pairs with the acquire load in Current(), which makes the finished copy
    // visible along with its pointer.
    mHeld[mHeldCount++] = next.Get();
    mCurrent.store(next.Get(), std::memory_order_release);
    return true;
}
} // namespace Graphics
} // namespace Vyx
