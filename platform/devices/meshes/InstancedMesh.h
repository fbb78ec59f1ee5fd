#pragma once

#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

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
    // The format the instances are drawn with: the instance buffer's, or
    // after UpdateFormat with an override in place, the buffer's fields with
    // the override's semantics.
    AVertexFormat* InstanceFormat() const;
    // Draws the instances with other semantics for some of their fields (held
    // by one reference; null removes it): each field of `format` names the
    // buffer field of the same stream, offset and type and gives it its usage
    // and usage index; buffer fields whose semantic an override field takes
    // are not bound. Takes effect at the next UpdateFormat.
    void OverrideInstanceFormat(AVertexFormat* format);
    AVertexFormat* InstanceFormatOverride() const { return mOverride.Get(); }
    // Rebuilds the format the mesh draws its instances with from the
    // instance buffer and the override. False when out of memory (the
    // instances then draw with the buffer's own format).
    bool UpdateFormat();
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
    Vyx::Objects::AutoPtr<AVertexFormat> mOverride;
    // The instance buffer drawn while an override is in place: the buffer's
    // bytes under the overridden format (null: the buffer itself), and the
    // buffer revision it was made from.
    Vyx::Objects::AutoPtr<AVertexBuffer> mDrawn;
    const AVertexBuffer* mDrawnFrom = nullptr;
    uint64_t mDrawnRevision = 0;
};

} // namespace Vyx::Devices
