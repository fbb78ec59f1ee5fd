/*
 * Presents several geometries as one by keeping counted references to them in the order they were
 * added. Counts are summed over the parts and drawing visits them in turn, while format and
 * primitive type are answered by the first part alone. The combined box grows as parts are added
 * and is not refreshed if a part's own box changes later.
 */
#include "platform/devices/meshes/SplitMesh.h"

#include <cstring>
#include <unordered_map>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ASplitMesh::~ASplitMesh()
{
    for (IRenderGeom* p : mParts)
        p->ReleaseRef();
}

Vyx::Objects::UString* ASplitMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASplitMesh");
    return id;
}

void* ASplitMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderGeom::GetInterface(id);
}

Vyx::Objects::UString* ASplitMesh::ClassName()
{
    return InterfaceID();
}

bool ASplitMesh::AddMesh(IRenderGeom* mesh, const Vyx::Objects::Box3* box)
{
    if (!mesh)
        return false;
    try
    {
        // The pointer is stored before the reference is taken, so a failed allocation leaves no
        // reference to undo. Adding a mesh twice stores and references it twice, matching the
        // destructor's one release per entry.
        mParts.push_back(mesh);
    }
    catch (...)
    {
        // Out of memory: the part is not added (nor held) and the caller hears false.
        return false;
    }
    mesh->AddRef();
    const Vyx::Objects::Box3& b = box ? *box : mesh->ModelBox();
    // Empty boxes are skipped because their corners bound nothing and could distort the total.
    if (!b.IsEmpty())
    {
        mBox.Include(b.mMin);
        mBox.Include(b.mMax);
    }
    return true;
}

IRenderGeom* ASplitMesh::operator[](int index) const
{
    // The returned part carries no added reference, so a caller who keeps it must take one.
    return index >= 0 && index < MeshCount() ? mParts[static_cast<size_t>(index)] : nullptr;
}

int ASplitMesh::VertexCount() const
{
    int n = 0;
    for (IRenderGeom* p : mParts)
        n += p->VertexCount();
    return n;
}

AVertexFormat* ASplitMesh::VertexFormat() const
{
    return mParts.empty() ? nullptr : mParts.front()->VertexFormat();
}

Vyx::Objects::EPrimitiveType ASplitMesh::PrimitiveType() const
{
    return mParts.empty() ? Vyx::Objects::EPRIMITIVE_UNDEFINED : mParts.front()->PrimitiveType();
}

int ASplitMesh::PrimitiveCount() const
{
    int n = 0;
    for (IRenderGeom* p : mParts)
        n += p->PrimitiveCount();
    return n;
}

void ASplitMesh::Draw(ADrawContext& context, int drawArgument)
{
    for (IRenderGeom* p : mParts)
        p->Draw(context, drawArgument);
}

} // namespace Vyx::Devices
