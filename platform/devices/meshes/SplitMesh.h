#pragma once

#include <vector>

#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx::Devices
{
class SimpleMesh;

// Geometry in several parts, drawn one after the other (each held by one reference).
class VYX_DEVICES_API ASplitMesh : public IRenderGeom
{
public:
    ASplitMesh() = default;
    ~ASplitMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    // Appends a part; its box (or the part's own) widens the mesh's box.
    bool AddMesh(IRenderGeom* mesh, const Vyx::Objects::Box3* box = nullptr);
    int MeshCount() const { return static_cast<int>(mParts.size()); }
    IRenderGeom* operator[](int index) const;

    const Vyx::Objects::Box3& ModelBox() const override { return mBox; }
    void ModelBox(const Vyx::Objects::Box3& box) override { mBox = box; }
    int VertexCount() const override;
    AVertexFormat* VertexFormat() const override;
    Vyx::Objects::EPrimitiveType PrimitiveType() const override;
    int PrimitiveCount() const override;
    void Draw(ADrawContext& context, int drawArgument) override;

private:
    std::vector<IRenderGeom*> mParts;
    Vyx::Objects::Box3 mBox;
};

} // namespace Vyx::Devices
