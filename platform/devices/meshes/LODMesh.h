#pragma once

#include <vector>

#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx::Devices
{

// Meshes of one geometry at several levels of detail (larger values: more detail),
// each held by one reference, kept in ascending order of level.
class VYX_DEVICES_API LODMesh : public IRenderGeom
{
public:
    LODMesh() = default;
    LODMesh(const LODMesh& other);
    LODMesh& operator=(const LODMesh&) = delete;
    ~LODMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    LODMesh* Clone() const { return new LODMesh(*this); }

    // Adds (or replaces) the mesh of a level; its box widens the LOD mesh's box.
    bool AddMesh(float lod, IRenderGeom* mesh, const Vyx::Objects::Box3* box = nullptr);
    bool RemoveMesh(float lod);
    int MeshCount() const { return static_cast<int>(mMeshes.size()); }
    int ArrayCount() const { return MeshCount(); }
    IRenderGeom* operator[](int index) const;
    float IndexToLOD(int index) const;
    // The most detailed mesh.
    IRenderGeom* BestMesh() const;
    // The mesh of the highest level not above lod; the least detailed one below all levels.
    IRenderGeom* MeshByLOD(float lod) const;

    const Vyx::Objects::Box3& ModelBox() const override { return mBox; }
    void ModelBox(const Vyx::Objects::Box3& box) override { mBox = box; }
    int VertexCount() const override;
    AVertexFormat* VertexFormat() const override;
    Vyx::Objects::EPrimitiveType PrimitiveType() const override;
    int PrimitiveCount() const override;
    // Draws the mesh of the context's current level of detail.
    void Draw(ADrawContext& context, int drawArgument) override;

private:
    struct Level
    {
        float lod;
        IRenderGeom* mesh;
    };
    std::vector<Level> mMeshes;
    Vyx::Objects::Box3 mBox;
};

} // namespace Vyx::Devices
