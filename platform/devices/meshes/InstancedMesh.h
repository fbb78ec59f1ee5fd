#pragma once

#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx::Devices
{

// Per-instance vertex data: one vertex of its buffer per instance.
class VYX_DEVICES_API BaseInstanceBuffer : public Vyx::Objects::ARefCounted
{
public:
    explicit BaseInstanceBuffer(AVertexBuffer* buffer);
    ~BaseInstanceBuffer() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    AVertexBuffer* Buffer() const { return mBuffer; }
    AVertexFormat* VertexFormat() const;
    int InstanceCount() const;
    // The field holding a per-instance matrix, or -1.
    virtual int GetMatrixFieldIndex() const { return -1; }

private:
    AVertexBuffer* mBuffer;
};

// Instances that scale and offset the mesh: (size, 1) then (minimum, 0) per instance,
// read by the basic material's simple instanced mode.
class VYX_DEVICES_API ScaleAndOffsetInstanceBuffer : public BaseInstanceBuffer
{
public:
    explicit ScaleAndOffsetInstanceBuffer(AVertexBuffer* buffer) : BaseInstanceBuffer(buffer) {}
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
};

// A mesh drawn once per instance of its instance buffer (nothing without one).
class VYX_DEVICES_API InstancedMesh : public SimpleMesh
{
public:
    InstancedMesh(int primitiveType, AVertexBuffer* vertices, AIndexBuffer* indices = nullptr,
                  BaseInstanceBuffer* instances = nullptr, const Vyx::Objects::Box3* box = nullptr);
    ~InstancedMesh() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    BaseInstanceBuffer* InstanceBuffer() const { return mInstances; }
    void InstanceBuffer(BaseInstanceBuffer* instances);
    AVertexFormat* InstanceFormat() const { return mInstances ? mInstances->VertexFormat() : nullptr; }
    int InstanceCount() const { return mInstances ? mInstances->InstanceCount() : 0; }
    void Draw(ADrawContext& context, int drawArgument) override;

private:
    BaseInstanceBuffer* mInstances = nullptr;
};

} // namespace Vyx::Devices
