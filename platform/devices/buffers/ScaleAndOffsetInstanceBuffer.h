#pragma once

#include "platform/devices/buffers/BaseInstanceBuffer.h"

namespace Vyx::Devices
{

// Instances that scale and offset the mesh: (size, 1) then (minimum, 0) per instance,
// read by the basic material's simple instanced mode.
class VYX_DEVICES_API ScaleAndOffsetInstanceBuffer : public BaseInstanceBuffer
{
public:
    explicit ScaleAndOffsetInstanceBuffer(AVertexBuffer* buffer) : BaseInstanceBuffer(buffer) {}
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // Scales by the instance's size, then moves by its minimum.
    bool InstanceMatrix(int index, Vyx::Objects::ADevMatrix& out) const override;
};

} // namespace Vyx::Devices
