/*
 * Keeps a sorted list of meshes by level of detail and forwards drawing to the one that suits the
 * context's current level. AddMesh keeps the order ascending, and both BestMesh and MeshByLOD rely
 * on it. Counts, format and primitive type are answered by the most detailed mesh, whichever one
 * is drawn. Each entry owns one reference, taken on adding or copying and released on replacement,
 * removal or destruction.
 */
#include "platform/devices/meshes/LODMesh.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

LODMesh::LODMesh(const LODMesh& other) : IRenderGeom(), mBox(other.mBox)
{
    try
    {
        mMeshes = other.mMeshes;
    }
    catch (...)
    {
        // The copy is left without levels, which is said.
        mMeshes.clear();
        Sys::Error("Out of memory: the levels of the mesh are not copied.", "LODMesh");
    }
    // The copy shares the meshes with the original and takes its own references, which its
    // destructor gives back. After a failed copy the list is empty and none are taken.
    for (Level& l : mMeshes)
        l.mesh->AddRef();
}

LODMesh::~LODMesh()
{
    for (Level& l : mMeshes)
        l.mesh->ReleaseRef();
}

Vyx::Objects::UString* LODMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.LODMesh");
    return id;
}

void* LODMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderGeom::GetInterface(id);
}

Vyx::Objects::UString* LODMesh::ClassName()
{
    return InterfaceID();
}

bool LODMesh::AddMesh(float lod, IRenderGeom* mesh, const Vyx::Objects::Box3* box)
{
    if (!mesh)
        return false;
    size_t at = 0;
    // Stops at the first level not below lod, which is either the one to replace or the place to
    // insert. With levels 0.25 and 1, adding 0.5 stops at index 1 and goes between them.
    while (at < mMeshes.size() && mMeshes[at].lod < lod)
        ++at;
    // Taken before the old mesh is released, so adding the same mesh again at its level does not
    // lose it.
    mesh->AddRef();
    if (at < mMeshes.size() && mMeshes[at].lod == lod)
    {
        mMeshes[at].mesh->ReleaseRef();
        mMeshes[at].mesh = mesh;
    }
    else
    {
        try
        {
            mMeshes.insert(mMeshes.begin() + static_cast<long>(at), Level{lod, mesh});
        }
        catch (...)
        {
            // Out of memory: the level is not added, its reference goes back and the caller hears false.
            mesh->ReleaseRef();
            return false;
        }
    }
    const Vyx::Objects::Box3& b = box ? *box : mesh->ModelBox();
    // The box only widens; replacing or removing a level does not shrink it.
    if (!b.IsEmpty())
    {
        mBox.Include(b.mMin);
        mBox.Include(b.mMax);
    }
    return true;
}

bool LODMesh::RemoveMesh(float lod)
{
    for (size_t i = 0; i < mMeshes.size(); ++i)
        if (mMeshes[i].lod == lod)
        {
            mMeshes[i].mesh->ReleaseRef();
            mMeshes.erase(mMeshes.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

IRenderGeom* LODMesh::operator[](int index) const
{
    return index >= 0 && index < MeshCount() ? mMeshes[static_cast<size_t>(index)].mesh : nullptr;
}

float LODMesh::IndexToLOD(int index) const
{
    // 0 is also a possible level, so check the index against MeshCount to tell the two apart.
    return index >= 0 && index < MeshCount() ? mMeshes[static_cast<size_t>(index)].lod : 0.0f;
}

IRenderGeom* LODMesh::BestMesh() const
{
    return mMeshes.empty() ? nullptr : mMeshes.back().mesh;
}

IRenderGeom* LODMesh::MeshByLOD(float lod) const
{
    if (mMeshes.empty())
        return nullptr;
    // Starting from the first entry covers a lod below all levels. With levels 0.25, 0.5 and 1, a
    // lod of 0.7 finds 0.5 and a lod of 0.1 finds 0.25.
    IRenderGeom* found = mMeshes.front().mesh;
    for (const Level& l : mMeshes)
        if (l.lod <= lod)
            found = l.mesh;
    return found;
}

int LODMesh::VertexCount() const
{
    IRenderGeom* best = BestMesh();
    return best ? best->VertexCount() : 0;
}

AVertexFormat* LODMesh::VertexFormat() const
{
    IRenderGeom* best = BestMesh();
    return best ? best->VertexFormat() : nullptr;
}

Vyx::Objects::EPrimitiveType LODMesh::PrimitiveType() const
{
    IRenderGeom* best = BestMesh();
    return best ? best->PrimitiveType() : Vyx::Objects::EPRIMITIVE_UNDEFINED;
}

int LODMesh::PrimitiveCount() const
{
    IRenderGeom* best = BestMesh();
    return best ? best->PrimitiveCount() : 0;
}

void LODMesh::Draw(ADrawContext& context, int drawArgument)
{
    // Without any level there is nothing to draw.
    if (IRenderGeom* mesh = MeshByLOD(context.GeometryLOD()))
        mesh->Draw(context, drawArgument);
}

} // namespace Vyx::Devices
