#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVertexBuffer;
class AVertexFormat;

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
    // The model-to-instance matrix of instance `index`: the 16 floats of the
    // matrix field when there is one, else the identity; false for an index
    // out of range.
    virtual bool InstanceMatrix(int index, Vyx::Objects::ADevMatrix& out) const;

private:
    AVertexBuffer* mBuffer;
};

} // namespace Vyx::Devices
