#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx::Devices
{
class AVertexBuffer;
class AIndexBuffer;

// Geometry of one primitive type over a vertex buffer and an optional index buffer.
class VYX_DEVICES_API SimpleMesh : public IRenderGeom, public IConsolidateableGeom
{
public:
    // Both buffers are referenced. Without a box the mesh computes its own from
    // the positions.
    SimpleMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
               AIndexBuffer* indices = nullptr, const Vyx::Objects::Box3* box = nullptr);
    ~SimpleMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    const Vyx::Objects::Box3& ModelBox() const override { return mBox; }
    void ModelBox(const Vyx::Objects::Box3& box) override { mBox = box; }
    int VertexCount() const override;
    AVertexFormat* VertexFormat() const override;
    Vyx::Objects::EPrimitiveType PrimitiveType() const override { return mType; }
    void PrimitiveType(Vyx::Objects::EPrimitiveType type) { mType = type; }
    int PrimitiveCount() const override;
    void Draw(ADrawContext& context, int drawArgument) override;
    bool ComputeMissingVertexData(AVertexFormat* format, float lod = 1.0f) override;
    bool ConvertPrimitiveType(Vyx::Objects::EPrimitiveType primitiveType) override;
    // Meshes over one vertex buffer group together.
    Vyx::Objects::ARefCounted* GroupingKey() const override;

    AVertexBuffer* VertexBuffer() const { return mVertices; }
    AIndexBuffer* IndexBuffer() const { return mIndices; }
    void VertexBuffer(AVertexBuffer* vertices) override;
    void IndexBuffer(AIndexBuffer* indices) override;
    AVertexBuffer* SafeVertexBuffer() const override { return mVertices; }
    AIndexBuffer* SafeIndexBuffer() const override { return mIndices; }
    ENodeSelectionResult SelectTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns,
                                    Vyx::Objects::SharedMatrix* itemMatrix, Vyx::Objects::ALocale* locale,
                                    IRenderItem* item, IIntersectionList* hits) override;
    // The model-space positions of the vertices (empty without a float
    // position field).
    std::vector<vec3<float>> Positions() const;
    // Recomputes the box from the positions.
    void ComputeBox();
    // The vertex indices in drawing order (the index buffer's, or 0 .. n - 1).
    std::vector<uint32_t> DrawIndices() const;

private:
    Vyx::Objects::EPrimitiveType mType;
    AVertexBuffer* mVertices = nullptr;
    AIndexBuffer* mIndices = nullptr;
    Vyx::Objects::Box3 mBox;
};

} // namespace Vyx::Devices
