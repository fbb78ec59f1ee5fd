#pragma once

#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx::Devices
{

// A mesh drawn once per instance of its instance buffer (nothing without one).
// Without a box given, its model box holds every instance.
class VYX_DEVICES_API InstancedMesh : public SimpleMesh
{
public:
    InstancedMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                  AIndexBuffer* indices = nullptr, BaseInstanceBuffer* instances = nullptr,
                  const Vyx::Objects::Box3* box = nullptr);
    ~InstancedMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    BaseInstanceBuffer* InstanceBuffer() const { return mInstances; }
    void InstanceBuffer(BaseInstanceBuffer* instances);
    AVertexFormat* InstanceFormat() const { return mInstances ? mInstances->VertexFormat() : nullptr; }
    int InstanceCount() const { return mInstances ? mInstances->InstanceCount() : 0; }
    void Draw(ADrawContext& context, int drawArgument) override;
    // Tests every instance in order, the node state's instance index naming
    // it; the item records carry the instance index.
    ENodeSelectionResult SelectTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns,
                                    Vyx::Objects::SharedMatrix* itemMatrix, Vyx::Objects::ALocale* locale,
                                    IRenderItem* item, IIntersectionList* hits) override;

private:
    void IncludeInstances();

    BaseInstanceBuffer* mInstances = nullptr;
    bool mBoxGiven = false;
};

} // namespace Vyx::Devices
